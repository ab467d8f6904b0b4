; The cartridge the program starts on: a title, a sunset sky with twinkling
; stars, a smiley the joystick moves, a press counter and the console
; switches, all drawn by MARIA from the lists below.
;
; Controls: joystick 1 moves the smiley; FIRE1 adds one to the counter with a
; ping; FIRE2 gives the smiley its next colour with a falling tone; holding
; either button makes it wink; RESET clears the counter and re-centres it.
;
; Fixed RAM, for RAM searches and tests:
;   $1800  press counter, plain binary 0-99
;   $40    smiley X (0-152, line-buffer pixels, 2 screen pixels each)
;   $41    smiley Y (0-96, lines from the top of the sky)
;   $42    smiley colour set (0-7)
.include "zen7800.inc"
.include "default_gfx.inc"

COUNTER     = $1800

START_X     = 76
START_Y     = 48
MAX_X       = 160 - 8
MAX_Y       = PF_ZONES * 8 - 16

CTRL_TEXT   = $40               ; DMA on, one-byte characters, 160 pixels
CTRL_WIDE   = $50               ; the same with two-byte characters

; The vertical blank is 20 lines (2280 cycles) from line 258; the timer lets
; the frame's work run and then waits out the rest of it.
VBLANK_TICKS = 34               ; x 64 cycles

GROUND      = $00

PF_ZONES    = 14                ; sky zones, 8 lines each
PF_STRIDE   = 14                ; two stars, the smiley slot, the end
PF_SPR      = 8                 ; offset of the smiley slot in a sky list
SPR_HDR     = (1 << 5) | (32 - 2)   ; palette 1, two bytes wide
STAR_HDR    = (7 << 5) | (32 - 1)   ; palette 7, one byte wide
SUN_HDR     = (2 << 5) | (32 - 8)   ; palette 2, eight bytes wide
SUN_X       = 64

TITLE_X     = 44
TITLE_LEN   = 9
COUNT_X     = 48

BOX_OFF     = '[' - 32
BOX_ON      = ']' - 32

; ---------------------------------------------------------------------------
.segment "ZEROPAGE"
spr_x:      .res 1
spr_y:      .res 1
colour_set: .res 1
frame:      .res 1
dli_zone:   .res 1
fire1_prev: .res 1
fire2_prev: .res 1
spr_img:    .res 1
snd0_time:  .res 1
snd1_time:  .res 1
tmp:        .res 1
src:        .res 2
dst:        .res 2
count:      .res 2

.assert spr_x = $40 && spr_y = $41 && colour_set = $42, error, "documented RAM moved"

