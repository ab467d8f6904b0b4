; Decimal ADC and SBC for every accumulator, operand and carry, valid digits
; or not, and decimal ARR for every operand and carry, as the reference
; emulator's chip computes them. For each first operand (a row) a two-byte
; running sum (s1 += byte, s2 += s1) of the resulting A and P (as PHP pushes
; it) over the second operand 0-255 and carry 0-1 in turn:
;   ADC rows at $1800 (two bytes a row), SBC rows at $1A00;
;   ARR #$FF over A 0-255: sums for (D, C) = (0, 0), (0, 1), (1, 0), (1, 1) at $1C00.
; DONE ($1FFF) holds $AA at the end; the CPU then stops on a JAM.
.include "zen7800.inc"

ADC_ROWS = $1800
SBC_ROWS = $1A00
ARR_SUMS = $1C00
DONE     = $1FFF

.segment "ZEROPAGE"
n1:     .res 1
n2:     .res 1
carry:  .res 1
s1:     .res 1
s2:     .res 1
ptr:    .res 2
op:     .res 1                  ; bit 7 set: SBC
dmode:  .res 1

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        CLEAR_RESULTS
        lda #<ADC_ROWS
        sta ptr
        lda #>ADC_ROWS
        sta ptr + 1
        lda #$00
        sta op
        jsr sweep
        lda #$80
        sta op
        jsr sweep               ; ptr has reached SBC_ROWS

        ; ARR #$FF: the AND leaves A, so A runs over every value
        lda #0
        sta dmode
@dec:   lda #0
        sta carry
@carry: lda #0
        sta s1
        sta s2
        sta n1
@arr:   lda carry
        lsr a
        lda dmode
        beq @bin
        lda n1
        sed
        .byte $6B, $FF          ; ARR #$FF
        jmp @done
@bin:   lda n1
        .byte $6B, $FF
@done:  php
        cld
        jsr add
        pla
        jsr add
        inc n1
        bne @arr
        lda dmode                 ; sums at ARR_SUMS + 4 * D + 2 * C
        asl a
        ora carry
        asl a
        tax
        lda s1
        sta ARR_SUMS,x
        lda s2
        sta ARR_SUMS + 1,x
        inc carry
        lda carry
        cmp #2
        bne @carry
        inc dmode
        lda dmode
        cmp #2
        bne @dec

        lda #$AA
        sta DONE
        .byte $02               ; JAM

; One operation over every n1, n2 and carry, with the row sums written at ptr.
sweep:  lda #0
        sta n1
@row:   lda #0
        sta s1
        sta s2
        sta n2
@col:   lda #0
        sta carry
@carry: lda carry
        lsr a                   ; C = carry
        lda n1
        sed
        bit op                  ; leaves C alone
        bmi @sbc
        adc n2
        jmp @after
@sbc:   sbc n2
@after: php
        cld
        jsr add
        pla
        jsr add
        inc carry
        lda carry
        cmp #2
        bne @carry
        inc n2
        bne @col
        ldy #0
        lda s1
        sta (ptr),y
        iny
        lda s2
        sta (ptr),y
        clc
        lda ptr
        adc #2
        sta ptr
        bcc :+
        inc ptr + 1
:       inc n1
        bne @row
        rts

; s1 += A, s2 += s1 (binary mode).
add:    clc
        adc s1
        sta s1
        clc
        adc s2
        sta s2
        rts

nmi:
irq:    rti

.segment "VECTORS"
        .word nmi, reset, irq
