#pragma once
// POKEY: four sound channels, event driven, into PokeySampleBuffer; its timers,
// their interrupts and its read registers. A cartridge carries one chip or two.
#include <cstdint>

namespace Pokey {

constexpr uint32_t POKEY_BUFFER_CAPACITY = 624;
constexpr uint32_t POKEY_NEVER = 0x7FFFFFFF;
constexpr uint32_t CHIPS = 2;
constexpr uint32_t CHANNELS = 4;
constexpr uint32_t TIMERS = 3;  // on channels 1, 2 and 4

// Registers by their offset in the chip's 16 bytes: written...
constexpr uint8_t AUDCTL = 0x08, STIMER = 0x09, SKRES = 0x0A, POTGO = 0x0B, SEROUT = 0x0D,
                  IRQEN = 0x0E, SKCTL = 0x0F;
// ...and read.
constexpr uint8_t ALLPOT = 0x08, KBCODE = 0x09, RANDOM = 0x0A, SERIN = 0x0D, IRQST = 0x0E,
                  SKSTAT = 0x0F;

// IRQEN and IRQST bits of the timers (IRQST shows a raised one as 0).
constexpr uint8_t IRQ_TIMER1 = 0x01, IRQ_TIMER2 = 0x02, IRQ_TIMER4 = 0x04;
// SKCTL: both bits clear hold the polynomial counters in reset.
constexpr uint8_t SKCTL_RUN = 0x03;

// One chip's state. A save state keeps chips[0] to chips[chip_count() - 1]
// field by field, and Zenthorix::line_start with them: the times here are in the
// frame driver's clocks (four to a POKEY tick) on its scale. The noise table is
// drawn afresh at every reset and is not kept.
struct Chip {
    uint8_t audf[CHANNELS];
    uint8_t audc[CHANNELS];
    uint32_t divisor_max[CHANNELS];
    uint32_t divisor_count[CHANNELS];
    uint8_t output[CHANNELS];
    uint8_t level[CHANNELS];
    uint8_t audctl;
    uint32_t base_divisor;
    uint32_t poly_size;
    uint32_t poly4_index;
    uint32_t poly5_index;
    uint32_t poly17_index;
    uint32_t poly_adjust;
    uint32_t sample_max;
    uint32_t sample_count;

    uint8_t skctl;
    uint8_t irqen;
    uint8_t irq_raised;            // IRQ_TIMER bits raised and not yet taken back by IRQEN
    uint64_t timer_due[TIMERS];    // the next underflow of timers 1, 2, 4
    uint64_t poly_start;           // when SKCTL last let the polynomial counters run
};

extern Chip chips[CHIPS];

extern uint8_t buffer[POKEY_BUFFER_CAPACITY];  // PokeySampleBuffer, samples 8-248
extern int32_t pokey_position;

// Where the chips sit, from the cartridge's POKEY bits: the first placed in the
// order 0x4000, 0x0450, 0x0800, 0x0440 is chip 0, the next chip 1. Makes their
// addresses reach them and says which may interrupt. Called after Memory::reset.
void attach(uint8_t where, uint8_t may_interrupt);
uint32_t chip_count();
// The chip answering at address under the cartridge's bits, or -1.
int chip_at(uint16_t address);

// CPU accesses at a chip's addresses, at the time the frame driver gives.
uint8_t bus_read(uint16_t address);
void bus_write(uint16_t address, uint8_t value);
uint8_t read(uint32_t chip, uint8_t reg);
void write(uint32_t chip, uint8_t reg, uint8_t value);

// Chip 0's sound registers at 0x4000-0x4008; other addresses are ignored.
void set_register(uint16_t address, uint8_t value);
void process(uint32_t count);
// What the frame driver uses instead of process: queue owes one more call of
// process(count), made at the next register write, process, reset, clear or flush
// (the end of the frame), with the same result as making it at once.
void queue(uint32_t count);
void flush();
void reset();
void clear();

// The 6502's IRQ line as the interrupting chips drive it at `time` (the frame
// driver's clock): up while one of them holds a raised timer bit.
extern bool irq_possible;  // some attached chip may interrupt
bool irq_line(uint64_t time);

}  // namespace Pokey
