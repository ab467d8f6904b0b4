; The POKEY detection of 7800basic, on the POKEY whose base the test leaves at
; $40/$41: with SKCTL = 0 RANDOM is read four times ($1800-$1803), then SKCTL = 3
; and RANDOM once more ($1804). POT1 and IRQST go to $1805 and $1806.
; $1810 = $5A when done.
.include "zen7800.inc"

chip = $40

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
.ifdef BASE                             ; set from the command line for runs elsewhere
        lda #<BASE
        sta chip
        lda #>BASE
        sta chip+1
.endif
        ldy #POKEY_SKCTL
        lda #0
        sta (chip),y
        ldx #0
        ldy #POKEY_RANDOM
held:   lda (chip),y
        sta $1800,x
        inx
        cpx #4
        bne held
        ldy #POKEY_SKCTL
        lda #3
        sta (chip),y            ; the counters run from this write's cycle
        ldy #POKEY_RANDOM       ; 2 cycles
        lda (chip),y            ; 5 cycles, the read in the last
        sta $1804
        ldy #1
        lda (chip),y
        sta $1805
        ldy #POKEY_IRQST
        lda (chip),y
        sta $1806
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
