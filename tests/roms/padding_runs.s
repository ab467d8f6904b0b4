; A program that keeps running through stretches of padding and undocumented
; opcodes, in ROM and in RAM, with the interval timer running, ending in a BRK
; whose handler comes back into them: a machine that takes its shortcuts must
; end every frame as one that decodes each byte. The padding byte $FF is ISC
; $FFFF,X: with X = $C1 it counts itself in $C0, with X = $25 it writes WSYNC.
.include "zen7800.inc"

RAM_RUN = $1900                 ; NOPs: implied, immediate, and NOP INTIM; then RTS
ISC_COUNT = $C0                 ; ISC $FFFF,X with X = $C1 lands here

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #0
@fill:  txa                     ; the pattern of 8 bytes, 32 times
        and #7
        tay
        lda ram_run,y
        sta RAM_RUN,x
        inx
        bne @fill
        lda #$60                ; RTS
        sta RAM_RUN + $100
        lda #0
        sta ISC_COUNT
main:   lda #5
        sta TIM64T
        inc $80                 ; passes, 16 bits
        bne :+
        inc $81
:       jsr RAM_RUN
        lda INTIM
        sta $84
        ldx #$C1
        jmp stretch

irq:    inc $82                 ; BRKs, 16 bits: BRK lands here and returns into the padding
        bne :+
        inc $83
:       lda TIMINT
        sta $85
nmi:    rti

.segment "RODATA"
ram_run:
        .byte $1A, $80, $55, $0C, $84, $02, $FA, $EA

stretch:
        .res 300, $FF           ; a hundred ISC $FFFF,X
        lda ISC_COUNT
        sta $86
        ldx #$25
        .res 15, $FF            ; five of them on WSYNC
        brk
        .byte $FF               ; passed over by the return from BRK
        ldx #0
        .res 30, $FF            ; on the cartridge's last byte
        jmp main

.segment "VECTORS"
        .word nmi, reset, irq
