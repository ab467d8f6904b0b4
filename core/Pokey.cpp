#include "core/Pokey.h"

#include <cstdlib>
#include <cstring>

#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Memory.h"
#include "core/Poly.h"
#include "core/Region.h"
#include "core/Zenthorix.h"

namespace Pokey {

namespace {

constexpr uint8_t POKEY_POLY5[31] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                                     0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

constexpr uint32_t POLY17_SIZE = 0x1FFFF;
constexpr uint32_t POLY9_SIZE = 511;
constexpr uint32_t SAMPLE_MAX = 14554;  // 56.85 fast-clock ticks per sample, 24.8
constexpr uint32_t BASE_64K = 28;
constexpr uint32_t BASE_15K = 114;
constexpr uint32_t CLOCKS_PER_TICK = 4;  // the POKEY runs at the 6502's 1.79 MHz

// Audio control bits.
constexpr uint8_t CTL_15K = 0x01;
constexpr uint8_t CTL_JOIN_34 = 0x08;
constexpr uint8_t CTL_JOIN_12 = 0x10;
constexpr uint8_t CTL_FAST_3 = 0x20;
constexpr uint8_t CTL_FAST_1 = 0x40;
constexpr uint8_t CTL_POLY9 = 0x80;

// Channel control bits.
constexpr uint8_t AUDC_VOLUME = 0x0F;
constexpr uint8_t AUDC_VOLUME_ONLY = 0x10;
constexpr uint8_t AUDC_TONE = 0x20;
constexpr uint8_t AUDC_POLY4 = 0x40;
constexpr uint8_t AUDC_NO_GATE = 0x80;

// The timers sit on channels 1, 2 and 4.
constexpr uint8_t TIMER_CHANNEL[TIMERS] = {0, 1, 3};
constexpr uint8_t TIMER_BIT[TIMERS] = {IRQ_TIMER1, IRQ_TIMER2, IRQ_TIMER4};

// Inputs nothing drives on a cartridge: no keyboard, no serial line.
constexpr uint8_t OPEN_INPUT = 0xFF;
constexpr uint8_t SERIN_VALUE = 0x00;  // nothing ever shifted in
// The POT lines count as charged at once: every POT reads 0, ALLPOT shows all done.
constexpr uint8_t POT_VALUE = 0x00;
// IRQST's serial-output-done bit is not latched: with nothing to send it reads 0.
constexpr uint8_t IRQST_SERIAL_DONE = 0x08;

// The sound's noise, drawn afresh at every reset.
uint8_t POKEY_POLY17[POLY17_SIZE];

// RANDOM shows the last eight bits a polynomial counter shifted in, inverted.
// The counters are shift registers with XNOR feedback, so the cleared state that
// SKCTL holds them in runs like any other; these are the bits each shifts in from
// there, one period and eight more, packed with the first bit topmost.
template <uint32_t BITS, uint32_t TAP>
struct ShiftSequence {
    static constexpr uint32_t PERIOD = (1u << BITS) - 1;
    uint8_t bytes[(PERIOD + 8) / 8 + 2];
    uint32_t end_state;  // after one period: the cleared state again
};

template <uint32_t BITS, uint32_t TAP>
constexpr ShiftSequence<BITS, TAP> shift_sequence() {
    ShiftSequence<BITS, TAP> s{};
    uint32_t state = 0;
    for (uint32_t j = 0; j < s.PERIOD + 8; ++j) {
        if (j == s.PERIOD) s.end_state = state;
        const uint32_t in = 1u ^ (((state >> (BITS - 1)) ^ (state >> TAP)) & 1u);
        state = ((state << 1) | in) & s.PERIOD;
        s.bytes[j >> 3] = uint8_t(s.bytes[j >> 3] | (in << (7 - (j & 7))));
    }
    return s;
}

// x^17 + x^14 + 1 and x^9 + x^5 + 1, both of full length.
constexpr ShiftSequence<17, 13> RANDOM17 = shift_sequence<17, 13>();
constexpr ShiftSequence<9, 4> RANDOM9 = shift_sequence<9, 4>();
static_assert(RANDOM17.end_state == 0 && RANDOM9.end_state == 0, "full-length counters");

template <class S>
uint8_t last_eight_bits(const S& s, uint64_t ticks) {
    const uint32_t at = uint32_t(ticks % S::PERIOD);
    const uint32_t first = (at + S::PERIOD - 8) % S::PERIOD;
    const uint32_t word = uint32_t(s.bytes[first >> 3]) << 8 | s.bytes[(first >> 3) + 1];
    return uint8_t(word >> (8 - (first & 7)));
}

// Where a chip can sit, in the order the chips are numbered.
struct Place {
    uint8_t bit;
    uint16_t first, last;
};
constexpr Place PLACES[] = {
    {Cartridge::POKEY_AT_4000, 0x4000, 0x7FFF},  // every 16 bytes
    {Cartridge::POKEY_AT_0450, 0x0450, 0x045F},
    {Cartridge::POKEY_AT_0800, 0x0800, 0x080F},
    {Cartridge::POKEY_AT_0440, 0x0440, 0x044F},
};

uint32_t attached;    // chips placed by attach
uint8_t irq_chips;    // bit n: chip n may interrupt

// The time of the CPU's access in progress: the data cycle of an instruction is
// its last one.
uint64_t now() {
    const uint32_t c = Cpu6502::cycles;
    return Zenthorix::line_start + Zenthorix::instruction_clock + CLOCKS_PER_TICK * (c ? c - 1 : 0);
}

uint32_t channel_divisor(const Chip& ch, uint32_t c) {
    const uint32_t b = ch.base_divisor;
    const uint8_t ctl = ch.audctl;
    switch (c) {
    case 0:
        return (ctl & CTL_FAST_1) ? ch.audf[0] + 4u : b * (ch.audf[0] + 1u);
    case 1:
        if (ctl & CTL_JOIN_12) {
            const uint32_t joined = ch.audf[0] + 256u * ch.audf[1];
            return (ctl & CTL_FAST_1) ? joined + 7u : b * (joined + 1u);
        }
        return b * (ch.audf[1] + 1u);
    case 2:
        return (ctl & CTL_FAST_3) ? ch.audf[2] + 4u : b * (ch.audf[2] + 1u);
    default:
        if (ctl & CTL_JOIN_34) {
            const uint32_t joined = ch.audf[2] + 256u * ch.audf[3];
            return (ctl & CTL_FAST_3) ? joined + 7u : b * (joined + 1u);
        }
        return b * (ch.audf[3] + 1u);
    }
}

// Recomputes the channels whose bits are set in mask, lowest first.
void recompute(Chip& ch, uint32_t mask) {
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        if (!(mask & (1u << c))) continue;
        const uint32_t divisor = channel_divisor(ch, c);
        if (divisor != ch.divisor_max[c]) {
            ch.divisor_max[c] = divisor;
            if (divisor < ch.divisor_count[c]) ch.divisor_count[c] = (c == 0) ? 0 : divisor;
        }
    }
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        if (!(mask & (1u << c))) continue;
        const uint8_t volume = ch.audc[c] & AUDC_VOLUME;
        // Too fast for the sampler to hear, or no waveform at all: a steady level.
        if ((ch.audc[c] & AUDC_VOLUME_ONLY) || volume == 0 || ch.divisor_max[c] < (ch.sample_max >> 8)) {
            ch.level[c] = volume;
            ch.divisor_max[c] = POKEY_NEVER;
            ch.divisor_count[c] = POKEY_NEVER;
        }
    }
}

