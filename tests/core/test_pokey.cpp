#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Pokey.h"
#include "core/Region.h"

namespace {

constexpr uint16_t AUDF1 = 0x4000, AUDC1 = 0x4001, AUDF2 = 0x4002, AUDC2 = 0x4003,
                   AUDF3 = 0x4004, AUDC3 = 0x4005, AUDF4 = 0x4006, AUDC4 = 0x4007,
                   AUDCTL = 0x4008;
constexpr int FRAME = 524;
constexpr int SILENT = 8, LOUD = 4 * 15 + 8;

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

class PokeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        Region::reset();
        Pokey::clear();
        Pokey::reset();
        Pokey::pokey_position = 0;  // reset leaves it alone
    }

    static void apply(const Writes& writes) {
        for (const auto& w : writes) Pokey::set_register(w.first, w.second);
    }

    // Two samples a call, as the frame driver asks for them.
    static std::vector<int> samples(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; i += 2) {
            const int32_t at = Pokey::pokey_position;
            Pokey::process(2);
            out.push_back(Pokey::buffer[at]);
            out.push_back(Pokey::buffer[at + 1]);
        }
        out.resize(n);
        return out;
    }

    // Lengths of the runs of equal samples, without the first and the last one.
    static std::vector<int> inner_runs(const std::vector<int>& s) {
        std::vector<int> runs;
        int length = 1;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] == s[i - 1]) {
                ++length;
            } else {
                runs.push_back(length);
                length = 1;
            }
        }
        if (!runs.empty()) runs.erase(runs.begin());
        return runs;
    }

    // Time of sample k in fast-clock ticks: the sampler steps 14554/256 ticks.
    static uint32_t sample_time(uint32_t k) { return uint32_t((uint64_t(k) * 14554) >> 8); }
};

TEST_F(PokeyTest, SilentChannelsGiveEight) {
    for (int s : samples(FRAME)) ASSERT_EQ(s, SILENT);
    // Waveforms and clocks chosen, but every volume 0.
    apply({{AUDCTL, 0xFF}, {AUDF1, 10}, {AUDC1, 0xA0}, {AUDC2, 0x40}, {AUDC3, 0x00},
           {AUDF4, 200}, {AUDC4, 0x80}});
    for (int s : samples(2 * FRAME)) ASSERT_EQ(s, SILENT);
}

TEST_F(PokeyTest, VolumeOnlyIsASteadyLevel) {
    struct Case {
        Writes writes;
        int level;
    };
    const Case cases[] = {
        {{{AUDC1, 0x1F}}, LOUD},
        {{{AUDF1, 0}, {AUDC1, 0x1F}}, LOUD},
        {{{AUDC1, 0x1F}, {AUDF1, 255}}, LOUD},
        {{{AUDC1, 0x15}}, 4 * 5 + 8},
        {{{AUDC1, 0x1F}, {AUDC2, 0x1F}, {AUDC3, 0x1F}, {AUDC4, 0x1F}}, 248},
    };
    for (const Case& c : cases) {
        SetUp();
        apply(c.writes);
        for (int s : samples(2 * FRAME)) ASSERT_EQ(s, c.level);
    }
}

// A pure tone without gate toggles every divisor ticks. Channel 1 starts with a toggle
// at tick 0, channels 2-4 first count a full divisor; either way the m-th change in the
// samples is at the first sample whose tick is m x divisor or later, and the runs of
// equal samples are divisor / 56.85 long, rounded either way.
TEST_F(PokeyTest, PureToneFollowsTheDivisor) {
    struct Case {
        const char* name;
        Writes writes;
        int first;
        uint32_t divisor;
        int shortest, longest;
    };
    const Case cases[] = {
        {"ch1", {{AUDCTL, 0}, {AUDF1, 255}, {AUDC1, 0xAF}}, LOUD, 28 * 256, 126, 127},
        {"ch2", {{AUDCTL, 0}, {AUDF2, 255}, {AUDC2, 0xAF}}, SILENT, 28 * 256, 126, 127},
        {"ch3", {{AUDCTL, 0}, {AUDF3, 255}, {AUDC3, 0xAF}}, SILENT, 28 * 256, 126, 127},
        {"ch4", {{AUDCTL, 0}, {AUDF4, 255}, {AUDC4, 0xAF}}, SILENT, 28 * 256, 126, 127},
        {"15k", {{AUDCTL, 0x01}, {AUDF1, 62}, {AUDC1, 0xAF}}, LOUD, 114 * 63, 126, 127},
        {"fast1", {{AUDCTL, 0x40}, {AUDF1, 252}, {AUDC1, 0xAF}}, LOUD, 252 + 4, 4, 5},
        {"fast3", {{AUDCTL, 0x20}, {AUDF3, 252}, {AUDC3, 0xAF}}, SILENT, 252 + 4, 4, 5},
        // Joined; alone, channel 2 (or 4) would run at 56 ticks.
        {"join12", {{AUDCTL, 0x10}, {AUDF1, 63}, {AUDF2, 1}, {AUDC2, 0xAF}}, SILENT,
         28 * (63 + 256 + 1), 157, 158},
        {"join34", {{AUDCTL, 0x08}, {AUDF3, 63}, {AUDF4, 1}, {AUDC4, 0xAF}}, SILENT,
         28 * (63 + 256 + 1), 157, 158},
        {"join12fast", {{AUDCTL, 0x50}, {AUDF1, 249}, {AUDF2, 27}, {AUDC2, 0xAF}}, SILENT,
         249 + 256 * 27 + 7, 126, 127},
        {"join34fast", {{AUDCTL, 0x28}, {AUDF3, 249}, {AUDF4, 27}, {AUDC4, 0xAF}}, SILENT,
         249 + 256 * 27 + 7, 126, 127},
    };
    constexpr int COUNT = 4 * FRAME;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        apply(c.writes);
        const std::vector<int> s = samples(COUNT);
        EXPECT_EQ(s[0], c.first);
        for (int v : s) ASSERT_TRUE(v == SILENT || v == LOUD) << v;

        std::vector<int> changes, expected;
        uint64_t next_toggle = c.divisor;
        for (int k = 1; k < COUNT; ++k) {
            if (s[k] != s[k - 1]) changes.push_back(k);
            if (sample_time(k) >= next_toggle) {
                expected.push_back(k);
                next_toggle += c.divisor;
            }
        }
        EXPECT_EQ(changes, expected);

        const std::vector<int> runs = inner_runs(s);
        ASSERT_GE(runs.size(), 10u);
        for (int run : runs) {
            EXPECT_GE(run, c.shortest);
            EXPECT_LE(run, c.longest);
        }
    }
}

