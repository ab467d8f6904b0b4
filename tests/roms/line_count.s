; Counts the lines of a frame the way 7800basic tells PAL from NTSC: from the end
; of the vertical blank, one count per WSYNC until MSTAT shows the blank again,
; then on until it ends. Keeps the counts in zero page and shows the total as
; three digits on a background of colour $32.
;   $40-$41 active lines, $42-$43 blank lines, $44-$45 total, $46 frames counted,
; each written once a count is complete
.include "zen7800.inc"

active  = $40
blank   = $42
total   = $44
frames  = $46
work    = $47
lines   = $49            ; the counts in progress, active then blank
digits  = $1800          ; the character codes MARIA shows

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        ldx #12
clear:  sta active,x
        dex
        bpl clear
        sta digits
        sta digits+1
        sta digits+2
        lda #$32
        sta BACKGRND
        lda #$0F
        sta P0C1
        lda #>font
        sta CHARBASE
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #$40                ; DMA on, 160A, one-byte characters
        sta CTRL

frame:  bit MSTAT               ; into a vertical blank, then out of it
        bpl frame
:       bit MSTAT
        bmi :-
        lda #0
        sta lines
        sta lines+1
        sta lines+2
        sta lines+3
count_active:
        sta WSYNC
        inc lines
        bne :+
        inc lines+1
:       bit MSTAT
        bpl count_active
count_blank:
        sta WSYNC
        inc lines+2
        bne :+
        inc lines+3
:       bit MSTAT
        bmi count_blank

        lda lines
        sta active
        lda lines+1
        sta active+1
        lda lines+2
        sta blank
        lda lines+3
        sta blank+1
        clc
        lda active
        adc blank
        sta total
        lda active+1
        adc blank+1
        sta total+1
        inc frames

        ; three decimal digits of the total (below 1000)
        lda total
        sta work
        lda total+1
        sta work+1
        ldy #0
hundreds:
        lda work
        sec
        sbc #100
        tax
        lda work+1
        sbc #0
        bcc :+                  ; below 100
        sta work+1
        stx work
        iny
        bne hundreds
:       sty digits
        lda work
        ldy #0
tens:   cmp #10
        bcc :+
        sbc #10
        iny
        bne tens
:       sty digits+1
        sta digits+2
        jmp frame

nmi:    rti

.segment "RODATA"
; 8-line zones; the digits are in the ninth (lines 81-88), inside the 240 lines
; the handheld shows of either standard
dll:
.repeat 8
        zone $07, empty
.endrepeat
        zone $07, text
.repeat 28
        zone $07, empty
.endrepeat

empty:  .byte 0, 0
; indirect, palette 0, three one-byte characters at position 20
text:   .byte <digits, $60, >digits, $1D, 20, 0, 0

; The digits 0-9, three pixels of colour 1 and a gap; a zone's top line reads
; page +7, so the five rows are pages +7 down to +3.
.segment "FONT"
font:   .res 3 * 256, 0
        .byte $54, $54, $54, $54, $04, $54, $54, $04, $54, $54   ; row 4
        .res 246, 0
        .byte $44, $10, $40, $04, $04, $04, $44, $04, $44, $04   ; row 3
        .res 246, 0
        .byte $44, $10, $54, $54, $54, $54, $54, $04, $54, $54   ; row 2
        .res 246, 0
        .byte $44, $50, $04, $04, $44, $40, $40, $04, $44, $44   ; row 1
        .res 246, 0
        .byte $54, $10, $54, $54, $44, $54, $54, $54, $54, $54   ; row 0
        .res 246, 0

.segment "VECTORS"
        .word nmi, reset, nmi
