; Two-line zones with and without holey DMA over graphics pages 0x87/0x88 and
; 0x8F/0x90. CTRL comes from $40.
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$40
        sta BACKGRND
        ldx #31
colours:
        txa
        and #3
        beq :+
        txa
        ora #$80
        sta BACKGRND,x
:       dex
        bne colours
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda $40
        sta CTRL
idle:   jmp idle

nmi:    rti

.segment "RODATA"
dll:    zone $0F, empty
        zone $0F, empty
        zone $41, high      ; 4K holes: lines 48-49
        zone $21, low       ; 2K holes: lines 50-51
        zone $01, high      ; none: lines 52-53
        zone $41, low       ; 4K holes over the 2K pages: lines 54-55
.repeat 14
        zone $0F, empty
.endrepeat

empty:  .byte 0, 0
high:   .byte <page8f, $1F, >page8f, 20, 0, 0
low:    .byte <page87, $1F, >page87, 20, 0, 0

.segment "PAGE87"
page87: .byte $AA
.segment "PAGE88"
        .byte $55
.segment "PAGE8F"
page8f: .byte $FF
.segment "PAGE90"
        .byte $55

.segment "VECTORS"
        .word nmi, reset, nmi
