; The documented opcodes of the NMOS 6502 in every mode, with and without a
; page crossing (or a wrap in page zero), over the passes of the harness; the
; reference emulator's RAM is the expected result. The stack is left to
; cpu_stack.s, the branches and jumps to the timing program.
SUMS = $1E88                    ; after the log of 185 cases, nine bytes each
.include "cpu_cases.inc"

; An accumulator group from its (zp,X) opcode; STA has no immediate.
.macro ALU b
        C_IZX   b
        C_ZP    b + $04
  .if b <> $81
        C_IMM   b + $08, $5A
        C_IMM   b + $08, $A5
  .endif
        C_ABS   b + $0C
        C_IZY   b + $10
        C_IZY_X b + $10
        C_ZPX   b + $14
        C_ZPX_X b + $14
        C_ABY   b + $18
        C_ABY_X b + $18
        C_ABX   b + $1C
        C_ABX_X b + $1C
.endmacro

; A memory shift or step from its zero-page opcode.
.macro SHIFT b
        C_ZP    b
        C_ABS   b + $08
        C_ZPX   b + $10
        C_ABX   b + $18
        C_ABX_X b + $18
.endmacro

.segment "CODE"
        CASES_BEGIN

        ALU $01                 ; ORA
        ALU $21                 ; AND
        ALU $41                 ; EOR
        ALU $61                 ; ADC
        ALU $81                 ; STA
        ALU $A1                 ; LDA
        ALU $C1                 ; CMP
        ALU $E1                 ; SBC

        C_IMP $0A               ; ASL A
        SHIFT $06
        C_IMP $2A               ; ROL A
        SHIFT $26
        C_IMP $4A               ; LSR A
        SHIFT $46
        C_IMP $6A               ; ROR A
        SHIFT $66
        SHIFT $C6               ; DEC
        SHIFT $E6               ; INC

        C_IMM   $A2, $81        ; LDX
        C_ZP    $A6
        C_ZPY   $B6
        C_ZPY_X $B6
        C_ABS   $AE
        C_ABY   $BE
        C_ABY_X $BE
        C_IMM   $A0, $7E        ; LDY
        C_ZP    $A4
        C_ZPX   $B4
        C_ZPX_X $B4
        C_ABS   $AC
        C_ABX   $BC
        C_ABX_X $BC
        C_ZP    $86             ; STX
        C_ZPY   $96
        C_ZPY_X $96
        C_ABS   $8E
        C_ZP    $84             ; STY
        C_ZPX   $94
        C_ZPX_X $94
        C_ABS   $8C
        C_IMM   $E0, $40        ; CPX
        C_ZP    $E4
        C_ABS   $EC
        C_IMM   $C0, $C0        ; CPY
        C_ZP    $C4
        C_ABS   $CC
        C_ZP    $24             ; BIT
        C_ABS   $2C

        C_IMP   $AA             ; TAX
        C_IMP   $A8             ; TAY
        C_IMP   $8A             ; TXA
        C_IMP   $98             ; TYA
        C_IMP   $BA             ; TSX
        C_IMP   $E8             ; INX
        C_IMP   $C8             ; INY
        C_IMP   $CA             ; DEX
        C_IMP   $88             ; DEY
        C_IMP   $18             ; CLC
        C_IMP   $38             ; SEC
        C_IMP   $58             ; CLI
        C_IMP   $78             ; SEI
        C_IMP   $B8             ; CLV
        C_IMP   $D8             ; CLD
        C_IMP   $F8             ; SED
        C_IMP   $EA             ; NOP
        C_IMP   $48             ; PHA
        C_IMP   $08             ; PHP

        CASES_END
