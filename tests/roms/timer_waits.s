; Waits on the interval timer in every way a program does, with MARIA's DMA off
; so that nothing but the CPU and the timer takes time: loops on TIMINT's flag
; (BIT and LDA, the register and its alias), on INTIM reaching zero, on the flag
; going clear again, a timer started anew while it runs and reads after it ran
; out. After 100 passes the CPU jams. A machine that skips these loops or brings
; the timer up to date only when it is read must end every frame as one that
; decodes each instruction and steps the timer after each.
.include "zen7800.inc"

passes  = $80                   ; 16 bits
seen    = $90                   ; what each wait read afterwards

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$60                ; DMA off
        sta CTRL
        lda #0
        sta passes
        sta passes+1

main:   lda #7                  ; interval 1: the flag, by BIT
        sta TIM1T
@w1:    bit TIMINT
        bpl @w1
        lda INTIM
        sta seen

        lda #3                  ; interval 8, by LDA of the alias
        sta TIM8T
@w2:    lda $0287
        bpl @w2
        sta seen+1
        lda INTIM
        sta seen+2

        lda #9                  ; interval 64: INTIM down to zero, then the flag
        sta TIM64T
@w3:    lda INTIM
        bne @w3
        lda TIMINT
        sta seen+3
@w4:    bit TIMINT              ; the read above cleared it: wait for none
        bmi @w4

        lda #2                  ; interval 1024, started again as it runs out
        sta T1024T
@w5:    lda INTIM
        cmp #1
        bcs @w5
        lda #40
        sta TIM64T
@w6:    bit a:TIMINT
        bpl @w6
        ldx #0                  ; the count after it ran out, to the end
@w7:    lda INTIM
        sta $1800,x
        inx
        bne @w7
        lda TIMINT
        sta seen+4

        lda #10                 ; passing zero at the end of a store: the read
        sta TIM1T               ; right after it must see 0, not the restart
        lda INTIM
        sta seen+5
        lda INTIM
        sta seen+6
        lda INTIM
        sta seen+7

        lda passes              ; a short wait, or none
        and #$07
        sta TIM64T
@w8:    bit TIMINT
        bpl @w8

        inc passes
        bne :+
        inc passes+1
:       lda passes
        cmp #100
        beq jam
        jmp main

jam:    .byte $02

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
