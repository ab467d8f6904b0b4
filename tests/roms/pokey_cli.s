; A POKEY timer interrupt raised while I is set, on the POKEY at $0450: timer 1
; at 1.79 MHz underflows 17 cycles after STIMER, long before CLI. The 6502 looks
; at its IRQ line before CLI's last cycle, with I still set, so the interrupt
; waits for one more instruction. The handler stores how far into the run after
; CLI it was taken ($1800); $1810 = $5A.
.include "zen7800.inc"

POKEY = $0450

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$40
        sta POKEY+POKEY_AUDCTL_OFF
        lda #13
        sta POKEY                       ; AUDF1: 13 + 4 ticks
        lda #1
        sta POKEY+POKEY_IRQEN
        sta POKEY+POKEY_STIMER
        ldx #20
wait:   dex
        bne wait                        ; about 100 cycles with I set
        cli
run:
        .repeat 8
        nop
        .endrepeat
        lda #$EE
        sta $1810
        jmp idle

irq:    tsx
        lda $0102,x
        sec
        sbc #<run
        sta $1800
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, irq
