; 144K cartridge of nine banks, each starting with the marker $C0 + n. Copies
; the marker of bank 0 (fixed at $4000) to $1800, then writes 0-7 to $8000,
; which brings banks 1-8 to $8000, copying each marker to $1801 + value.
; $1810 = $5A when done.
.include "zen7800.inc"

.repeat 8, n
.segment .sprintf("BANK%d", n)
        .byte $C0 + n
.endrepeat

.segment "CODE"
        .byte $C8
reset:  sei
        cld
        ldx #$FF
        txs
        lda $4000
        sta $1800
        ldx #0
next:   stx $8000
        lda $8000
        sta $1801,x
        inx
        cpx #8
        bne next
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
