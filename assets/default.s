; Placeholder cartridge: loops forever.
.segment "CODE"
reset:  sei
loop:   jmp loop
nmi:    rti
.segment "VECTORS"
        .word nmi, reset, nmi