// The timers keep to the CPU's clock rather than the sampler's: a timer counts
// its channel's divisor from STIMER (or from reset) and reloads at each
// underflow, with the AUDF and AUDCTL of that moment.
uint64_t timer_period(const Chip& ch, uint32_t t) {
    return uint64_t(channel_divisor(ch, TIMER_CHANNEL[t])) * CLOCKS_PER_TICK;
}

// Brings the timers up to `time`; each underflow passed raises its bit if IRQEN allows.
void run_timers(Chip& ch, uint64_t time) {
    for (uint32_t t = 0; t < TIMERS; ++t) {
        if (ch.timer_due[t] > time) continue;
        const uint64_t period = timer_period(ch, t);
        ch.timer_due[t] += ((time - ch.timer_due[t]) / period + 1) * period;
        ch.irq_raised |= ch.irqen & TIMER_BIT[t];
    }
}

bool counters_run(const Chip& ch) { return (ch.skctl & SKCTL_RUN) != 0; }

// Calls of process the frame driver has owed so far, all of one size; they are
// made before anything can tell, so a whole frame usually becomes one loop.
uint32_t owed_calls;
uint32_t owed_size;

// The second chip's own samples, averaged into the buffer with the first's.
uint8_t second_buffer[POKEY_BUFFER_CAPACITY];

