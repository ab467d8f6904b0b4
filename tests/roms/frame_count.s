; Counts loop iterations in $41/$42 so a test can see how many CPU cycles a
; frame gave the program. The test writes the mode to $40 after reset:
;   bit 0: MARIA DMA on, every zone an empty display list
;   bit 1: write WSYNC once per iteration
.include "zen7800.inc"

mode    = $40
count   = $41

.segment "CODE"
reset:  sei
        cld
        lda mode
        and #1
        beq nodma
        lda #>dll
        sta DPPH
        lda #<dll
        sta DPPL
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
:       sta WSYNC
        jmp wsync_loop

nmi:    rti

.segment "RODATA"
empty_dl:
        .byte 0, 0
dll:
.repeat 20
        .byte $0F, >empty_dl, <empty_dl
.endrepeat

.segment "VECTORS"
        .word nmi, reset, nmi
