; Every undocumented opcode of the NMOS 6502 in every mode it has, with and
; without a page crossing (or a wrap in page zero), over the passes of the
; harness; the reference emulator's RAM is the expected result. LAS is left
; out: the reference's LAS sets A to M OR $11 and leaves X and S alone, where
; the chip loads all three with M AND S; the unit tests check it.
.include "cpu_cases.inc"

; A read-modify-write opcode group from its (zp,X) opcode.
.macro RMW b
        C_IZX   b
        C_IZX_X b
        C_ZP    b + $04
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

.segment "CODE"
        CASES_BEGIN

        RMW $03                 ; SLO
        RMW $23                 ; RLA
        RMW $43                 ; SRE
        RMW $63                 ; RRA
        RMW $C3                 ; DCP
        RMW $E3                 ; ISC

        C_IZX   $83             ; SAX
        C_ZP    $87
        C_ABS   $8F
        C_ZPY   $97
        C_ZPY_X $97

        C_IZX   $A3             ; LAX
        C_ZP    $A7
        C_ABS   $AF
        C_IZY   $B3
        C_IZY_X $B3
        C_ZPY   $B7
        C_ZPY_X $B7
        C_ABY   $BF
        C_ABY_X $BF

        .repeat 2, K            ; the immediate ones, two operands each
        C_IMM $0B, $FF - K * $5A ; ANC
        C_IMM $2B, $FF - K * $5A ; ANC
        C_IMM $4B, $FF - K * $5A ; ALR
        C_IMM $6B, $FF - K * $5A ; ARR
        C_IMM $8B, $FF - K * $5A ; ANE
        C_IMM $AB, $FF - K * $5A ; LXA
        C_IMM $CB, $FF - K * $5A ; SBX
        C_IMM $EB, $FF - K * $5A ; SBC
        .endrepeat

        ; SHA SHX SHY: the crossing forms write to the page their value names,
        ; $80 in a page made of bits 0, 2 and 5, all of them RAM or unmapped.
        C_ABY   $9F             ; SHA abs,Y
        C_ABY_X $9F
        C_IZY   $93             ; SHA (zp),Y
        C_IZY_X $93
        C_ABY   $9E             ; SHX abs,Y
        C_ABY_X $9E
        C_ABX   $9C             ; SHY abs,X
        C_ABX_X $9C

        ; TAS sets S: kept high, so that the stack stays in RAM.
        .repeat 2, K
        ldx #$FF
        txs
        ldy #$20 + K * $D0      ; $20, or $F0 to cross
        jsr setup
        ora #$C0
        ldx #$E7
        .byte $9B, $60 + K * $30, $25 - K ; TAS $2560,Y or $2490,Y
        jsr record
        .endrepeat

        ; the NOPs; those with an operand read it
        C_IMP   $1A
        C_IMP   $3A
        C_IMP   $5A
        C_IMP   $7A
        C_IMP   $DA
        C_IMP   $FA
        C_IMM   $80, $12
        C_IMM   $82, $34
        C_IMM   $89, $56
        C_IMM   $C2, $78
        C_IMM   $E2, $9A
        C_ZP    $04
        C_ZP    $44
        C_ZP    $64
        C_ZPX   $14
        C_ZPX   $34
        C_ZPX   $54
        C_ZPX   $74
        C_ZPX   $D4
        C_ZPX_X $F4
        C_ABS   $0C
        C_ABX   $1C
        C_ABX_X $3C
        C_ABX   $5C
        C_ABX_X $7C
        C_ABX   $DC
        C_ABX_X $FC

        CASES_END