enum Output { ALONE, SECOND, MIXED };

// The same as `calls` calls of process(size) in a row for one chip; returns the
// position the last call leaves. A chip alone writes the buffer; the second of
// two writes its own, which the first then averages with its samples.
template <Output OUT>
int32_t generate(Chip& ch, uint32_t calls, uint32_t size) {
    if (calls == 0 || size == 0) return pokey_position;
    uint8_t* const into = OUT == SECOND ? second_buffer : buffer;

    uint32_t d_count[CHANNELS], d_max[CHANNELS];
    uint8_t out[CHANNELS], lvl[CHANNELS], ctl[CHANNELS];
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        d_count[c] = ch.divisor_count[c];
        d_max[c] = ch.divisor_max[c];
        out[c] = ch.output[c];
        lvl[c] = ch.level[c];
        ctl[c] = ch.audc[c];
    }
    uint32_t s_count = ch.sample_count;
    uint32_t adjust = ch.poly_adjust;
    uint32_t p4 = ch.poly4_index, p5 = ch.poly5_index, p17 = ch.poly17_index;
    const uint32_t poly = ch.poly_size;
    const uint32_t s_max = ch.sample_max;
    const bool noise_runs = counters_run(ch);
    const uint32_t frame = Region::pokey_samples_per_frame;

    // Each call starts where the last one's count, not its writes, left off.
    uint32_t call_start = pokey_position > 0 ? uint32_t(pokey_position) : 0;
    uint32_t position = call_start;
    uint32_t left = size;
    uint8_t sum = uint8_t(4 * (lvl[0] + lvl[1] + lvl[2] + lvl[3]) + 8);
    for (;;) {
        // Ties go to the highest channel; the sampler only when strictly first.
        uint32_t event = 3;
        uint32_t next = d_count[3];
        for (uint32_t c = 3; c-- > 0;) {
            if (d_count[c] < next) {
                next = d_count[c];
                event = c;
            }
        }

        // Samples taken before that event leave the channels' order as it is, so
        // their ticks are counted here and taken off the channels once.
        uint32_t passed = 0;
        bool done = false;
        while ((s_count >> 8) < next - passed) {
            const uint32_t ticks = s_count >> 8;
            passed += ticks;
            s_count -= ticks << 8;
            // Past the capacity we wrap rather than run off the buffer.
            if (position >= POKEY_BUFFER_CAPACITY) position = 0;
            // Two chips' samples are 8 plus four times a level sum each, so their
            // average is 8 plus twice the sum of both chips' levels, exactly.
            if (OUT == MIXED) into[position] = uint8_t((sum + second_buffer[position]) >> 1);
            else into[position] = sum;
            ++position;
            s_count += s_max;
            if (--left == 0) {
                const uint64_t advanced = uint64_t(call_start) + size;
                call_start = advanced >= frame ? 0 : uint32_t(advanced);
                position = call_start;
                left = size;
                if (--calls == 0) {
                    done = true;
                    break;
                }
            }
        }
        if (done) {
            for (uint32_t c = 0; c < CHANNELS; ++c) d_count[c] -= passed;
            adjust += passed;
            break;
        }

        // The channel's event: everything moves on to it.
        const uint32_t ticks = next - passed;
        s_count -= ticks << 8;
        for (uint32_t c = 0; c < CHANNELS; ++c) d_count[c] -= next;
        adjust += next;

        // Noise runs every tick; it is caught up only when a channel looks at it.
        // While SKCTL holds the counters in reset they stay where reset put them.
        if (noise_runs) {
            p17 = (p17 + adjust) % poly;
            p5 = (p5 + adjust) % 31;
            p4 = (p4 + adjust) % 15;
        }
        adjust = 0;

        const uint32_t c = event;
        d_count[c] += d_max[c];
        const uint8_t control = ctl[c];
        if ((control & AUDC_NO_GATE) || POKEY_POLY5[p5]) {
            if (control & AUDC_TONE) out[c] ^= 1;
            else if (control & AUDC_POLY4) out[c] = Poly::POLY4[p4];
            else out[c] = POKEY_POLY17[p17];
        }
        lvl[c] = out[c] ? (control & AUDC_VOLUME) : 0;
        sum = uint8_t(4 * (lvl[0] + lvl[1] + lvl[2] + lvl[3]) + 8);
    }

    for (uint32_t c = 0; c < CHANNELS; ++c) {
        ch.divisor_count[c] = d_count[c];
        ch.output[c] = out[c];
        ch.level[c] = lvl[c];
    }
    ch.sample_count = s_count;
    ch.poly_adjust = adjust;
    ch.poly4_index = p4;
    ch.poly5_index = p5;
    ch.poly17_index = p17;
    return int32_t(call_start);
}

