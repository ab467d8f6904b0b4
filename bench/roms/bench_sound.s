; Sound-heavy: all four POKEY channels and both TIA channels play, and every
; frame changes their pitches, waveforms and volumes; AUDCTL moves through
; its clock, joined-channel and noise modes every 64 frames. MARIA is off.
.include "zen7800.inc"

.segment "ZEROPAGE"
frame:      .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta CTRL

main:   bit MSTAT               ; once per vertical blank
        bpl main
        inc frame
        lda frame

        ; TIA: waveform every 16 frames, pitch and volume every frame.
        lsr a
        lsr a
        lsr a
        lsr a
        and #7
        tax
        lda tia_wave,x
        sta AUDC0
        lda tia_wave+8,x
        sta AUDC1
        lda frame
        and #31
        sta AUDF0
        eor #31
        sta AUDF1
        lda frame
        and #7
        ora #8
        sta AUDV0
        eor #7
        sta AUDV1

        ; POKEY: a mode every 64 frames, pitches every frame.
        lda frame
        and #63
        bne @pitch
        lda frame
        rol a
        rol a
        rol a
        and #3
        tax
        lda pokey_mode,x
        sta POKEY_AUDCTL
@pitch: lda frame
        and #15
        tax
        lda pokey_pitch,x
        sta POKEY_AUDF1
        lda pokey_pitch+1,x
        sta POKEY_AUDF2
        lda pokey_pitch+2,x
        sta POKEY_AUDF3
        lda pokey_pitch+3,x
        sta POKEY_AUDF4
        lda frame
        lsr a
        lsr a
        and #7
        tax
        lda pokey_wave,x
        sta POKEY_AUDC1
        lda pokey_wave+1,x
        sta POKEY_AUDC2
        lda pokey_wave+2,x
        sta POKEY_AUDC3
        lda pokey_wave+3,x
        sta POKEY_AUDC4

@wait:  bit MSTAT
        bmi @wait
        jmp main

nmi:
irq:    rti

.segment "RODATA"
tia_wave:
        .byte 4, 1, 8, 12, 6, 15, 3, 9
        .byte 12, 4, 9, 5, 1, 7, 8, 14
; Plain, 15 kHz base, channel 1 at the fast clock with 1+2 joined, 9-bit noise.
pokey_mode:
        .byte $00, $01, $50, $80
pokey_pitch:
        .byte 3, 7, 12, 20, 5, 30, 9, 2, 16, 40, 4, 11, 25, 6, 18, 60
        .byte 3, 7, 12
; Pure tones, gated tones, 4-bit and 17-bit noise, volumes 6-15.
pokey_wave:
        .byte $AF, $2C, $4A, $8E, $A8, $0F, $C9, $AB
        .byte $AF, $2C, $4A

.segment "VECTORS"
        .word nmi, reset, irq
