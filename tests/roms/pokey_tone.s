; Plays through the POKEY whose base address the test leaves at $40/$41: a pure
; tone on channel 1 (AUDF1 = $10, no 5-bit gate, volume 15). When $42/$43 is not
; zero it names a second POKEY, whose channel 1 it holds at volume-only 10.
; $1810 = $5A when done.
.include "zen7800.inc"

first  = $40
second = $42

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldy #POKEY_AUDCTL_OFF
        lda #0
        sta (first),y
        ldy #0                  ; AUDF1
        lda #$10
        sta (first),y
        iny                     ; AUDC1
        lda #$AF
        sta (first),y
        lda second+1
        beq done
        ldy #1
        lda #$1A
        sta (second),y
done:   lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
