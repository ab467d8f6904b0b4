; 32K cartridge with a POKEY: starts a pure tone on channel 1 at volume 15
; through the registers at $4000, then copies AUDC1's address back to $1800
; (nothing is stored there, so it reads 0). $1810 = $5A when done.
.include "zen7800.inc"

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta POKEY_AUDCTL
        lda #$10
        sta POKEY_AUDF1
        lda #$AF
        sta POKEY_AUDC1
        lda POKEY_AUDC1
        sta $1800
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
