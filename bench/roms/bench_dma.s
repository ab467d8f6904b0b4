; DMA-heavy scene: every zone of the display carries twelve 4-byte objects
; and two 16-character rows of two-byte characters, all sliding sideways
; every frame, and a display-list interrupt per zone changes the background.
.include "zen7800.inc"

GFX         = $C000             ; 16 pages of patterns: fonts and objects
OBJECTS     = 12
CHAR_ROWS   = 2
CHARS       = 16
DL_SIZE     = OBJECTS * 4 + CHAR_ROWS * 5 + 2
ZONES       = 16                ; 15 of 16 lines and one of 2: lines 16-257
DLS         = $1800             ; RAM copies of the lists

.segment "ZEROPAGE"
ptr:        .res 2
src:        .res 2
count:      .res 2
zone:       .res 1
bg:         .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL

        lda #<dl_template       ; the lists go to RAM so they can move
        sta src
        lda #>dl_template
        sta src+1
        lda #<DLS
        sta ptr
        lda #>DLS
        sta ptr+1
        lda #<(ZONES * DL_SIZE)
        sta count
        lda #>(ZONES * DL_SIZE)
        sta count+1
        ldy #0
@copy:  lda (src),y
        sta (ptr),y
        inc src
        bne :+
        inc src+1
:       inc ptr
        bne :+
        inc ptr+1
:       lda count
        bne :+
        dec count+1
:       dec count
        lda count
        ora count+1
        bne @copy

        ldx #23                 ; every colour register P0C1-P7C3
@pal:   txa
        asl a
        asl a
        asl a
        ora #$06
        ldy pal_reg,x
        sta $20,y
        dex
        bpl @pal

        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda #>GFX
        sta CHARBASE

frame:  bit MSTAT               ; wait for the vertical blank
        bpl frame
        lda #$50                ; DMA on, two-byte characters
        sta CTRL
        lda #0
        sta bg

        lda #<DLS               ; slide every object and row one pixel
        sta ptr
        lda #>DLS
        sta ptr+1
        lda #ZONES
        sta zone
@zone:  ldy #3
@obj:   lda (ptr),y
        clc
        adc speed-3,y
        sta (ptr),y
        iny
        iny
        iny
        iny
        cpy #OBJECTS * 4 + 3
        bne @obj
        ldy #OBJECTS * 4 + 4
        lda (ptr),y
        adc #1
        sta (ptr),y
        ldy #OBJECTS * 4 + 9
        lda (ptr),y
        sbc #1
        sta (ptr),y
        lda ptr
        clc
        adc #DL_SIZE
        sta ptr
        bcc :+
        inc ptr+1
:       dec zone
        bne @zone

@wait:  bit MSTAT               ; until the display starts
        bmi @wait
        jmp frame

nmi:    pha
        inc bg
        lda bg
        sta BACKGRND
        pla
irq:    rti

.segment "RODATA"
pal_reg:
        .repeat 8, P
        .byte 4 * P + 1, 4 * P + 2, 4 * P + 3
        .endrepeat

; Per-object speeds, at the offsets of the objects' position bytes.
speed:
        .repeat OBJECTS, I
        .byte (I .mod 3) + 1, 0, 0, 0
        .endrepeat

dll:
        .repeat 15, Z
        .byte $8F, >(DLS + Z * DL_SIZE), <(DLS + Z * DL_SIZE)
        .endrepeat
        .byte $81, >(DLS + 15 * DL_SIZE), <(DLS + 15 * DL_SIZE)
        .byte $00, >empty_dl, <empty_dl

empty_dl:
        .byte 0, 0

char_list:
        .repeat CHARS, I
        .byte (I * 2 * 7) & $FE
        .endrepeat

dl_template:
        .repeat ZONES, Z
        .repeat OBJECTS, I
        .byte (I * 16 + Z * 4) & $FF, ((I .mod 8) << 5) | (32 - 4), >GFX, (I * 13 + Z * 5) & $FF
        .endrepeat
        .byte <char_list, $60, >char_list, ((Z .mod 8) << 5) | (32 - CHARS), 0
        .byte <char_list, $60, >char_list, (((Z + 3) .mod 8) << 5) | (32 - CHARS), 32
        .byte 0, 0
        .endrepeat

.segment "GFX"
        .repeat 16, P
        .repeat 256, B
        .byte ((B * 37) ^ (P * 91) ^ (B >> 3)) & $FF
        .endrepeat
        .endrepeat

.segment "VECTORS"
        .word nmi, reset, irq
