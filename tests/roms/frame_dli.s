; Where display-list interrupts reach the CPU. Zone 0 has offset 3, so with the
; first zone's extra line it covers lines 16-20; zone 1, lines 21-23, asks for
; an interrupt, and so does zone 2.
;   $60: INTIM in the first handler, the 1-cycle timer set at the start of line 19
;        with the CPU running freely after it
;   $63, $64: X (the line number before the line's INX) and INTIM in the second
;        handler, the timer set on line 22 and the CPU held by WSYNC on line 23
;   $62: interrupts taken
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

taken   = $62

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta taken
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
in_vb:  bit MSTAT
        bpl in_vb
        lda #$40
        sta CTRL
out_vb: bit MSTAT               ; line 16
        bmi out_vb
        sta WSYNC
        sta WSYNC
        sta WSYNC
        lda #255                ; line 19, clock 0
        sta TIM1T
spin:   lda taken
        beq spin
        ldx #20                 ; still line 20
        lda #255
        sta WSYNC
        inx                     ; line 21
        sta WSYNC
        inx                     ; line 22
        sta TIM1T
        sta WSYNC
        inx                     ; line 23: WSYNC written before the DMA starts
        sta WSYNC
        inx
        sta WSYNC
idle:   jmp idle

nmi:    pha
        lda taken
        bne second
        lda INTIM
        sta $60
        inc taken
        pla
        rti
second: cmp #1
        bne later
        stx $63
        lda INTIM
        sta $64
later:  inc taken
        pla
        rti

.segment "RODATA"
dll:    zone $03, empty
        zone $82, empty
        zone $80, empty
.repeat 14
        zone $0F, empty
.endrepeat
empty:  .byte 0, 0

.segment "VECTORS"
        .word nmi, reset, nmi
