; Keeps a score table in the High Score Cartridge's RAM, as a game would:
;   $1880 1 when the cartridge's two identification bytes are there
;   $1881 1 table written fresh, 2 table found from an earlier run, 3 no cartridge
;   $1882 $3900 after a write to it (the ROM page keeps its byte)
;   $1883 the runs counted in the table
;   $1890 the 16 scores found, on a run that found the table
; The table: "ZEN" at $1000, the run count at $1003, 16 scores from $1004.
.include "zen7800.inc"

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta $1880
        lda $3900
        cmp #$C6
        bne none
        lda $3904
        cmp #$FE
        bne none
        inc $1880
        lda #0
        sta $3900
        lda $3900
        sta $1882
        ldx #2
check:  lda $1000,x
        cmp sig,x
        bne fresh
        dex
        bpl check
        inc $1003
        ldx #15
copy:   lda $1004,x
        sta $1890,x
        dex
        bpl copy
        lda #2
        bne done
fresh:  ldx #2
mark:   lda sig,x
        sta $1000,x
        dex
        bpl mark
        lda #1
        sta $1003
        ldx #15
fill:   lda scores,x
        sta $1004,x
        dex
        bpl fill
        lda #1
done:   sta $1881
        lda $1003
        sta $1883
idle:   sta WSYNC
        jmp idle
none:   lda #3
        sta $1881
        bne idle

sig:    .byte "ZEN"
scores: .byte $12, $34, $56, $78, $9A, $BC, $DE, $F0, $0F, $1E, $2D, $3C, $4B, $5A, $69, $78

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
