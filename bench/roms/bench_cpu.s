; CPU-bound: MARIA stays off and the program never waits; a loop of mixed
; loads, stores, arithmetic (binary and decimal), shifts, compares, taken and
; untaken branches, indexed and indirect modes and subroutine calls runs for
; the whole frame.
.include "zen7800.inc"

BUF         = $1800

.segment "ZEROPAGE"
acc:        .res 1
sum:        .res 2
ptr:        .res 2
shift:      .res 1
bcd:        .res 1
loops:      .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL                ; no DMA: the CPU has every cycle
        lda #<BUF
        sta ptr
        lda #>BUF
        sta ptr+1
        ldx #0
        ldy #0

loop:   lda table,x             ; absolute,X, crossing pages now and then
        adc acc
        sta acc
        eor (ptr),y
        sta BUF,y
        rol a
        ror shift
        and #$3F
        tay
        lda BUF+$40,y
        cmp #$80
        bcc :+
        inc sum
        bne :+
        inc sum+1
:       jsr mix
        inx
        bit acc
        bvs :+
        dey
:       sed                     ; a little decimal arithmetic
        lda bcd
        clc
        adc #$07
        sta bcd
        sbc #$03
        cld
        cpx #$C0
        bne loop
        ldx #0
        inc loops
        lda loops
        and #$07
        tay
        lda (ptr),y
        asl a
        sta BUF+$100,x
        jmp loop

mix:    lsr shift
        lda sum
        sec
        sbc shift
        tax
        txa
        ora acc
        ldx loops
        pha
        pla
        rts

nmi:
irq:    rti

.segment "RODATA"
table:
        .repeat 256, I
        .byte (I * 73 + 41) & $FF
        .endrepeat

.segment "VECTORS"
        .word nmi, reset, irq
