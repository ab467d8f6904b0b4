; Every opcode but the jams and the jumps, for timing on the reference
; emulator's debugger trace and on ours. The code at $9000 runs twice, with
; X = Y = $10 and then X = Y = $F0: the second time every indexed mode crosses a
; page (or wraps in page zero). The code at $A000 runs each branch not taken
; and taken onto the next instruction, then taken across a page from a stub at
; $24FD. Each opcode is preceded by LDX/LDY of the index, and a few by what
; keeps the stack and the stores in RAM. Ends on a JAM.
;   zp $A0; zp,X and zp,Y $A0 + index; abs $2580; abs,X and abs,Y $2570 + index;
;   (zp,X) ($E0 + index): pointers at $F0 and $D0; (zp),Y ($C0) = $2570.
.include "zen7800.inc"

STUB = $24FD                    ; Bxx +1; NOP; JMP back

.segment "ZEROPAGE"
index:  .res 1
saved_s: .res 1
k:      .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #5                  ; the pointers
:       lda pointers,x
        sta $C0,x
        dex
        bpl :-
        lda #<$2590
        sta $F0
        sta $D0
        lda #>$2590
        sta $F1
        sta $D1
        lda #$10
        sta index
        jsr body
        lda #$F0
        sta index
        jsr body
        cld
        jmp branches
pointers:
        .byte <$2570, >$2570

; The mode of an opcode, from its place in the matrix.
IMP = 0
IMM = 1
ZP  = 2
ZPX = 3
ZPY = 4
ABS = 5
ABX = 6
ABY = 7
IZX = 8
IZY = 9
SKIP = 10

.macro MODE_OF OP
  COL .set OP & $1F
  .if OP = $00 || OP = $20 || OP = $40 || OP = $60 || OP = $4C || OP = $6C
    MD .set SKIP                 ; the jumps
  .elseif (COL = $02 && OP <> $82 && OP <> $A2 && OP <> $C2 && OP <> $E2) || (COL = $10) || (COL = $12)
    MD .set SKIP                 ; jams; branches are timed apart
  .elseif COL = $00 || COL = $02 || COL = $09 || COL = $0B
    MD .set IMM
  .elseif COL = $01 || COL = $03
    MD .set IZX
  .elseif COL >= $04 && COL <= $07
    MD .set ZP
  .elseif COL = $08 || COL = $0A || COL = $18 || COL = $1A
    MD .set IMP
  .elseif COL >= $0C && COL <= $0F
    MD .set ABS
  .elseif COL = $11 || COL = $13
    MD .set IZY
  .elseif COL >= $14 && COL <= $17
    .if OP = $96 || OP = $97 || OP = $B6 || OP = $B7
      MD .set ZPY
    .else
      MD .set ZPX
    .endif
  .elseif COL = $19 || COL = $1B
    MD .set ABY
  .else
    .if OP = $9E || OP = $9F || OP = $BE || OP = $BF
      MD .set ABY
    .else
      MD .set ABX
    .endif
  .endif
.endmacro

.segment "BODY"
body:   tsx
        stx saved_s
  .repeat 256, OP
    MODE_OF OP
    .if MD <> SKIP
        ldx index
        ldy index
      .if OP = $9A
        tsx                     ; TXS puts back what S was
      .endif
      .if OP = $93 || OP = $9B || OP = $9C || OP = $9E || OP = $9F
        lda #$D5                ; SHA and TAS store to page $00, $04, $20 or $24
      .endif
      .if MD = IMP
        .byte OP
      .elseif MD = IMM
        .byte OP, $5A
      .elseif MD = ZP
        .byte OP, $A0
      .elseif MD = ZPX || MD = ZPY
        .byte OP, $A0
      .elseif MD = ABS
        .byte OP, $80, $25
      .elseif MD = ABX || MD = ABY
        .byte OP, $70, $25
      .elseif MD = IZX
        .byte OP, $E0
      .else
        .byte OP, $C0
      .endif
      .if OP = $9B || OP = $BB
        ldx saved_s             ; TAS and LAS set S
        txs
      .endif
    .endif
  .endrepeat
        cld
        rts

; Branch, the P that leaves it not taken, the P that takes it.
.segment "BRANCHES"
branches:
  .repeat 8, B
    .if B = 0
      OPB .set $10
      PN .set $80
      PT .set $00
    .elseif B = 1
      OPB .set $30
      PN .set $00
      PT .set $80
    .elseif B = 2
      OPB .set $50
      PN .set $40
      PT .set $00
    .elseif B = 3
      OPB .set $70
      PN .set $00
      PT .set $40
    .elseif B = 4
      OPB .set $90
      PN .set $01
      PT .set $00
    .elseif B = 5
      OPB .set $B0
      PN .set $00
      PT .set $01
    .elseif B = 6
      OPB .set $D0
      PN .set $02
      PT .set $00
    .else
      OPB .set $F0
      PN .set $00
      PT .set $02
    .endif
        lda #PN | $24
        pha
        plp
        .byte OPB, $00          ; not taken
        lda #PT | $24
        pha
        plp
        .byte OPB, $00          ; taken, onto the next instruction
        lda #OPB                ; the stub: Bxx +1; NOP; JMP back
        sta STUB
        lda #$01
        sta STUB + 1
        lda #$EA
        sta STUB + 2
        lda #$4C
        sta STUB + 3
        lda #<.ident(.sprintf("back%d", B))
        sta STUB + 4
        lda #>.ident(.sprintf("back%d", B))
        sta STUB + 5
        lda #PT | $24
        pha
        plp
        jmp STUB                ; taken from $24FE's end into page $25
.ident(.sprintf("back%d", B)):
  .endrepeat
        .byte $02               ; JAM

nmi:
irq:    rti

.segment "VECTORS"
        .word nmi, reset, irq
