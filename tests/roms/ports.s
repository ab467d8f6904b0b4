; Reads the fire buttons in every joystick mode and SWCHA with its lines driven,
; over and over, into $1800 onward:
;   $1800 INPT0-5 with CTLSWB = $14, SWCHB = $14 (both sticks one-button)
;   $1806 INPT0-5 with SWCHB = $00 (both two-button)
;   $180C INPT0-5 with SWCHB = $10 (port 1 two-button, port 2 one-button)
;   $1812 INPT0-5 with CTLSWB = $00 again (the low outputs no longer driven)
;   $1818 SWCHA with CTLSWA = $F0 and $A5 written to SWCHA
;   $1819 SWCHA with CTLSWA = $0F
;   $181A CTLSWA as read back
;   $181B SWCHA with CTLSWA = $00
;   $181C SWCHB with CTLSWB = $14, SWCHB = $14
;   $181D passes, counted
.include "zen7800.inc"

.macro SAMPLE at
        ldx #0
:       lda INPT0,x
        sta at,x
        inx
        cpx #6
        bne :-
.endmacro

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
loop:   lda #$14
        sta CTLSWB
        sta SWCHB
        SAMPLE $1800
        lda SWCHB
        sta $181C
        lda #$00
        sta SWCHB
        SAMPLE $1806
        lda #$10
        sta SWCHB
        SAMPLE $180C
        lda #$00
        sta CTLSWB
        SAMPLE $1812
        lda #$F0
        sta CTLSWA
        lda #$A5
        sta SWCHA
        lda SWCHA
        sta $1818
        lda #$0F
        sta CTLSWA
        lda SWCHA
        sta $1819
        lda CTLSWA
        sta $181A
        lda #$00
        sta CTLSWA
        lda SWCHA
        sta $181B
        inc $181D
        jmp loop

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
