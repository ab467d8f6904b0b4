; CTRL's DMA bits written at chosen lines: 10 turns DMA on, 11 off, 00 and 01
; change nothing. Zones of 8 lines each draw a 64-pixel bar at the left in
; their own palette's colour 1 (the zone number mod 8), so a walk that waits
; while DMA is off shows as zones moved down.
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

GFX = $C000                     ; 8 pages of 0x55: colour 1 whatever the zone's line

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta BACKGRND
        ldx #7
@pal:   lda colours,x
        ldy slots,x
        sta BACKGRND,y
        dex
        bpl @pal
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
frame:  bit MSTAT               ; the vertical blank: DMA on for the new frame
        bpl frame
        lda #$40
        sta CTRL
@out:   bit MSTAT
        bmi @out
        ldx #16                 ; line 16
        ldy #0
@line:  sta WSYNC
        inx
        txa
        cmp lines,y
        bne @line
        lda values,y            ; written after this line's DMA: the next line sees it
        sta CTRL
        iny
        cpy #COUNT
        bne @line
        jmp frame

nmi:    rti

.segment "RODATA"
lines:  .byte 60, 80, 100, 120, 140, 150, 160, 200
values: .byte $00, $60, $20, $40, $60, $00, $40, $20
COUNT = 8
colours:
        .byte $36, $86, $C6, $1A, $0F, $56, $96, $E8
slots:  .byte $01, $05, $09, $0D, $11, $15, $19, $1D
dll:
.repeat 32, i
        zone $07, .ident(.sprintf("dl%d", i .mod 8))
.endrepeat
.repeat 8, p
.ident(.sprintf("dl%d", p)):
        .byte <GFX, (p << 5) | 16, >GFX, 0, 0, 0
.endrepeat

.segment "GFX"
.res $800, $55

.segment "VECTORS"
        .word nmi, reset, nmi
