; 128K banked cartridge with 16K of RAM at $4000. Writes $77 to $4000 and
; $88 to $7FFF and copies them back to $1800/$1801, then selects bank 2 and
; copies its marker ($B2) to $1802. $1810 = $5A when done.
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
        lda #$77
        sta $4000
        lda #$88
        sta $7FFF
        lda $4000
        sta $1800
        lda $7FFF
        sta $1801
        lda #2
        sta $8000
        lda $8000
        sta $1802
        lda #$5A
        sta $1810
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
