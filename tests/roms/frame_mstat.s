; Samples MSTAT once per scanline into $1800 onward (524 samples: the first
; two frames), then idles.
.include "zen7800.inc"

ptr     = $80

.segment "CODE"
reset:  lda #<$1800
        sta ptr
        lda #>$1800
        sta ptr+1
        ldy #0
sample: lda MSTAT
        sta (ptr),y
        inc ptr
        bne :+
        inc ptr+1
:       lda ptr+1
        cmp #>($1800 + 524)
        bne next
        lda ptr
        cmp #<($1800 + 524)
        beq idle
next:   sta WSYNC
        jmp sample
idle:   sta WSYNC
        jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
