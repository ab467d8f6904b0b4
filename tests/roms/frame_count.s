; Counts loop passes in $41/$42 so a test can see how many CPU cycles a frame
; gave the program. The mode is the last ROM byte before the vectors, inverted
; ($FF, the fill, is mode 0), so the same image runs here and on other emulators:
;   bit 0: MARIA DMA on, every zone an empty display list
;   bit 1: write WSYNC once per pass
;   bit 2: with bit 0, every line two 20-character indirect objects
;   bit 3: with bit 1, 40 more cycles of work per pass
;   bit 4: with bit 0, every line 45 direct 4-byte objects (more than a line holds)
.include "zen7800.inc"

mode    = $40
count   = $41
MODE_BYTE = $FFF9

.macro zone flags, list
        .byte flags, >list, <list
.endmacro

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda MODE_BYTE
        eor #$FF
        sta mode
        lda #0
        sta count
        sta count+1
        lda #$E0
        sta CHARBASE
        lda mode
        and #1
        beq nodma
        lda mode
        and #4
        bne heavy
        lda mode
        and #16
        bne full
        lda #>dll
        sta DPPH
        lda #<dll
        jmp dpp
heavy:  lda #>dll_heavy
        sta DPPH
        lda #<dll_heavy
        jmp dpp
full:   lda #>dll_full
        sta DPPH
        lda #<dll_full
dpp:    sta DPPL
        lda #$40
        sta CTRL
nodma:  lda mode
        and #2
        bne wsync_loop

count_loop:
        inc count
        bne count_loop
        inc count+1
        jmp count_loop

wsync_loop:
        inc count
        bne :+
        inc count+1
:       lda mode
        and #8
        beq :+
        ldx #7                  ; 2 + 7 x 5 - 1 + 2: 38 cycles
@delay: dex
        bne @delay
        nop
:       sta WSYNC
        jmp wsync_loop

nmi:    rti

.segment "RODATA"
empty_dl:
        .byte 0, 0
dll:
.repeat 20
        zone $0F, empty_dl
.endrepeat
; Extended headers, indirect, one-byte characters: 10 + 20 x 6 clocks each.
heavy_dl:
        .byte <codes, $60, >codes, $0C, 0
        .byte <codes, $60, >codes, $0C, 80
        .byte 0, 0
dll_heavy:
.repeat 20
        zone $0F, heavy_dl
.endrepeat
; 8 + 4 x 3 clocks each: after 20 of them 416 clocks, and the 21st reaches
; the 426 a line has after its first byte.
full_dl:
.repeat 45, i
        .byte <gfx, $1C, >gfx, (i * 16) & $FF
.endrepeat
        .byte 0, 0
dll_full:
.repeat 20
        zone $0F, full_dl
.endrepeat
codes:
.res 20, 0
gfx:
        .byte $55, $55, $55, $55

.segment "VECTORS"
        .word nmi, reset, nmi
