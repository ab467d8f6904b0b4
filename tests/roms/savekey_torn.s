; Starts a page write at $6020 and stops it in the middle of its sixth byte (five
; whole bytes of $00, three bits of the sixth), then reads the 8 bytes at $6020 into
; $1900 and puts $5A in $18F2.
.include "zen7800.inc"
.include "savekey.inc"

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        lda #0
        sta sk_ddr
        sta CTLSWA
        sta SWCHA
        lda #$60
        sta sk_hi
        lda #$20
        sta sk_lo
        jsr sk_address
        ldy #5
:       lda #0
        jsr sk_send
        dey
        bne :-
        ldy #3
:       clc
        jsr sk_bit
        dey
        bne :-
        jsr sk_stop
        lda #<$1900
        sta sk_ptr
        lda #>$1900
        sta sk_ptr+1
        lda #8
        sta sk_count
        jsr sk_fetch
        lda #$5A
        sta $18F2
idle:   sta WSYNC
        jmp idle

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, nmi
