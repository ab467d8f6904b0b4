; When MARIA reads its registers: a DLI on every 8-line zone writes the next
; CTRL and BACKGRND from a table. A register read when a line is built changes
; the picture from the line after the DLI's line; one read when a line is shown
; changes it from the DLI's line itself. Each zone: 8 bytes of 0xFF in palette 1
; at 0, 8 bytes of 0x1B in palette 2 at 16 (over the first, with transparent
; pixels), and four characters, codes 0-3, in palette 3 at 64.
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

index   = $40

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$36
        sta P1C1
        lda #$86
        sta P1C2
        lda #$C6
        sta P1C3
        lda #$1A
        sta P2C1
        lda #$0F
        sta P2C2
        lda #$56
        sta P2C3
        lda #$96
        sta P3C1
        lda #$E8
        sta P3C2
        lda #$44
        sta P3C3
        lda #>chars
        sta CHARBASE
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
frame:  bit MSTAT               ; in the vertical blank: back to the table's start
        bpl frame
        lda #0
        sta index
        lda #$40
        sta CTRL
        lda #$00
        sta BACKGRND
@out:   bit MSTAT
        bmi @out
        jmp frame

nmi:    pha
        txa
        pha
        ldx index
        lda ctrl_table,x
        sta CTRL
        lda bg_table,x
        sta BACKGRND
        inx
        cpx #COUNT
        bne :+
        ldx #0
:       stx index
        pla
        tax
        pla
        rti

.segment "RODATA"
ctrl_table:
        .byte $40, $43, $40, $44, $40, $50, $40, $C0, $40, $42, $40, $54, $C3, $40
bg_table:
        .byte $00, $24, $00, $72, $00, $B4, $00, $0A, $00, $E6, $00, $3C, $84, $00
COUNT = 14
dll:
.repeat 31
        zone $87, dl
.endrepeat
dl:     .byte <solid, $38, >solid, 0
        .byte <pattern, $58, >pattern, 16
        .byte <codes, $60, >codes, $7C, 64
        .byte 0, 0
codes:  .byte 0, 1, 2, 3

.segment "GFX"
; Eight pages alike, as the zone's line moves characters and direct objects
; alike through pages base + 7 down to base + 0.
chars:
solid   = chars + $80
pattern = chars + $90
.repeat 8
        .byte $55, $AA, $FF, $1B, $E4
        .res $80 - 5, $00
        .res 8, $FF
        .res 8, $00
        .res 8, $1B
        .res $100 - $98, $00
.endrepeat

.segment "VECTORS"
        .word nmi, reset, nmi
