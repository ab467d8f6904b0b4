#include "core/Pokey.h"

#include <cstdlib>
#include <cstring>

#include "core/Region.h"

namespace Pokey {

namespace {

constexpr uint8_t POKEY_POLY4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};

constexpr uint8_t POKEY_POLY5[31] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                                     0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

constexpr uint32_t POLY17_SIZE = 0x1FFFF;
constexpr uint32_t POLY9_SIZE = 511;
constexpr uint32_t SAMPLE_MAX = 14554;  // 56.85 fast-clock ticks per sample, 24.8
constexpr uint32_t BASE_64K = 28;
constexpr uint32_t BASE_15K = 114;
constexpr uint32_t CHANNELS = 4;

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

uint8_t POKEY_POLY17[POLY17_SIZE];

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

uint32_t channel_divisor(uint32_t c) {
    const uint32_t b = base_divisor;
    switch (c) {
    case 0:
        return (audctl & CTL_FAST_1) ? audf[0] + 4u : b * (audf[0] + 1u);
    case 1:
        if (audctl & CTL_JOIN_12) {
            const uint32_t joined = audf[0] + 256u * audf[1];
            return (audctl & CTL_FAST_1) ? joined + 7u : b * (joined + 1u);
        }
        return b * (audf[1] + 1u);
    case 2:
        return (audctl & CTL_FAST_3) ? audf[2] + 4u : b * (audf[2] + 1u);
    default:
        if (audctl & CTL_JOIN_34) {
            const uint32_t joined = audf[2] + 256u * audf[3];
            return (audctl & CTL_FAST_3) ? joined + 7u : b * (joined + 1u);
        }
        return b * (audf[3] + 1u);
    }
}

// Recomputes the channels whose bits are set in mask, lowest first.
void recompute(uint32_t mask) {
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        if (!(mask & (1u << c))) continue;
        const uint32_t divisor = channel_divisor(c);
        if (divisor != divisor_max[c]) {
            divisor_max[c] = divisor;
            if (divisor < divisor_count[c]) divisor_count[c] = (c == 0) ? 0 : divisor;
        }
    }
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        if (!(mask & (1u << c))) continue;
        const uint8_t volume = audc[c] & AUDC_VOLUME;
        // Too fast for the sampler to hear, or no waveform at all: a steady level.
        if ((audc[c] & AUDC_VOLUME_ONLY) || volume == 0 || divisor_max[c] < (sample_max >> 8)) {
            level[c] = volume;
            divisor_max[c] = POKEY_NEVER;
            divisor_count[c] = POKEY_NEVER;
        }
    }
}

}  // namespace

uint8_t buffer[POKEY_BUFFER_CAPACITY];
int32_t pokey_position;

void set_register(uint16_t address, uint8_t value) {
    flush();  // the samples owed so far still belong to the old settings
    switch (address) {
    case 0x4000:
        audf[0] = value;
        recompute((audctl & CTL_JOIN_12) ? 0x3 : 0x1);
        break;
    case 0x4001: audc[0] = value; recompute(0x1); break;
    case 0x4002: audf[1] = value; recompute(0x2); break;
    case 0x4003: audc[1] = value; recompute(0x2); break;
    case 0x4004:
        audf[2] = value;
        recompute((audctl & CTL_JOIN_34) ? 0xC : 0x4);
        break;
    case 0x4005: audc[2] = value; recompute(0x4); break;
    case 0x4006: audf[3] = value; recompute(0x8); break;
    case 0x4007: audc[3] = value; recompute(0x8); break;
    case 0x4008:
        audctl = value;
        poly_size = (value & CTL_POLY9) ? POLY9_SIZE : POLY17_SIZE;
        base_divisor = (value & CTL_15K) ? BASE_15K : BASE_64K;
        recompute(0xF);
        break;
    default:
        break;
    }
}

namespace {

// Calls of process the frame driver has owed so far, all of one size; they are
// made before anything can tell, so a whole frame usually becomes one loop.
uint32_t owed_calls;
uint32_t owed_size;

// The same as `calls` calls of process(size) in a row.
void generate(uint32_t calls, uint32_t size) {
    if (calls == 0 || size == 0) return;

    uint32_t d_count[CHANNELS], d_max[CHANNELS];
    uint8_t out[CHANNELS], lvl[CHANNELS], ctl[CHANNELS];
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        d_count[c] = divisor_count[c];
        d_max[c] = divisor_max[c];
        out[c] = output[c];
        lvl[c] = level[c];
        ctl[c] = audc[c];
    }
    uint32_t s_count = sample_count;
    uint32_t adjust = poly_adjust;
    uint32_t p4 = poly4_index, p5 = poly5_index, p17 = poly17_index;
    const uint32_t poly = poly_size;
    const uint32_t s_max = sample_max;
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
            buffer[position++] = sum;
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
        p17 = (p17 + adjust) % poly;
        p5 = (p5 + adjust) % 31;
        p4 = (p4 + adjust) % 15;
        adjust = 0;

        const uint32_t c = event;
        d_count[c] += d_max[c];
        const uint8_t control = ctl[c];
        if ((control & AUDC_NO_GATE) || POKEY_POLY5[p5]) {
            if (control & AUDC_TONE) out[c] ^= 1;
            else if (control & AUDC_POLY4) out[c] = POKEY_POLY4[p4];
            else out[c] = POKEY_POLY17[p17];
        }
        lvl[c] = out[c] ? (control & AUDC_VOLUME) : 0;
        sum = uint8_t(4 * (lvl[0] + lvl[1] + lvl[2] + lvl[3]) + 8);
    }

    for (uint32_t c = 0; c < CHANNELS; ++c) {
        divisor_count[c] = d_count[c];
        output[c] = out[c];
        level[c] = lvl[c];
    }
    sample_count = s_count;
    poly_adjust = adjust;
    poly4_index = p4;
    poly5_index = p5;
    poly17_index = p17;
    pokey_position = int32_t(call_start);
}

}  // namespace

void process(uint32_t count) {
    flush();
    generate(1, count);
}

void queue(uint32_t count) {
    if (owed_calls && count != owed_size) flush();
    owed_size = count;
    ++owed_calls;
}

void flush() {
    const uint32_t calls = owed_calls;
    owed_calls = 0;
    generate(calls, owed_size);
}

void reset() {
    flush();  // the buffer and its position outlive a reset
    sample_max = SAMPLE_MAX;
    poly_size = POLY17_SIZE;
    base_divisor = BASE_64K;
    audctl = 0;
    for (uint32_t c = 0; c < CHANNELS; ++c) {
        audf[c] = 0;
        audc[c] = 0;
        output[c] = 0;
        level[c] = 0;
        divisor_count[c] = 0;
        divisor_max[c] = POKEY_NEVER;
    }
    poly4_index = 0;
    poly5_index = 0;
    poly17_index = 0;
    poly_adjust = 0;
    sample_count = 0;
    // The generator is never seeded, so the noise follows the library's default sequence.
    for (uint32_t i = 0; i < POLY17_SIZE; ++i) POKEY_POLY17[i] = uint8_t(std::rand() & 1);
}

void clear() {
    flush();
    std::memset(buffer, 0, sizeof(buffer));
}

}  // namespace Pokey
