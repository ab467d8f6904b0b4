; Small computations with known answers, stored at fixed RAM addresses for the
; test to read back; ends in a jump to itself.
.include "zen7800.inc"

SUM10    = $1800        ; 1 + 2 + ... + 10, by a counted loop
SUM100   = $1801        ; 1 + 2 + ... + 100, 16-bit (lo, hi)
PRODUCT  = $1803        ; 200 * 11 by the shift-and-add subroutine (lo, hi)
FACT     = $1805        ; 5! by repeated calls of the same subroutine (lo, hi)
RSUM     = $1807        ; 1 + ... + 20 by a recursive subroutine
BCDSUM   = $1808        ; 19 + 28 + 37 in decimal mode
BCDDIFF  = $1809        ; 50 - 23 in decimal mode
BCD16    = $180A        ; 0999 + 0001 in decimal mode (lo, hi)
COPYLEN  = $180C        ; bytes copied through (src),Y
COPY     = $180D        ; the copied text, 6 bytes
BRKCOUNT = $1813        ; times the BRK handler ran
BRKP     = $1814        ; status byte the BRK pushed
AFTERBRK = $1815        ; written by the code after BRK's padding byte
PAFTER   = $1816        ; status after RTI, read back through PHP/PLA
SFINAL   = $1817        ; stack pointer at the end
DONE     = $1818        ; $AA once everything ran

.segment "ZEROPAGE"
tmp:    .res 1
src:    .res 2
mul_a:  .res 1
mul_b:  .res 1
prod:   .res 2
count:  .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs

        ; 8-bit sum, counting down
        lda #0
        ldx #10
sum1:   stx tmp
        clc
        adc tmp
        dex
        bne sum1
        sta SUM10

        ; 16-bit sum with the carry rippling into the high byte
        lda #0
        sta SUM100
        sta SUM100+1
        ldy #100
sum2:   sty tmp
        clc
        lda SUM100
        adc tmp
        sta SUM100
        lda SUM100+1
        adc #0
        sta SUM100+1
        dey
        bne sum2

        lda #200
        sta mul_a
        lda #11
        sta mul_b
        jsr mul8
        lda prod
        sta PRODUCT
        lda prod+1
        sta PRODUCT+1

        ; 5! = ((1 * 2) * 3) * 4) * 5, each product fits in the low byte
        lda #1
        sta FACT
        lda #2
        sta count
fact1:  lda FACT
        sta mul_a
        lda count
        sta mul_b
        jsr mul8
        lda prod
        sta FACT
        lda prod+1
        sta FACT+1
        inc count
        lda count
        cmp #6
        bne fact1

        ldx #20
        jsr rsum
        sta RSUM

        sed
        clc
        lda #$19
        adc #$28
        adc #$37
        sta BCDSUM
        sec
        lda #$50
        sbc #$23
        sta BCDDIFF
        clc
        lda #$99
        adc #$01
        sta BCD16
        lda #$09
        adc #$00
        sta BCD16+1
        cld

        lda #<text
        sta src
        lda #>text
        sta src+1
        ldy #0
copy1:  lda (src),y
        beq copied
        sta COPY,y
        iny
        bne copy1
copied: sty COPYLEN

        ; Known status before BRK: bit 5 and I set, everything else clear.
        clv
        clc
        lda #1
        brk
        .byte $00               ; padding: skipped, else BRK would run twice
        lda #$5A
        sta AFTERBRK
        php
        pla
        sta PAFTER

        tsx
        stx SFINAL
        lda #$AA
        sta DONE
done:   jmp done

; prod = mul_a * mul_b; the product is shifted in through A:mul_a.
mul8:   lda #0
        ldx #8
        lsr mul_a
mloop:  bcc noadd
        clc
        adc mul_b
noadd:  ror a
        ror mul_a
        dex
        bne mloop
        sta prod+1
        lda mul_a
        sta prod
        rts

; A = X + (X - 1) + ... + 1, one stack frame per term
rsum:   cpx #0
        beq rbase
        txa
        pha
        dex
        jsr rsum
        sta tmp
        pla
        clc
        adc tmp
        rts
rbase:  lda #0
        rts

irq:    inc BRKCOUNT
        pla
        pha
        sta BRKP
        rti

nmi:    rti

.segment "RODATA"
text:   .byte "ZENTHX", 0

.segment "VECTORS"
        .word nmi, reset, irq
