; A two-line zone of three indirect characters from CHARBASE $C0; CTRL comes
; from $40 and picks one- or two-byte characters.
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
        lda #>chars0
        sta CHARBASE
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
        zone $01, text      ; lines 48 (page $C1) and 49 (page $C0)
.repeat 14
        zone $0F, empty
.endrepeat

empty:  .byte 0, 0
; extended, indirect, palette 3, three characters at position 8
text:   .byte <codes, $60, >codes, $7D, 8, 0, 0
codes:  .byte $00, $02, $10

.segment "CHARS0"
chars0: .byte $C0, $03, $30, $0C
        .res 12, 0
        .byte $FF, $55
.segment "CHARS1"
        .byte $55, $AA, $AA, $55
        .res 12, 0
        .byte $FF, $FF

.segment "VECTORS"
        .word nmi, reset, nmi
