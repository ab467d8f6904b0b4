; 64K low-banked cartridge: banks 0 and 1 start with $50 and $51. Copies what
; $4000 shows to $1800 after reset, after writing 2 and then 1 to $8000, after
; writing 2 to $8001 and after writing 3 to $8000 (the last two switch
; nothing): expected $50 $51 $50 $50 $50. $1810 = $5A when done.
.include "zen7800.inc"

.segment "BANK0"
        .byte $50
.segment "BANK1"
        .byte $51

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $4000
        sta $1800
        lda #2
        sta $8000
        lda $4000
        sta $1801
        lda #1
        sta $8000
        lda $4000
        sta $1802
        lda #2
        sta $8001
        lda $4000
        sta $1803
        lda #3
        sta $8000
        lda $4000
        sta $1804
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
