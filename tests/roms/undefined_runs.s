; A program that keeps running into stretches of undefined opcodes (one-byte
; no-ops that take no time), in ROM and in RAM, ending in a BRK whose handler
; comes back into them, with the interval timer running: a machine that skips
; such stretches must end every frame as one that decodes each byte.
.include "zen7800.inc"

RAM_RUN = $1900                 ; 256 undefined opcodes, then RTS

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #0
        lda #$12                ; undefined
@fill:  sta RAM_RUN,x
        inx
        bne @fill
        lda #$60                ; RTS
        sta RAM_RUN + $100
main:   lda #5
        sta TIM64T
        inc $80                 ; passes, 16 bits
        bne :+
        inc $81
:       jsr RAM_RUN
        lda INTIM
        sta $84
        ldx #0                  ; runs of 1 to 24 padding bytes, each ending in an INX
        .repeat 24, L
        .res L + 1, $FF
        inx
        .endrepeat
        stx $86                 ; 24 when none was passed over
        jmp stretch

irq:    inc $82                 ; BRKs, 16 bits: BRK lands here and returns into the stretch
        bne :+
        inc $83
:       lda TIMINT
        sta $85
nmi:    rti

.segment "RODATA"
stretch:
        .res 3000, $02          ; undefined
        brk
        .byte $FF               ; skipped by the return from BRK
        .res 1000, $FF          ; undefined
        jmp main

.segment "VECTORS"
        .word nmi, reset, irq
