; A 4K BIOS: marks $1820 with $B1, then hands over to the cartridge. Mapping
; the cartridge covers this very code, so the hand-over runs from RAM: a stub
; copied to $1900 writes $16 to INPTCTRL and jumps through the cartridge's
; reset vector.
.include "zen7800.inc"

stub_ram = $1900

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$B1
        sta $1820
        ldx #stub_end - stub - 1
copy:   lda stub,x
        sta stub_ram,x
        dex
        bpl copy
        jmp stub_ram

nmi:    rti

.segment "RODATA"
stub:   lda #$16
        sta INPTCTRL
        jmp ($FFFC)
stub_end:

.segment "VECTORS"
        .word nmi, reset, nmi
