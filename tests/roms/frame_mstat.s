; Finds the start of the vertical blank, then samples MSTAT once per line, right
; after a WSYNC, into $1800 onward (330 samples: a PAL frame and more), then idles.
.include "zen7800.inc"

ptr     = $80
SAMPLES = 330

.segment "CODE"
reset:  lda #<$1800
        sta ptr
        lda #>$1800
        sta ptr+1
        ldy #0
in_vb:  bit MSTAT               ; into a vertical blank, out of it, into the next
        bpl in_vb
out_vb: bit MSTAT
        bmi out_vb
next_vb:
        bit MSTAT
        bpl next_vb
sample: sta WSYNC
        lda MSTAT
        sta (ptr),y
        inc ptr
        bne :+
        inc ptr+1
:       lda ptr+1
        cmp #>($1800 + SAMPLES)
        bne sample
        lda ptr
        cmp #<($1800 + SAMPLES)
        bne sample
idle:   sta WSYNC
        jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
