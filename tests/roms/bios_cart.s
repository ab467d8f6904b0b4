; The cartridge started by our BIOS: marks $1821 with $C5 and idles.
.include "zen7800.inc"

.segment "CODE"
reset:  sei
        cld
        lda #$C5
        sta $1821
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
