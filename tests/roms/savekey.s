; Keeps 100 bytes in the SaveKey from $6020 on, across two page boundaries:
;   $18F0 1 when a first read found them already (a run after the one that wrote them)
;   $18F1 1 when, written now, they read back the same
;   $18F2 $5A at the end
;   $18F3 bytes not acknowledged by the EEPROM, up to the end of the read-back
;   $18F4 the same for a device address of nobody's ($A2): 1
;   $1900 the 100 bytes of the first read; $1A00 those read back
; Also writes $11 $22 $33 $44 at $60FE, where the page write wraps to $60C0.
.include "zen7800.inc"
.include "savekey.inc"

.macro POINT at
        lda #<(at)
        sta sk_ptr
        lda #>(at)
        sta sk_ptr+1
.endmacro

.macro TRANSFER routine, from, address, count
        POINT from
        lda #>(address)
        sta sk_hi
        lda #<(address)
        sta sk_lo
        lda #count
        sta sk_count
        jsr routine
.endmacro

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta sk_ddr
        sta sk_nacks
        sta CTLSWA
        sta SWCHA
        TRANSFER sk_fetch, $1900, $6020, 100
        POINT $1900
        jsr same
        sta $18F0
        beq write
        jmp finish
write:
        TRANSFER sk_write, pattern, $6020, 32
        TRANSFER sk_write, pattern + 32, $6040, 64
        TRANSFER sk_write, pattern + 96, $6080, 4
        TRANSFER sk_write, wrapped, $60FE, 4
        TRANSFER sk_fetch, $1A00, $6020, 100
        POINT $1A00
        jsr same
        sta $18F1
        lda sk_nacks
        sta $18F3
        jsr sk_start
        lda #$A2
        jsr sk_send
        jsr sk_stop
        lda sk_nacks
        sec
        sbc $18F3
        sta $18F4
finish: lda #$5A
        sta $18F2
idle:   sta WSYNC
        jmp idle

; A = 1 when the 100 bytes at (sk_ptr) are the pattern, else 0.
same:   ldy #99
:       lda (sk_ptr),y
        cmp pattern,y
        bne :+
        dey
        bpl :-
        lda #1
        rts
:       lda #0
        rts

pattern:
        .repeat 100, I
        .byte (I * 37 + 11) & $FF
        .endrepeat
wrapped:
        .byte $11, $22, $33, $44

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
