; A program that never waits, with MARIA's DMA off, so that one run of the CPU may
; go on from line to line: it writes the TIA's sound registers and records MSTAT
; in every pass, calls a subroutine, does decimal arithmetic, and now and then
; halts on WSYNC. After a while it starts the interval timer and goes on reading
; it. A machine that runs across lines must end every frame, its sound and its
; record of MSTAT included, as one that stops at every line's end.
.include "zen7800.inc"

passes  = $80                   ; 16 bits
bcd     = $82
record  = $1800                 ; MSTAT and the pass count's low byte, 256 pairs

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
        sta bcd
        tax

main:   lda MSTAT               ; where the frame is, in the record
        sta record,x
        lda passes
        sta record+$100,x
        and #$1F
        sta AUDF0
        eor #$0F
        sta AUDV0
        lda passes+1
        and #$0F
        sta AUDC0
        jsr step
        inx
        txa
        and #$3F
        bne :+
        sta WSYNC               ; one pass in 64 halts to the line's end
:       lda passes+1
        cmp #$18                ; late: the timer, read from then on
        bcc main
        bne :+
        lda passes
        bne :+
        lda #200
        sta TIM64T
:       lda INTIM
        sta $84
        jmp main

step:   inc passes
        bne :+
        inc passes+1
:       sed
        lda bcd
        clc
        adc #$07
        sta bcd
        cld
        rts

nmi:
irq:    rti

.segment "VECTORS"
        .word nmi, reset, irq
