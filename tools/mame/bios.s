; A 4 KB stand-in for the console's BIOS, for running our programs on the
; reference emulator: it hands the machine to the cartridge at once. The switch
; to the cartridge has to run from RAM, because the BIOS is gone from the
; address space after the INPTCTRL write.
.setcpu "6502"
.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #stub_end - stub - 1
copy:   lda stub,x
        sta $2300,x
        dex
        bpl copy
        jmp $2300
stub:   lda #$16
        sta $01
        jmp ($FFFC)
stub_end:
nmi:    rti
.segment "VECTORS"
        .word nmi, reset, nmi
