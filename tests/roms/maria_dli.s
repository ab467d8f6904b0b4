; Empty zones with DLIs on the first and third entries; the handler counts them
; in $41 and sets BACKGRND to $40 and $1C in turn. CTRL comes from $40.
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

count   = $41
phase   = $42

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$40
        sta BACKGRND
        lda #0
        sta count
        sta phase
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda $40
        sta CTRL
idle:   jmp idle

nmi:    pha
        txa
        pha
        inc count
        ldx phase
        lda backgrounds,x
        sta BACKGRND
        txa
        eor #1
        sta phase
        pla
        tax
        pla
        rti

.segment "RODATA"
backgrounds:
        .byte $40, $1C

dll:    zone $8F, empty     ; DLI on line 16
        zone $0F, empty
        zone $8F, empty     ; DLI on line 47, the last line of the zone before
.repeat 14
        zone $0F, empty
.endrepeat

empty:  .byte 0, 0

.segment "VECTORS"
        .word nmi, reset, nmi