TEST_F(PokeyTest, ChannelsFasterThanTheSamplerAreHeld) {
    struct Case {
        uint8_t audctl, audf1;
        bool held;
    };
    const Case cases[] = {
        {0x00, 0, true},    // 28 ticks
        {0x00, 1, false},   // 56 ticks
        {0x40, 0, true},    // 4 ticks
        {0x40, 51, true},   // 55 ticks
        {0x40, 52, false},  // 56 ticks
    };
    for (const Case& c : cases) {
        SetUp();
        apply({{AUDCTL, c.audctl}, {AUDF1, c.audf1}, {AUDC1, 0xAF}});
        const std::vector<int> s = samples(FRAME);
        int loud = 0;
        for (int v : s) loud += v == LOUD;
        if (c.held)
            EXPECT_EQ(loud, FRAME) << int(c.audctl) << " " << int(c.audf1);
        else
            EXPECT_TRUE(loud > 0 && loud < FRAME) << int(c.audctl) << " " << int(c.audf1);
    }
}

TEST_F(PokeyTest, WritingAudf1WhileJoinedRetimesChannel2) {
    // Joined, channel 2: 28 x (0 + 256 + 1) = 7196 ticks.
    apply({{AUDCTL, 0x10}, {AUDF2, 1}, {AUDC2, 0xAF}});
    std::vector<int> runs = inner_runs(samples(4 * FRAME));
    ASSERT_GE(runs.size(), 10u);
    for (int run : runs) EXPECT_TRUE(run == 126 || run == 127) << run;

    // Now 28 x (63 + 256 + 1) = 8960 ticks (157.6 samples).
    Pokey::set_register(AUDF1, 63);
    runs = inner_runs(samples(4 * FRAME));
    ASSERT_GE(runs.size(), 10u);
    for (int run : runs) EXPECT_TRUE(run == 157 || run == 158) << run;

    // AUDF2 alone: 28 x (63 + 0 + 1) = 1792 ticks (31.5 samples).
    Pokey::set_register(AUDF2, 0);
    runs = inner_runs(samples(2 * FRAME));
    ASSERT_GE(runs.size(), 10u);
    for (int run : runs) EXPECT_TRUE(run == 31 || run == 32) << run;
}

// Samples 0-9 end at tick 511 (9 x 56.85); shortening the divisor to 3584 there makes
// channel 1 fire at once and channels 2-4 count the new divisor from that tick, so the
// next change of either lands on tick 4095, first seen by sample 73 (tick 4150).
TEST_F(PokeyTest, ShorterDivisorMidCount) {
    struct Case {
        uint16_t audf, audc;
        int before;
    };
    const Case cases[] = {{AUDF1, AUDC1, LOUD}, {AUDF2, AUDC2, SILENT}, {AUDF4, AUDC4, SILENT}};
    for (const Case& c : cases) {
        SetUp();
        apply({{c.audf, 255}, {c.audc, 0xAF}});
        const std::vector<int> head = samples(10);
        for (int v : head) ASSERT_EQ(v, c.before);
        Pokey::set_register(c.audf, 127);
        const std::vector<int> tail = samples(64);  // samples 10-73
        for (int i = 0; i < 63; ++i) ASSERT_EQ(tail[i], SILENT) << c.audf << " " << 10 + i;
        EXPECT_EQ(tail[63], LOUD) << c.audf;
    }
}

