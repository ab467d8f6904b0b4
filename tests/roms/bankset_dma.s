; The fixed last bank of the CPU's half of a bankset image. A display list in RAM
; draws one byte from $9000, in the switched window, at position 10 of line 48:
; MARIA reads it from its own half. The CPU keeps copying what it reads at $9000
; to $1901. $1900 = $5A once the list is up.
.include "zen7800.inc"

DLL     = $1900 + $100
OBJECTS = $1A00 + $100
EMPTY   = $1A10 + $100

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #$40
        sta BACKGRND
        lda #$81
        sta P0C1
        lda #$82
        sta P0C2
        lda #$83
        sta P0C3
        ldx #0
copy:   lda dll,x
        sta DLL,x
        inx
        cpx #dll_end - dll
        bne copy
        ldx #0
copy2:  lda objects,x
        sta OBJECTS,x
        inx
        cpx #objects_end - objects
        bne copy2
        lda #0
        sta EMPTY
        sta EMPTY + 1
        lda #>DLL
        sta DPPH
        lda #<DLL
        sta DPPL
        lda #$40
        sta CTRL
        lda #$5A
        sta $1900
idle:   lda $9000
        sta $1901
        jmp idle

nmi:    rti

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

.segment "RODATA"
dll:    zone $0F, EMPTY
        zone $0F, EMPTY
        zone $00, OBJECTS
.repeat 14
        zone $0F, EMPTY
.endrepeat
dll_end:

objects:
        .byte $00, $1F, $90, 10          ; $9000, palette 0, one byte, at 10
        .byte 0, 0
objects_end:

.segment "VECTORS"
        .word nmi, reset, nmi