; RAM copies of the lists that change from frame to frame (ram_image is
; reserved at the end, once the templates' size is known).
PF_DL       = ram_image + (t_pf_dl - template)
TITLE_DL    = ram_image + (t_title_dl - template)
SW_DL       = ram_image + (t_sw_dl - template)
SW_TEXT     = ram_image + (t_sw_text - template)
DIGITS      = ram_image + (t_digits - template)

; ---------------------------------------------------------------------------
.segment "CODE"

reset:
        sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL                ; MARIA stays off until the lists are ready
        sta AUDV0
        sta AUDV1

        ldx #$40                ; zero page
@zp:    sta $00,x
        inx
        bne @zp

        sta COUNTER             ; the rest of main RAM is the templates' copy

        lda #<template          ; lists that live in RAM
        sta src
        lda #>template
        sta src+1
        lda #<ram_image
        sta dst
        lda #>ram_image
        sta dst+1
        lda #<TEMPLATE_SIZE
        sta count
        lda #>TEMPLATE_SIZE
        sta count+1
        ldy #0
@copy:  lda (src),y
        sta (dst),y
        inc src
        bne :+
        inc src+1
:       inc dst
        bne :+
        inc dst+1
:       lda count
        bne :+
        dec count+1
:       dec count
        lda count
        ora count+1
        bne @copy

        ldx #0                  ; X: register offset from P0C1
        ldy #0
@pal:   lda palette,y
        sta P0C1,x
        iny
        inx
        txa
        and #3
        cmp #3
        bne :+
        inx                     ; skip the register between two palettes
:       cpy #PALETTE_SIZE
        bne @pal

        lda #START_X
        sta spr_x
        lda #START_Y
        sta spr_y
        lda #4                  ; square waves, quiet until a button
        sta AUDC0
        lda #12
        sta AUDC1

@vb_end:
        bit MSTAT               ; start the display from the beginning of
        bmi @vb_end             ; a vertical blank
@vb:    bit MSTAT
        bpl @vb
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL

main_loop:
        lda #VBLANK_TICKS
        sta TIM64T
        inc frame
        jsr read_controls
        jsr play_sounds
        jsr place_smiley
        jsr show_counter
        jsr show_switches
        jsr animate_colours

        lda #0                  ; the first zone's interrupt comes on line 25
        sta dli_zone
        lda #CTRL_TEXT
        sta CTRL

@timer: bit TIMINT              ; wait out the vertical blank
        bpl @timer
@disp:  bit MSTAT
        bmi @disp
@next:  bit MSTAT               ; and the whole picture
        bpl @next
        jmp main_loop

; Joystick, buttons and console switches.
read_controls:
        lda SWCHB               ; RESET held: start again
        lsr a
        bcs @run
        lda #0
        sta COUNTER
        lda #START_X
        sta spr_x
        lda #START_Y
        sta spr_y
@run:
        lda SWCHA               ; bits 7-4: right, left, down, up; 0 = pushed
        asl a
        bcs @right
        ldx spr_x
        cpx #MAX_X
        bcs @right
        inc spr_x
@right: asl a
        bcs @left
        ldx spr_x
        beq @left
        dec spr_x
@left:  asl a
        bcs @down
        ldx spr_y
        cpx #MAX_Y
        bcs @down
        inc spr_y
@down:  asl a
        bcs @up
        ldx spr_y
        beq @up
        dec spr_y
@up:
        ; FIRE1 counts once per press, not per frame held.
        lda INPT0               ; bit 7 set while held
        and #$80
        tax
        lda fire1_prev
        eor #$80
        stx fire1_prev
        and fire1_prev
        bpl @no_fire1
        lda COUNTER
        clc
        adc #1
        cmp #100
        bcc :+
        lda #0
:       sta COUNTER
        lda #16
        sta snd0_time
@no_fire1:
        ; FIRE2 moves to the next colour set.
        lda INPT1
        and #$80
        tax
        lda fire2_prev
        eor #$80
        stx fire2_prev
        and fire2_prev
        bpl @no_fire2
        lda colour_set
        clc
        adc #1
        and #7
        sta colour_set
        lda #16
        sta snd1_time
@no_fire2:
        ; The shared button line tells whether either is held.
        lda #SPR_A_LO
        bit INPT4
        bmi :+
        lda #SPR_B_LO
:       sta spr_img
        rts

; A two-note ping on channel 0, a falling tone on channel 1; both fade out.
play_sounds:
        ldx snd0_time
        beq @ch1
        dex
        stx snd0_time
        stx AUDV0
        lda #11
        cpx #12
        bcc :+
        lda #15
:       sta AUDF0
@ch1:   ldx snd1_time
        beq @done
        dex
        stx snd1_time
        stx AUDV1
        txa
        eor #$0F
        clc
        adc #6
        sta AUDF1
@done:  rts

; The smiley is drawn from a column of pages padded with blank rows, so the
; same header, with its high byte moved, serves every zone it overlaps.
place_smiley:
        ldx #0
@clear: lda #0
        sta PF_DL + PF_SPR + 1,x
        txa
        clc
        adc #PF_STRIDE
        tax
        cpx #PF_ZONES * PF_STRIDE
        bne @clear

        lda colour_set          ; colour set n at sprite_colours + 3n
        asl a
        adc colour_set
        tax
        lda sprite_colours,x
        sta P1C1
        lda sprite_colours+1,x
        sta P1C2
        lda sprite_colours+2,x
        sta P1C3

        lda spr_y
        lsr a
        lsr a
        lsr a
        tay                     ; zone holding the top row
        lda spr_y
        and #7
        clc
        adc #SPR_PAGE + 8
        sta tmp
        ldx zone_offset,y
        jsr put_smiley
        iny
        lda tmp
        sec
        sbc #8
        sta tmp
        ldx zone_offset,y
        jsr put_smiley
        lda spr_y
        and #7
        beq @done               ; aligned: two zones hold all 16 rows
        iny
        lda tmp
        sec
        sbc #8
        sta tmp
        ldx zone_offset,y
        jsr put_smiley
@done:  rts

; X = offset of the zone's list, tmp = graphics high byte for that zone.
put_smiley:
        lda spr_img
        sta PF_DL + PF_SPR + 0,x
        lda tmp
        sta PF_DL + PF_SPR + 2,x
        lda spr_x
        sta PF_DL + PF_SPR + 3,x
        lda #SPR_HDR
        sta PF_DL + PF_SPR + 1,x
        rts

; Two big digits from the counter byte, which a cheat may have set to anything.
show_counter:
        lda COUNTER
@hundreds:
        cmp #100
        bcc @tens
        sbc #100
        jmp @hundreds
@tens:  ldx #0
@ten:   cmp #10
        bcc @ones
        sbc #10
        inx
        bne @ten
@ones:  tay
        lda digit_code,x
        sta DIGITS
        lda digit_code,y
        sta DIGITS+1
        rts

; Each switch that is pressed or set lights up and fills its box.
show_switches:
        ldx #4
@each:  lda SWCHB
        and switch_mask,x
        beq @on
        ldy switch_header,x
        lda switch_dim,x
        sta SW_DL,y
        ldy switch_box,x
        lda #BOX_OFF
        sta SW_TEXT,y
        jmp @next
@on:    ldy switch_header,x
        lda switch_lit,x
        sta SW_DL,y
        ldy switch_box,x
        lda #BOX_ON
        sta SW_TEXT,y
@next:  dex
        bpl @each
        rts

; A white glint runs along the title every 256 frames; the stars twinkle.
animate_colours:
        lda frame
        lsr a
        lsr a
        sta tmp
        ldx #TITLE_LEN - 1
@letter:
        lda #(2 << 5) | 31
        cpx tmp
        bne :+
        lda #(0 << 5) | 31
:       ldy title_header,x
        sta TITLE_DL,y
        dex
        bpl @letter

        lda frame
        lsr a
        lsr a
        lsr a
        and #7
        tax
        lda twinkle,x
        sta P7C3
        txa
        eor #4
        tax
        lda twinkle,x
        sta P7C2
        rts

; Display-list interrupt, one per zone: the character set and width for the
; zone about to be built go in at once; the background waits two lines,
; since MARIA colours a line as it sends it out, a line after building it.
nmi:
        pha
        txa
        pha
        ldx dli_zone
        lda zone_ctrl,x
        sta CTRL
        lda zone_charbase,x
        sta CHARBASE
        inc dli_zone
        lda zone_bg,x
        sta WSYNC               ; end of the zone's last built line
        sta WSYNC               ; the line that shows it
        sta BACKGRND            ; before the new zone's first line goes out
        pla
        tax
        pla
irq:    rti

; ---------------------------------------------------------------------------
.segment "RODATA"

; Colour registers P0C1-P7C3, three to a palette.
palette:
        .byte $0B, $0D, $0F     ; P0: white text
        .byte $92, $9A, $9F     ; P1: smiley, replaced every frame
        .byte $34, $28, $1D     ; P2: title, red to yellow upwards
        .byte $00, $00, $00     ; P3: shadows
        .byte $03, $04, $05     ; P4: switch off
        .byte $B6, $B8, $BA     ; P5: switch on
        .byte $96, $99, $9C     ; P6: counter and keys
        .byte $0F, $0B, $0F     ; P7: stars
PALETTE_SIZE = * - palette

sprite_colours:
        .byte $92, $9A, $9F     ; sky blue
        .byte $13, $1A, $1F     ; yellow
        .byte $B3, $B9, $BA     ; green
        .byte $53, $5A, $5E     ; pink
        .byte $33, $38, $3D     ; coral
        .byte $72, $79, $7E     ; violet
        .byte $04, $0C, $0F     ; white
        .byte $C4, $CC, $CF     ; lime

twinkle:
        .byte $0F, $0D, $0B, $09, $07, $09, $0B, $0D

zone_offset:
        .repeat PF_ZONES, I
        .byte I * PF_STRIDE
        .endrepeat

digit_code:
        .repeat 10, I
        .byte BIG_LO + 2 * I
        .endrepeat

; Console switch bits in SWCHB, 0 while pressed or set.
switch_mask:    .byte $01, $02, $08, $40, $80
switch_box:     .byte 0, 6, 13, 19, 25
switch_header:  .byte 3, 8, 13, 18, 23
switch_dim:     .byte (4 << 5) | 26, (4 << 5) | 25, (4 << 5) | 26, (4 << 5) | 26, (4 << 5) | 26
switch_lit:     .byte (5 << 5) | 26, (5 << 5) | 25, (5 << 5) | 26, (5 << 5) | 26, (5 << 5) | 26

title_header:
        .repeat TITLE_LEN, I
        .byte 5 + 5 * I + 3
        .endrepeat

; Per-zone settings taken by the interrupt, one row per zone that has one.
zone_ctrl:
        .byte CTRL_TEXT                 ; top margin
        .byte CTRL_WIDE                 ; title
        .byte CTRL_TEXT, CTRL_TEXT, CTRL_TEXT   ; gap, subtitle, gap
        .res PF_ZONES, CTRL_TEXT        ; sky
        .byte CTRL_TEXT, CTRL_TEXT, CTRL_TEXT   ; gap, help, gap
        .byte CTRL_WIDE                 ; counter
        .byte CTRL_TEXT, CTRL_TEXT, CTRL_TEXT   ; gap, switches, bottom
ZONES_WITH_DLI = * - zone_ctrl

zone_charbase:
        .byte SMALL_FONT
        .byte BIG_FONT
        .byte SMALL_FONT, SMALL_FONT, SMALL_FONT
        .res PF_ZONES, SMALL_FONT
        .byte SMALL_FONT, SMALL_FONT, SMALL_FONT
        .byte BIG_FONT
        .byte SMALL_FONT, SMALL_FONT, SMALL_FONT
.assert * - zone_charbase = ZONES_WITH_DLI, error, "zone table length"

zone_bg:
        .byte $80                       ; top margin
        .byte $80                       ; title
        .byte $80, $80, $80
        .byte $80, $80, $70, $70, $71, $60, $61     ; sky, night to dusk
        .byte $62, $63, $52, $53, $54, $55, $56
        .byte GROUND, GROUND, GROUND    ; ground
        .byte GROUND
        .byte GROUND, GROUND, GROUND
.assert * - zone_bg = ZONES_WITH_DLI, error, "zone table length"

.macro ZONE lines, dli, list
        .byte ((dli) << 7) | ((lines) - 1), >(list), <(list)
.endmacro

; The first zone gets an extra line: 10 lines before the picture (16-25), 223
; shown (26-248), and zones to spare after the last DMA line (257).
dll:
        ZONE 9, 0, empty_dl
        ZONE 12, 1, empty_dl            ; top margin
        ZONE 16, 1, TITLE_DL
        ZONE 6, 1, empty_dl
        ZONE 8, 1, subtitle_dl
        ZONE 8, 1, empty_dl
        .repeat PF_ZONES, I
        ZONE 8, 1, PF_DL + I * PF_STRIDE
        .endrepeat
        ZONE 6, 1, empty_dl
        ZONE 8, 1, help_dl
        ZONE 6, 1, empty_dl
        ZONE 16, 1, counter_dl
        ZONE 6, 1, empty_dl
        ZONE 8, 1, SW_DL
        ZONE 11, 1, empty_dl            ; bottom margin
        ZONE 10, 0, empty_dl
        ZONE 1, 0, empty_dl             ; read after the last line, never built

; Extended header of a character row: list address, palette, length, position.
.macro CHARS list, pal, n, xpos
        .byte <(list), $60, >(list), ((pal) << 5) | ((32 - (n)) & $1F), xpos
.endmacro

; Small-font text: character codes are ASCII minus 32.
.macro TEXT str
        .repeat .strlen(str), I
        .byte .strat(str, I) - 32
        .endrepeat
.endmacro

empty_dl:
        .byte 0, 0

subtitle_dl:
        CHARS subtitle_text, 0, 25, 30
        .byte 0, 0
subtitle_text:
        TEXT "PRESS SELECT FOR THE MENU"

help_dl:
        CHARS help_stick, 6, 5, 6
        CHARS help_move, 0, 4, 30
        CHARS help_fire1, 6, 5, 54
        CHARS help_count, 0, 5, 78
        CHARS help_fire2, 6, 5, 106
        CHARS help_colour, 0, 6, 130
        .byte 0, 0
help_stick:     TEXT "STICK"
help_move:      TEXT "MOVE"
help_fire1:     TEXT "FIRE1"
help_count:     TEXT "COUNT"
help_fire2:     TEXT "FIRE2"
help_colour:    TEXT "COLOUR"

counter_dl:
        CHARS count_text, 3, 5, COUNT_X + 1
        CHARS DIGITS, 3, 2, COUNT_X + 49
        CHARS count_text, 6, 5, COUNT_X
        CHARS DIGITS, 2, 2, COUNT_X + 48
        .byte 0, 0
count_text:
        .byte BIG_C, BIG_O, BIG_U, BIG_N, BIG_T

title_text:
        .byte BIG_Z, BIG_E, BIG_N, BIG_T, BIG_H, BIG_O, BIG_R, BIG_I, BIG_X

; Star header: graphics at page STAR_PAGE + s draw the cross on lines s+1 to
; s+3 of the zone and the dot on line s+5; x = 200 is off the line.
.macro SKY_ZONE cross_x, cross_s, dot_x, dot_s
        .byte STAR_CROSS_LO, STAR_HDR, STAR_PAGE + (cross_s), cross_x
        .byte STAR_DOT_LO, STAR_HDR, STAR_PAGE + (dot_s), dot_x
        .byte 0, 0, 0, 0        ; smiley slot: an end marker until it is used
        .byte 0, 0
.endmacro

; Slice k of the sun in place of the cross.
.macro SUN_ZONE k, dot_x, dot_s
        .byte SUN_LO + 8 * (k), SUN_HDR, STAR_PAGE, SUN_X
        .byte STAR_DOT_LO, STAR_HDR, STAR_PAGE + (dot_s), dot_x
        .byte 0, 0, 0, 0
        .byte 0, 0
.endmacro

; Initial contents of ram_image.
template:
t_pf_dl:
        SKY_ZONE  14,  1, 120,  0
        SKY_ZONE  98,  2,  40,  1
        SKY_ZONE 140,  0,  70,  2
        SKY_ZONE  30,  2, 150, -1
        SKY_ZONE 112,  1,   8,  2
        SKY_ZONE  58,  0, 132,  1
        SKY_ZONE 200,  0,  24,  0
        SKY_ZONE 200,  0, 200,  0
        SKY_ZONE 200,  0, 200,  0
        SKY_ZONE 200,  0, 200,  0
        SUN_ZONE 0, 200, 0
        SUN_ZONE 1, 200, 0
        SUN_ZONE 2, 200, 0
        SUN_ZONE 3, 200, 0
.assert * - t_pf_dl = PF_ZONES * PF_STRIDE, error, "sky list size"
t_title_dl:
        CHARS title_text, 3, TITLE_LEN, TITLE_X + 1
        .repeat TITLE_LEN, I
        CHARS title_text + I, 2, 1, TITLE_X + 8 * I
        .endrepeat
        .byte 0, 0
t_sw_dl:
        CHARS SW_TEXT + 0, 4, 6, 10
        CHARS SW_TEXT + 6, 4, 7, 38
        CHARS SW_TEXT + 13, 4, 6, 70
        CHARS SW_TEXT + 19, 4, 6, 98
        CHARS SW_TEXT + 25, 4, 6, 126
        .byte 0, 0
t_sw_text:
        TEXT "[RESET[SELECT[PAUSE[LDIFF[RDIFF"
t_digits:
        .byte BIG_LO, BIG_LO
template_end:
TEMPLATE_SIZE = template_end - template

.segment "BSS"
ram_image:  .res TEMPLATE_SIZE

; ---------------------------------------------------------------------------
.segment "VECTORS"
        .word nmi, reset, irq
