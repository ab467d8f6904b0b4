; The status byte on the stack and JMP's page wrap, as the reference emulator's
; chip shows them. Every result goes in order to LOG ($1800 on); DONE ($1FFF)
; holds $AA at the end, and the CPU then stops on a JAM.
;   1. PLP of each test byte, then PHP: what P keeps and what a push adds;
;   2. BRK from each test byte: the copy it pushes, its return address, the P
;      the handler sees, and P after the RTI;
;   3. RTI of a hand-made frame with each test byte: P afterwards, through PHP;
;   4. JMP ($24FF) (high byte from $2400, not $2500) and JMP ($2480);
;   5. JSR: the return address it pushes.
.include "zen7800.inc"

LOG  = $1800
DONE = $1FFF
STUB_WRAP  = $2310              ; JMP ($24FF) lands here: high byte from $2400
STUB_CARRY = $2510              ; and here if it carried into $2500

.segment "ZEROPAGE"
idx:    .res 1
save_x: .res 1
k:      .res 1

.segment "RODATA"
tests:  .byte $00, $FF, $10, $20, $30, $CF, $C3, $3C, $08, $04
TEST_COUNT = * - tests

stubs:  lda #$11
        jmp after_ind
        lda #$22
        jmp after_ind

.segment "CODE"
reset:  sei
        cld
        ldx #$FF
        txs
        CLEAR_RESULTS
        lda #0
        sta idx

        ldx #0                  ; 1. PLP then PHP
@plp:   lda tests,x
        pha
        plp
        php
        pla
        jsr put
        inx
        cpx #TEST_COUNT
        bne @plp

        lda #0                  ; 2. BRK
        sta k
@brk:   ldx k
        lda tests,x
        ora #$04                ; I stays set, so that nothing else interrupts
        pha
        plp
        brk
        .byte $EA               ; passed over: BRK returns past it
        php
        pla
        jsr put                 ; P after RTI
        inc k
        lda k
        cmp #TEST_COUNT
        bne @brk

        ldx #0                  ; 3. RTI of a hand-made frame
@rti:   lda #>@back
        pha
        lda #<@back
        pha
        lda tests,x
        ora #$04
        pha
        rti
@back:  php
        pla
        jsr put
        inx
        cpx #TEST_COUNT
        bne @rti

        ldx #4                  ; 4. JMP indirect, two stubs in RAM
@copy:  lda stubs,x
        sta STUB_WRAP,x
        lda stubs + 5,x
        sta STUB_CARRY,x
        dex
        bpl @copy
        lda #<STUB_WRAP
        sta $24FF
        lda #>STUB_WRAP
        sta $2400
        lda #>STUB_CARRY
        sta $2500
        lda #0
        sta k
        .byte $6C, $FF, $24     ; JMP ($24FF), spelled out: the assembler warns of it
after_ind:
        jsr put                 ; $11 when the high byte came from $2400
        lda k
        bne @jsr
        inc k
        lda #<STUB_CARRY
        sta $2480
        lda #>STUB_CARRY
        sta $2481
        jmp ($2480)             ; a pointer inside the page: $22

@jsr:   jsr sub                 ; 5. JSR's return address
ret:    lda #$AA
        sta DONE
        .byte $02               ; JAM

sub:    tsx
        lda $0101,x
        jsr put
        lda $0102,x
        jsr put
        lda #<(ret - 1)
        jsr put
        lda #>(ret - 1)
        jsr put
        rts

; A to LOG, in order.
put:    stx save_x
        ldx idx
        sta LOG,x
        inc idx
        ldx save_x
        rts

; BRK: the pushed copy, the return address, and P inside the handler.
irq:    php
        tsx
        lda $0102,x             ; the copy BRK pushed
        jsr put
        lda $0103,x             ; return address, low then high
        jsr put
        lda $0104,x
        jsr put
        pla
        jsr put
        rti

nmi:    rti

.segment "VECTORS"
        .word nmi, reset, irq
