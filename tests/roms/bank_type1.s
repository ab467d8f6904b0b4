; 128K banked cartridge: each switched bank starts with the marker $B0 + n.
; Selects banks 0-6 by writing to $8000 and copies each marker to $1800 + n;
; then writes 9 and 8 (no such banks) and copies what $8000 shows to $1807
; and $1808. $1810 = $5A when done.
.include "zen7800.inc"

.repeat 7, n
.segment .sprintf("BANK%d", n)
        .byte $B0 + n
.endrepeat

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #0
next:   stx $8000
        lda $8000
        sta $1800,x
        inx
        cpx #7
        bne next
        lda #9
        sta $8000
        lda $8000
        sta $1807
        lda #8
        sta $9000
        lda $8000
        sta $1808
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
