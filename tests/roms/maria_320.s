; Every graphics byte in every palette, in both write modes, in one-line zones
; from line 26 on; CTRL's read mode is the mode byte (the last ROM byte before
; the vectors, inverted). Each colour register holds its own colour value.
;   line 26:        palette p's colours 1, 2, 3 at position 12p (0x55, 0xAA, 0xFF)
;   lines 27-58:    write mode 1, palette p, bytes 64q-64q+63 on line 27 + 4p + q
;   lines 59-90:    the same over a layer of colour 3 of palette 0 (positions 0-127)
;   lines 91-154:   write mode 0, palette p, bytes 32e-32e+31 on line 91 + 8p + e
;   lines 155-218:  the same over that layer
.include "zen7800.inc"

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

GFX   = $E000                   ; byte n at GFX + n
LAYER = $E100                   ; 32 bytes of 0xFF
CAL   = $E120                   ; 0x55, 0xAA, 0xFF

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        ldx #31
@reg:   lda colours,x
        sta BACKGRND,x
        dex
        bpl @reg
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
        lda $FFF9
        eor #$FF
        and #3
        ora #$40
        sta CTRL
idle:   jmp idle

nmi:    rti

.segment "RODATA"
; BACKGRND 0x00; palette p colour c distinct hues and lumas; the unused slots
; (WSYNC, MSTAT, DPPH, DPPL, CHARBASE, OFFSET, CTRL) are skipped when written
; as they sit among the registers: the values there do not matter to MARIA
; except CTRL, which is written after.
colours:
.repeat 32, i
  .if (i & 3) = 0
        .byte 0
  .else
        .byte ((((i >> 2) * 3 + (i & 3) - 1) .mod 12 + 1) << 4) | (((((i >> 2) * 3 + (i & 3) - 1) / 12) * 6) + 4)
  .endif
.endrepeat

dll:    zone $08, empty         ; lines 16-25 with the first zone's extra line
        zone $00, cal_dl
.repeat 32, i
        zone $00, .ident(.sprintf("b%d", i))
.endrepeat
.repeat 32, i
        zone $00, .ident(.sprintf("bl%d", i))
.endrepeat
.repeat 64, i
        zone $00, .ident(.sprintf("d%d", i))
.endrepeat
.repeat 64, i
        zone $00, .ident(.sprintf("dl%d", i))
.endrepeat
.repeat 8
        zone $0F, empty
.endrepeat

empty:  .byte 0, 0
cal_dl:
.repeat 8, p
        .byte <CAL, $40, >CAL, (p << 5) | 29, 12 * p
.endrepeat
        .byte 0, 0

.macro LAYER_HEADER
        .byte <LAYER, $40, >LAYER, 0, 0
.endmacro

; Write mode 1: 32 bytes (64 positions) per header, two per line.
.repeat 32, i
.ident(.sprintf("b%d", i)):
        .byte <(GFX + 64 * (i .mod 4)), $C0, >GFX, (i / 4) << 5, 0
        .byte <(GFX + 64 * (i .mod 4) + 32), $C0, >GFX, (i / 4) << 5, 64
        .byte 0, 0
.ident(.sprintf("bl%d", i)):
        LAYER_HEADER
        .byte <(GFX + 64 * (i .mod 4)), $C0, >GFX, (i / 4) << 5, 0
        .byte <(GFX + 64 * (i .mod 4) + 32), $C0, >GFX, (i / 4) << 5, 64
        .byte 0, 0
.endrepeat
; Write mode 0: 32 bytes (128 positions) per line.
.repeat 64, i
.ident(.sprintf("d%d", i)):
        .byte <(GFX + 32 * (i .mod 8)), $40, >GFX, (i / 8) << 5, 0
        .byte 0, 0
.ident(.sprintf("dl%d", i)):
        LAYER_HEADER
        .byte <(GFX + 32 * (i .mod 8)), $40, >GFX, (i / 8) << 5, 0
        .byte 0, 0
.endrepeat

.segment "GFX"
.repeat 256, n
        .byte n
.endrepeat
.res 32, $FF
        .byte $55, $AA, $FF

.segment "VECTORS"
        .word nmi, reset, nmi
