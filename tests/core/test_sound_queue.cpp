#include <gtest/gtest.h>

#include <vector>

#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Tia.h"

namespace {

constexpr uint16_t AUDC0 = 0x15, AUDF0 = 0x17, AUDV0 = 0x19;
constexpr uint16_t POKEY_AUDC1 = 0x4001;

class SoundQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        Region::reset();
        Tia::reset();
        Pokey::clear();
        Pokey::reset();
        Pokey::pokey_position = 0;  // reset leaves it alone
    }

    // AUDF, then AUDV, then AUDC: the count starts from the full divisor.
    static void start_channel0(uint8_t audc, uint8_t audf, uint8_t audv) {
        Tia::set_register(AUDF0, audf);
        Tia::set_register(AUDV0, audv);
        Tia::set_register(AUDC0, audc);
    }

    static std::vector<int> tia(int first, int count) {
        return std::vector<int>(Tia::buffer + first, Tia::buffer + first + count);
    }
};

}  // namespace

// Samples owed by queue belong to the settings before a register write, and the
// ones queued after it to the new settings, as if each line had been made at once.
TEST_F(SoundQueueTest, TiaWriteSplitsTheOwedSamples) {
    start_channel0(4, 0, 0x0F);  // toggles every sample: 0, 60, 0, 60, ...
    for (int line = 0; line < 5; ++line) Tia::queue(2);
    Tia::set_register(AUDV0, 0x08);  // 32 from the next clock on
    for (int line = 0; line < 3; ++line) Tia::queue(2);
    Tia::flush();
    const std::vector<int> expected = {0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0, 32, 0, 32, 0, 32};
    EXPECT_EQ(tia(0, 16), expected);
    EXPECT_EQ(Tia::tia_position, 16);
}

TEST_F(SoundQueueTest, PokeyWriteAndResetSplitTheOwedSamples) {
    Pokey::set_register(POKEY_AUDC1, 0x1F);  // volume only, 15: samples of 68
    for (int line = 0; line < 5; ++line) Pokey::queue(2);
    Pokey::set_register(POKEY_AUDC1, 0x15);  // volume only, 5: samples of 28
    for (int line = 0; line < 3; ++line) Pokey::queue(2);
    Pokey::flush();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Pokey::buffer[i], 68) << i;
    for (int i = 10; i < 16; ++i) EXPECT_EQ(Pokey::buffer[i], 28) << i;
    EXPECT_EQ(Pokey::pokey_position, 16);

    // Reset keeps the buffer and its position, so what was owed is made first.
    Pokey::queue(2);
    Pokey::reset();
    EXPECT_EQ(Pokey::buffer[16], 28);
    EXPECT_EQ(Pokey::buffer[17], 28);
    EXPECT_EQ(Pokey::pokey_position, 18);
    Pokey::process(2);
    EXPECT_EQ(Pokey::buffer[18], 8);  // all channels silent after the reset
}

// A square wave at volume 0 is silent, but its clocks go on: once the volume is
// raised it must toggle exactly where it would have had every sample been made.
// Divisor 3 (AUDF 2): clocks at samples 2, 5, 8, ... from the start.
TEST_F(SoundQueueTest, SilentSquareWaveKeepsItsClocks) {
    for (int silent : {1, 2, 3, 8, 524 + 7}) {
        SetUp();
        start_channel0(4, 2, 0);
        Tia::process(uint32_t(silent));
        Tia::set_register(AUDV0, 0x0F);
        Tia::process(30);
        const int first_clock = silent + (3 - (silent - 2) % 3) % 3;  // first i >= silent, i % 3 == 2
        for (int i = silent; i < silent + 30; ++i) {
            const int expected = i < first_clock ? 0 : ((i - first_clock) / 3) % 2 == 0 ? 60 : 0;
            ASSERT_EQ(Tia::buffer[i % 524], expected) << "silent for " << silent << ", sample " << i;
        }
    }
}

// AUDC 6 toggles only on clocks where the 31-step divider pattern is 1, at its
// positions 18 and 0. With divisor 2 (AUDF 1) clock j (j = 1, 2, ...) comes at
// sample 2j - 1, so the toggles fall on samples 35, 61, 97, 123: the pattern has
// to advance by clocks, not samples, while the channel is silent.
TEST_F(SoundQueueTest, SilentGatedSquareWaveKeepsItsPattern) {
    start_channel0(6, 1, 0);
    Tia::process(40);
    Tia::set_register(AUDV0, 0x0F);
    Tia::process(100);
    for (int i = 40; i < 140; ++i) {
        const int expected = (i >= 61 && i < 97) || i >= 123 ? 60 : 0;
        ASSERT_EQ(Tia::buffer[i], expected) << i;
    }
}