void generate_all(uint32_t calls, uint32_t size) {
    if (attached == 2) {
        generate<SECOND>(chips[1], calls, size);
        pokey_position = generate<MIXED>(chips[0], calls, size);
    } else {
        pokey_position = generate<ALONE>(chips[0], calls, size);
    }
}

void reset_chip(Chip& ch, uint64_t time) {
    ch = Chip{};
    ch.sample_max = SAMPLE_MAX;
    ch.poly_size = POLY17_SIZE;
    ch.base_divisor = BASE_64K;
    for (uint32_t c = 0; c < CHANNELS; ++c) ch.divisor_max[c] = POKEY_NEVER;
    // The counters run from power-on, as if SKCTL had been set to 3: programs
    // that never write it still sound.
    ch.skctl = SKCTL_RUN;
    ch.poly_start = time;
    for (uint32_t t = 0; t < TIMERS; ++t) ch.timer_due[t] = time + timer_period(ch, t);
}

}  // namespace

Chip chips[CHIPS];
uint8_t buffer[POKEY_BUFFER_CAPACITY];
int32_t pokey_position;
bool irq_possible;

void attach(uint8_t where, uint8_t may_interrupt) {
    attached = 0;
    irq_chips = 0;
    for (const Place& place : PLACES) {
        if (!(where & place.bit) || attached == CHIPS) continue;
        // Reads there reach the chip; writes reach Cartridge::write (0x4000 up
        // already does), which hands them on.
        for (uint32_t page = place.first >> 8; page <= uint32_t(place.last >> 8); ++page)
            Memory::read_hook[page] = 1;
        if (place.first < 0x4000)
            Memory::mark_read_only(place.first, place.last);
        if (may_interrupt & place.bit) irq_chips = uint8_t(irq_chips | (1u << attached));
        ++attached;
    }
    irq_possible = irq_chips != 0;
}

uint32_t chip_count() { return attached; }

int chip_at(uint16_t address) {
    const uint8_t where = Cartridge::pokey;
    int chip = 0;
    for (const Place& place : PLACES) {
        if (!(where & place.bit)) continue;
        if (chip == int(CHIPS)) return -1;
        if (address >= place.first && address <= place.last) return chip;
        ++chip;
    }
    return -1;
}

uint8_t bus_read(uint16_t address) {
    const int chip = chip_at(address);
    if (chip < 0) return Memory::ram_array[address];
    return read(uint32_t(chip), uint8_t(address & 0x0F));
}

void bus_write(uint16_t address, uint8_t value) {
    const int chip = chip_at(address);
    if (chip >= 0) write(uint32_t(chip), uint8_t(address & 0x0F), value);
}

uint8_t read(uint32_t chip, uint8_t reg) {
    Chip& ch = chips[chip];
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
    case ALLPOT:
        return POT_VALUE;
    case RANDOM: {
        if (!counters_run(ch)) return 0xFF;
        const uint64_t time = now();
        const uint64_t ticks = time > ch.poly_start ? (time - ch.poly_start) / CLOCKS_PER_TICK : 0;
        const uint8_t bits = (ch.audctl & CTL_POLY9) ? last_eight_bits(RANDOM9, ticks)
                                                     : last_eight_bits(RANDOM17, ticks);
        return uint8_t(~bits);
    }
    case IRQST:
        run_timers(ch, now());
        return uint8_t(~(ch.irq_raised | IRQST_SERIAL_DONE));
    case SERIN:
        return SERIN_VALUE;
    default:  // KBCODE, SKSTAT and the two unused offsets
        return OPEN_INPUT;
    }
}

