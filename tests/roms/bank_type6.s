; 128K high-banked cartridge. Banks 0-5 start with $60 + n; the fixed pieces
; for $6000, $4000 and $8000 start with $66, $6A and $68. Copies $4000, $6000,
; $8000 and $A000 to $1800-$1803, then for n = 1-6 writes to $FF80 + n and
; copies $A000 to $1803 + n (bank 6 is the $6000 piece again: $66). Finally a
; write to $FF7F, which switches nothing, and $A000 to $180A.
; $1810 = $5A when done.
.include "zen7800.inc"

.repeat 6, n
.segment .sprintf("BANK%d", n)
        .byte $60 + n
.endrepeat
.segment "PIECE6"
        .byte $66
.segment "PIECE4"
        .byte $6A
.segment "PIECE8"
        .byte $68

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $4000
        sta $1800
        lda $6000
        sta $1801
        lda $8000
        sta $1802
        lda $A000
        sta $1803
        ldx #1
next:   lda #$EE
        sta $FF80,x
        lda $A000
        sta $1803,x
        inx
        cpx #7
        bne next
        lda #1
        sta $FF7F
        lda $A000
        sta $180A
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
