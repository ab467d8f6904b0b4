; The fixed last bank of a banked board. It reads what 0x8000 and 0x4000 show
; after reset ($1900, $1901), then writes every value 0-255 to 0x8000 and keeps
; the first byte the window then shows at $1800 + value. Then, for boards with
; RAM at 0x4000: writes $11 to 0x4000 with bit 5 clear and $22 with it set, and
; reads 0x4000 back each way ($1902-$1904); writes $33 to 0x4005 and reads 0x4105
; ($1905). $1A00 = $5A when done.
.include "zen7800.inc"

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda $8000
        sta $1900
        lda $4000
        sta $1901
        ldx #0
values: stx $8000
        lda $8000
        sta $1800,x
        inx
        bne values
        lda #$00
        sta $8000
        lda #$11
        sta $4000
        lda #$20
        sta $8000
        lda #$22
        sta $4000
        lda $4000
        sta $1902
        lda #$00
        sta $8000
        lda $4000
        sta $1903
        lda #$20
        sta $8000
        lda $4000
        sta $1904
        lda #$33
        sta $4005
        lda $4105
        sta $1905
        lda #$5A
        sta $1A00
idle:   jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