void write(uint32_t chip, uint8_t reg, uint8_t value) {
    Chip& ch = chips[chip];
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case AUDCTL:
        flush();  // the samples owed so far still belong to the old settings
        run_timers(ch, now());  // and so do the underflows up to now
        switch (reg) {
        case 0: ch.audf[0] = value; recompute(ch, (ch.audctl & CTL_JOIN_12) ? 0x3 : 0x1); break;
        case 1: ch.audc[0] = value; recompute(ch, 0x1); break;
        case 2: ch.audf[1] = value; recompute(ch, 0x2); break;
        case 3: ch.audc[1] = value; recompute(ch, 0x2); break;
        case 4: ch.audf[2] = value; recompute(ch, (ch.audctl & CTL_JOIN_34) ? 0xC : 0x4); break;
        case 5: ch.audc[2] = value; recompute(ch, 0x4); break;
        case 6: ch.audf[3] = value; recompute(ch, 0x8); break;
        case 7: ch.audc[3] = value; recompute(ch, 0x8); break;
        default:
            ch.audctl = value;
            ch.poly_size = (value & CTL_POLY9) ? POLY9_SIZE : POLY17_SIZE;
            ch.base_divisor = (value & CTL_15K) ? BASE_15K : BASE_64K;
            recompute(ch, 0xF);
            break;
        }
        break;
    case STIMER: {
        // Every divider starts a full count again: the timers and the channels.
        flush();
        const uint64_t time = now();
        run_timers(ch, time);
        for (uint32_t t = 0; t < TIMERS; ++t) ch.timer_due[t] = time + timer_period(ch, t);
        for (uint32_t c = 0; c < CHANNELS; ++c)
            if (ch.divisor_max[c] != POKEY_NEVER) ch.divisor_count[c] = ch.divisor_max[c];
        break;
    }
    case IRQEN:
        run_timers(ch, now());
        ch.irqen = value;
        ch.irq_raised &= value;  // a cleared bit takes its interrupt back
        break;
    case SKCTL: {
        flush();
        const bool ran = counters_run(ch);
        ch.skctl = value;
        if (!counters_run(ch)) {
            ch.poly4_index = ch.poly5_index = ch.poly17_index = 0;
            ch.poly_adjust = 0;
        } else if (!ran) {
            ch.poly_start = now();
        }
        break;
    }
    default:  // SKRES, POTGO, SEROUT: no keyboard, pots or serial line to act on
        break;
    }
}

void set_register(uint16_t address, uint8_t value) {
    if (address >= 0x4000 && address <= 0x4008) write(0, uint8_t(address - 0x4000), value);
}

void process(uint32_t count) {
    flush();
    generate_all(1, count);
}

void queue(uint32_t count) {
    if (owed_calls && count != owed_size) flush();
    owed_size = count;
    ++owed_calls;
}

void flush() {
    const uint32_t calls = owed_calls;
    owed_calls = 0;
    generate_all(calls, owed_size);
}

void reset() {
    flush();  // the buffer and its position outlive a reset
    const uint64_t time = now();
    for (Chip& ch : chips) reset_chip(ch, time);
    // The generator is never seeded, so the noise follows the library's default sequence.
    for (uint32_t i = 0; i < POLY17_SIZE; ++i) POKEY_POLY17[i] = uint8_t(std::rand() & 1);
}

void clear() {
    flush();
    std::memset(buffer, 0, sizeof(buffer));
    std::memset(second_buffer, 0, sizeof(second_buffer));
}

bool irq_line(uint64_t time) {
    bool up = false;
    for (uint32_t c = 0; c < attached; ++c) {
        if (!(irq_chips & (1u << c))) continue;
        run_timers(chips[c], time);
        up = up || chips[c].irq_raised != 0;
    }
    return up;
}

}  // namespace Pokey
