; Every shape of MSTAT polling loop, with the interval timer running, so a test
; can compare a machine that skips such loops with one that decodes every pass.
.include "zen7800.inc"

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
main:   lda #3
        sta TIM64T
w1:     bit MSTAT               ; zero page BIT, until the vertical blank
        bpl w1
        inc $80
w2:     bit a:MSTAT             ; absolute BIT, until the display
        bmi w2
        lda INTIM
        sta $81
        sta T1024T
w3:     lda MSTAT               ; zero page LDA
        bpl w3
        lda INTIM
        sta $82
        lda TIMINT
        sta $83
w4:     lda a:MSTAT             ; absolute LDA
        bmi w4
        jmp crossing

; The branch's own page differs from the loop's, so each taken branch costs 4.
.segment "CROSS"
crossing:
        bit MSTAT               ; $90FC
        bpl crossing            ; $90FE, back across the page
        stx $84
        dex
        jmp main

.segment "CODE"

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
