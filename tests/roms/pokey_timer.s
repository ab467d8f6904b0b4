; A POKEY timer interrupt, on the POKEY whose base the test leaves at $40/$41.
; The test leaves AUDCTL, AUDF1, AUDF2, AUDF4 and IRQEN at $1900-$1904. STIMER
; starts the timers right before a run of NOPs; the IRQ handler stores how far
; into the run it was taken ($1800/$1801), IRQST ($1802) and IRQST once IRQEN is
; cleared ($1803), then $1810 = $5A. If the run ends without an interrupt,
; IRQST goes to $1802 and $1810 = $EE.
.include "zen7800.inc"

chip = $40

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldy #POKEY_AUDCTL_OFF
        lda $1900
        sta (chip),y
        ldy #0                  ; AUDF1
        lda $1901
        sta (chip),y
        ldy #2                  ; AUDF2
        lda $1902
        sta (chip),y
        ldy #6                  ; AUDF4
        lda $1903
        sta (chip),y
        cli
        lda $1904
        ldy #POKEY_STIMER
        sta (chip),y            ; a known phase before IRQEN allows anything
        ldy #POKEY_IRQEN
        sta (chip),y            ; 8 cycles later
        ldy #POKEY_STIMER
        sta (chip),y            ; 8 more: the timers count from this write's cycle
sled:
        .repeat 250
        nop
        .endrepeat
        ldy #POKEY_IRQST
        lda (chip),y
        sta $1802
        lda #$EE
        sta $1810
        jmp idle

irq:    tsx
        lda $0102,x             ; the return address: where the run was left
        sec
        sbc #<sled
        sta $1800
        lda $0103,x
        sbc #>sled
        sta $1801
        ldy #POKEY_IRQST
        lda (chip),y
        sta $1802
        ldy #POKEY_IRQEN
        lda #0
        sta (chip),y
        ldy #POKEY_IRQST
        lda (chip),y
        sta $1803
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, irq