// Sample 128 falls exactly on tick 7277 (128 x 14554 / 256); a channel due on the same
// tick is handled first, so that sample already hears the toggle.
TEST_F(PokeyTest, ChannelEventBeatsSamplerOnTheSameTick) {
    ASSERT_EQ(sample_time(128), 7277u);
    // Joined fast: 102 + 256 x 28 + 7 = 7277 ticks, channel 2 counts it before toggling.
    apply({{AUDCTL, 0x50}, {AUDF1, 102}, {AUDF2, 28}, {AUDC2, 0xAF}});
    const std::vector<int> s = samples(258);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(s[i], SILENT) << i;
    for (int i = 128; i < 256; ++i) ASSERT_EQ(s[i], LOUD) << i;
    EXPECT_EQ(s[256], SILENT);  // 2 x 7277 is sample 256's tick too
}

// Channel 1 on the fast clock with divisor 57 fires at ticks 0, 57, 114, ...; every
// noise index has advanced by the elapsed ticks when it fires, and sample k hears the
// last event at or before its tick.
TEST_F(PokeyTest, NoiseFollowsElapsedTicks) {
    const uint8_t poly4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    const uint8_t poly5[31] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                               0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};
    struct Case {
        uint8_t audctl, audc;
        unsigned seed;
    };
    const Case cases[] = {
        {0x40, 0x8F, 1},   // 17-bit noise, no gate
        {0x40, 0x8F, 77},  // a fresh table after each reset
        {0xC0, 0x8F, 5},   // 9-bit: the first 511 entries
        {0x40, 0x0F, 3},   // 17-bit behind the 5-bit gate
        {0x40, 0xCF, 1},   // 4-bit noise
        {0x40, 0x4F, 1},   // 4-bit noise behind the 5-bit gate
        {0x40, 0x2F, 1},   // tone behind the 5-bit gate
    };
    constexpr uint32_t TICKS = 57;
    constexpr int COUNT = 6 * FRAME;  // past 131071 ticks, so the 17-bit index wraps
    for (const Case& c : cases) {
        std::srand(c.seed);
        SetUp();  // the table is drawn here
        std::srand(c.seed);
        std::vector<uint8_t> poly17(131071);
        for (auto& bit : poly17) bit = uint8_t(std::rand() & 1);
        const uint32_t size = (c.audctl & 0x80) ? 511 : 131071;

        apply({{AUDCTL, c.audctl}, {AUDF1, TICKS - 4}, {AUDC1, c.audc}});
        const std::vector<int> s = samples(COUNT);

        const uint32_t last_event = sample_time(COUNT - 1) / TICKS;
        std::vector<uint8_t> out(last_event + 1);
        uint8_t flip = 0;
        for (uint32_t m = 0; m <= last_event; ++m) {
            const uint64_t t = uint64_t(m) * TICKS;
            if ((c.audc & 0x80) || poly5[t % 31]) {
                if (c.audc & 0x20) flip ^= 1;
                else if (c.audc & 0x40) flip = poly4[t % 15];
                else flip = poly17[t % size];
            }
            out[m] = flip;
        }
        int changes = 0;
        for (int k = 0; k < COUNT; ++k) {
            const int expected = out[sample_time(k) / TICKS] ? LOUD : SILENT;
            ASSERT_EQ(s[k], expected) << "audctl " << int(c.audctl) << " audc " << int(c.audc)
                                      << " sample " << k;
            changes += k > 0 && s[k] != s[k - 1];
        }
        EXPECT_GT(changes, 20);
    }
}

TEST_F(PokeyTest, OtherAddressesChangeNothing) {
    for (uint16_t address : {0x4009, 0x400B, 0x400F, 0x4011, 0x4801, 0x0001, 0x3FFF, 0xC001})
        Pokey::set_register(address, 0x1F);
    for (int s : samples(FRAME)) ASSERT_EQ(s, SILENT);
}

TEST_F(PokeyTest, PositionRunsInStepsOfTwoAndWraps) {
    Pokey::process(0);
    EXPECT_EQ(Pokey::pokey_position, 0);
    for (int line = 0; line < 261; ++line) Pokey::process(2);
    EXPECT_EQ(Pokey::pokey_position, 522);
    Pokey::process(2);
    EXPECT_EQ(Pokey::pokey_position, 0);

    // clear empties the buffer and keeps the position; reset keeps both.
    apply({{AUDC1, 0x1F}});
    Pokey::process(6);
    Pokey::clear();
    for (uint32_t i = 0; i < Pokey::POKEY_BUFFER_CAPACITY; ++i) ASSERT_EQ(Pokey::buffer[i], 0);
    EXPECT_EQ(Pokey::pokey_position, 6);
    Pokey::buffer[3] = 99;
    Pokey::reset();
    EXPECT_EQ(Pokey::pokey_position, 6);
    EXPECT_EQ(Pokey::buffer[3], 99);
    Pokey::process(0);
    EXPECT_EQ(Pokey::buffer[6], 0);
    Pokey::process(1);
    EXPECT_EQ(Pokey::buffer[6], SILENT);  // the channel was reset to silence
}

}  // namespace
