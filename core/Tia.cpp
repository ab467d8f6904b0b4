#include "core/Tia.h"

#include <array>
#include <cstring>

#include "core/Poly.h"
#include "core/Region.h"

namespace Tia {

namespace {

constexpr uint8_t TIA_POLY5[31] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0,
                                   1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1};

constexpr uint8_t TIA_DIV31[31] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The 9-bit pattern is irregular, so it is kept as packed bits (entry 0 in the
// top bit of the first byte) and unpacked at compile time.
constexpr char POLY9_HEX[] =
    "2880b94f9b5d93d0d88f5a86a28e6cf98d19e4735b49fbd87c422b0bd18ee805"
    "21c73258445e389efefdaf2b8362a170945cfe09a44a341e4bfa46e29572cf8c";

constexpr uint32_t hex_digit(char c) {
    return (c >= '0' && c <= '9') ? uint32_t(c - '0') : uint32_t(c - 'a' + 10);
}

constexpr std::array<uint8_t, 511> unpack_poly9() {
    std::array<uint8_t, 511> table{};
    for (uint32_t i = 0; i < 511; ++i) {
        uint32_t nibble = hex_digit(POLY9_HEX[i / 4]);
        table[i] = uint8_t((nibble >> (3 - i % 4)) & 1);
    }
    return table;
}

constexpr std::array<uint8_t, 511> TIA_POLY9 = unpack_poly9();

struct Channel {
    uint8_t audc;
    uint8_t audf;
    uint8_t volume;
    uint8_t divisor;
    uint8_t counter;
    uint8_t output;
    int32_t poly4_index;
    int32_t poly5_index;
    int32_t poly9_index;
};

Channel channels[2];

inline void clock_channel(Channel& ch) {
    if (ch.counter > 1) {
        --ch.counter;
        return;
    }
    if (ch.counter == 0) return;  // stopped: holds its level

    if (++ch.poly5_index == 31) ch.poly5_index = 0;
    const uint8_t audc = ch.audc;
    bool pass = true;
    if (audc & 0x02) {
        pass = (audc & 0x01) ? TIA_POLY5[ch.poly5_index] : TIA_DIV31[ch.poly5_index];
    }
    if (pass) {
        if (audc & 0x04) {
            ch.output = ch.output ? 0 : ch.volume;
        } else if (!(audc & 0x08)) {
            if (++ch.poly4_index == 15) ch.poly4_index = 0;
            ch.output = Poly::POLY4[ch.poly4_index] ? ch.volume : 0;
        } else if (audc == 8) {
            if (++ch.poly9_index == 511) ch.poly9_index = 0;
            ch.output = TIA_POLY9[ch.poly9_index] ? ch.volume : 0;
        } else {
            ch.output = TIA_POLY5[ch.poly5_index] ? ch.volume : 0;
        }
    }
    ch.counter = ch.divisor;
}

}  // namespace

uint8_t buffer[TIA_BUFFER_CAPACITY];
int32_t tia_position;

void set_register(uint16_t address, uint8_t value) {
    flush();  // the samples owed so far still belong to the old settings
    Channel* ch;
    switch (address) {
    case 0x15: ch = &channels[0]; ch->audc = value & 0x0F; break;
    case 0x16: ch = &channels[1]; ch->audc = value & 0x0F; break;
    case 0x17: ch = &channels[0]; ch->audf = value & 0x1F; break;
    case 0x18: ch = &channels[1]; ch->audf = value & 0x1F; break;
    case 0x19: ch = &channels[0]; ch->volume = uint8_t((value & 0x0F) * 4); break;
    case 0x1A: ch = &channels[1]; ch->volume = uint8_t((value & 0x0F) * 4); break;
    default: return;
    }

    uint8_t divisor;
    if (ch->audc == 0) {
        ch->output = ch->volume;
        divisor = 0;
    } else {
        divisor = uint8_t(ch->audf + 1);
        if (ch->audc >= 12) divisor = uint8_t(divisor * 3);
    }
    if (divisor != ch->divisor) {
        ch->divisor = divisor;
        // A running count is left alone; the new divisor applies at the next reload.
        if (ch->counter == 0 || divisor == 0) ch->counter = divisor;
    }
}

namespace {

// Samples the frame driver has asked for and not yet had; they are made before
// anything can tell, so a whole frame usually becomes one run of the loop.
uint32_t owed;

// Stores `count` copies of one level from position on, wrapping at limit.
inline void fill(uint32_t& position, uint32_t limit, uint8_t level, uint32_t count) {
    while (count) {
        uint32_t chunk = limit - position;
        if (chunk > count) chunk = count;
        if (chunk < 16) {
            for (uint32_t i = 0; i < chunk; ++i) buffer[position + i] = level;
        } else {
            std::memset(buffer + position, level, chunk);
        }
        position += chunk;
        if (position == limit) position = 0;
        count -= chunk;
    }
}

// Samples until a channel is next clocked (a stopped one never is).
inline uint32_t quiet(const Channel& ch, uint32_t most) {
    return ch.counter != 0 && ch.counter - 1u < most ? ch.counter - 1u : most;
}

// A square wave at volume 0 stays at 0 whatever its clocks do; they only step
// the 5-bit pattern and reload the count, which can be worked out at once.
inline bool silent_square(const Channel& ch) {
    return (ch.audc & 0x04) && ch.volume == 0 && ch.output == 0;
}

inline void skip_silent(Channel& ch, uint32_t count) {
    if (ch.counter == 0) return;  // stopped
    if (count < ch.counter) {
        ch.counter = uint8_t(ch.counter - count);
        return;
    }
    const uint32_t after_first = count - ch.counter;  // samples after the first clock
    if (ch.divisor == 0) {
        ch.poly5_index = (ch.poly5_index + 1) % 31;
        ch.counter = 0;
        return;
    }
    const uint32_t clocks = 1 + after_first / ch.divisor;
    ch.poly5_index = int32_t((uint32_t(ch.poly5_index) + clocks) % 31);
    ch.counter = uint8_t(ch.divisor - after_first % ch.divisor);
}

void generate(uint32_t count) {
    if (count == 0) return;
    Channel c0 = channels[0];
    Channel c1 = channels[1];
    uint32_t limit = Region::tia_samples_per_frame;
    if (limit == 0 || limit > TIA_BUFFER_CAPACITY) limit = TIA_BUFFER_CAPACITY;
    uint32_t position = uint32_t(tia_position);
    if (position >= limit) position = 0;

    // A silent square wave sits out the loop as if stopped and catches up after it.
    const uint32_t total = count;
    const bool skip0 = silent_square(c0), skip1 = silent_square(c1);
    const uint8_t counter0 = c0.counter, counter1 = c1.counter;
    if (skip0) c0.counter = 0;
    if (skip1) c1.counter = 0;

    for (;;) {
        // Until one of the channels is clocked, every sample is the same sum.
        const uint32_t run = quiet(c1, quiet(c0, count));
        if (run) {
            if (c0.counter) c0.counter = uint8_t(c0.counter - run);
            if (c1.counter) c1.counter = uint8_t(c1.counter - run);
            fill(position, limit, uint8_t(c0.output + c1.output), run);
            count -= run;
            if (count == 0) break;
        }
        clock_channel(c0);
        clock_channel(c1);
        buffer[position] = uint8_t(c0.output + c1.output);
        if (++position == limit) position = 0;
        if (--count == 0) break;
    }

    if (skip0) {
        c0.counter = counter0;
        skip_silent(c0, total);
    }
    if (skip1) {
        c1.counter = counter1;
        skip_silent(c1, total);
    }
    channels[0] = c0;
    channels[1] = c1;
    tia_position = int32_t(position);
}

}  // namespace

void process(uint32_t count) {
    flush();
    generate(count);
}

void queue(uint32_t count) { owed += count; }

void flush() {
    const uint32_t count = owed;
    owed = 0;
    generate(count);
}

void reset() {
    owed = 0;  // they would have been wiped with the buffer
    std::memset(channels, 0, sizeof(channels));
    tia_position = 0;
    std::memset(buffer, 0, sizeof(buffer));
}

void clear() {
    flush();
    std::memset(buffer, 0, sizeof(buffer));
}

}  // namespace Tia
