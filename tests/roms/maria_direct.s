; One line of direct objects in both write modes, overlapping, clipped at the
; right edge and wrapped past 255. CTRL comes from $40.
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
        ; colour c = $80 | c, skipping the registers at multiples of 4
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
        zone $00, objects           ; built on line 48
.repeat 14
        zone $0F, empty
.endrepeat

empty:  .byte 0, 0

objects:
        .byte <g1, $3E, >g1, 10          ; palette 1, 2 bytes
        .byte <g2, $5F, >g2, 12          ; palette 2, on top of the first
        .byte <g3, $C0, >g3, $BF, 40     ; two-pixel mode, palette 5
        .byte <g4, $5F, >g4, 50          ; still two-pixel, palette 2
        .byte <g5, $40, >g5, $7F, 60     ; back to mode 0, palette 3
        .byte <g6, $9F, >g6, 158         ; palette 4, half off the line
        .byte <g6, $DF, >g6, 254         ; palette 6, wraps to 0
        .byte 0, 0

g1:     .byte $FF, $1B
g2:     .byte $30
g3:     .byte $B4
g4:     .byte $4C
g5:     .byte $E4
g6:     .byte $1B

.segment "VECTORS"
        .word nmi, reset, nmi
