#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Region.h"
#include "core/Tia.h"

namespace {

constexpr uint16_t AUDC0 = 0x15, AUDC1 = 0x16, AUDF0 = 0x17, AUDV0 = 0x19, AUDV1 = 0x1A;
constexpr int FRAME = 524;

class TiaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Region::reset();
        Tia::clear();
        Tia::reset();
    }

    // Runs the generator the way the frame driver does, two samples a call.
    static std::vector<int> samples(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; i += 2) {
            const int32_t at = Tia::tia_position;
            Tia::process(2);
            out.push_back(Tia::buffer[at]);
            out.push_back(Tia::buffer[(at + 1) % FRAME]);
        }
        out.resize(n);
        return out;
    }

    // AUDF first (channel still constant, level 0), then volume (level follows at
    // once), then AUDC: the count starts from the full divisor with the level at volume.
    static void start_channel0(uint8_t audc, uint8_t audf, uint8_t audv = 0x0F) {
        Tia::set_register(AUDF0, audf);
        Tia::set_register(AUDV0, audv);
        Tia::set_register(AUDC0, audc);
    }
};

TEST_F(TiaTest, ResetFrameIsSilentAndPositionReturnsToStart) {
    std::memset(Tia::buffer, 0xAA, sizeof(Tia::buffer));
    Tia::process(FRAME);
    for (int i = 0; i < FRAME; ++i) ASSERT_EQ(Tia::buffer[i], 0) << i;
    EXPECT_EQ(Tia::buffer[FRAME], 0xAA);  // beyond the used length nothing is written
    EXPECT_EQ(Tia::tia_position, 0);

    // A channel left running is silenced by reset.
    Tia::set_register(AUDV0, 0x0F);
    Tia::process(3);
    Tia::reset();
    EXPECT_EQ(Tia::tia_position, 0);
    std::memset(Tia::buffer, 0xAA, sizeof(Tia::buffer));
    Tia::process(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Tia::buffer[i], 0) << i;
}

TEST_F(TiaTest, PositionWrapsAtFrameLengthAndCountZeroWritesNothing) {
    Tia::set_register(AUDV0, 0x0F);  // constant 60
    std::memset(Tia::buffer, 0xAA, sizeof(Tia::buffer));
    Tia::process(0);
    EXPECT_EQ(Tia::tia_position, 0);
    EXPECT_EQ(Tia::buffer[0], 0xAA);

    Tia::process(FRAME - 4);
    Tia::process(6);
    EXPECT_EQ(Tia::tia_position, 2);
    EXPECT_EQ(Tia::buffer[FRAME - 1], 60);
    EXPECT_EQ(Tia::buffer[0], 60);
    EXPECT_EQ(Tia::buffer[1], 60);
    EXPECT_EQ(Tia::buffer[2], 60);  // from the first call
    EXPECT_EQ(Tia::buffer[FRAME], 0xAA);
}

TEST_F(TiaTest, ClearEmptiesBufferOnly) {
    Tia::set_register(AUDV0, 0x0F);
    Tia::process(10);
    Tia::clear();
    for (uint32_t i = 0; i < Tia::TIA_BUFFER_CAPACITY; ++i) ASSERT_EQ(Tia::buffer[i], 0);
    EXPECT_EQ(Tia::tia_position, 10);
    Tia::process(1);
    EXPECT_EQ(Tia::buffer[10], 60);
}

TEST_F(TiaTest, ConstantLevelFollowsVolumeAtOnce) {
    Tia::set_register(AUDV0, 0x0F);
    for (int s : samples(FRAME)) ASSERT_EQ(s, 60);
    Tia::set_register(AUDV0, 0x08);
    for (int s : samples(4)) EXPECT_EQ(s, 32);

    // Both channels at full volume make the loudest sample.
    Tia::set_register(AUDV0, 0x0F);
    Tia::set_register(AUDV1, 0xFF);
    for (int s : samples(8)) EXPECT_EQ(s, 120);
}

// Square waves: the level starts at volume, the first clock comes after divisor-1
// samples (the count runs from the divisor down to 1), then every divisor samples.
TEST_F(TiaTest, SquareWaveHalfPeriodIsTheDivisor) {
    struct Case {
        uint8_t audc, audf;
        int divisor;
    };
    const Case cases[] = {
        {4, 0, 1},        // alternates sample by sample
        {12, 0, 3},       // tripled: changes every third sample
        {4, 31, 32},      // 64-sample period
        {5, 7, 8},
        {13, 1, 6},
        {0xF4, 0xFF, 32}, // high bits dropped: AUDC 4, AUDF 31
    };
    for (const Case& c : cases) {
        SetUp();
        start_channel0(c.audc, c.audf);
        const std::vector<int> got = samples(3 * FRAME);
        for (int i = 0; i < 3 * FRAME; ++i) {
            const int expected = ((i + 1) / c.divisor) % 2 == 0 ? 60 : 0;
            ASSERT_EQ(got[i], expected) << "audc " << int(c.audc) << " audf " << int(c.audf)
                                        << " sample " << i;
        }
    }
}

TEST_F(TiaTest, DivisorThirtyTwoPlays490HzAt31400SamplesPerSecond) {
    start_channel0(4, 31);
    const std::vector<int> second = samples(31400);  // one second of the chip's own samples
    std::vector<int> rising;
    for (int i = 1; i < int(second.size()); ++i)
        if (second[i - 1] == 0 && second[i] == 60) rising.push_back(i);
    // A period of 64 samples: 31400 / 64 = 490.6 Hz, so 490 or 491 rising edges.
    ASSERT_FALSE(rising.empty());
    EXPECT_EQ(rising.size(), size_t((31400 - 1 - rising[0]) / 64 + 1));
    EXPECT_NEAR(double(rising.size()), 490.6, 1.0);
    for (size_t k = 1; k < rising.size(); ++k) ASSERT_EQ(rising[k] - rising[k - 1], 64);
}

TEST_F(TiaTest, NewVolumeShowsFromTheNextClock) {
    start_channel0(4, 3);  // clocks at samples 3, 7, 11
    samples(2);
    Tia::set_register(AUDV0, 0x05);
    const std::vector<int> got = samples(10);  // samples 2..11
    const std::vector<int> expected = {60, 0, 0, 0, 0, 20, 20, 20, 20, 0};
    EXPECT_EQ(got, expected);
}

TEST_F(TiaTest, DivisorChangeWaitsForTheRunningCount) {
    start_channel0(4, 9);  // divisor 10: first clock at sample 9
    samples(4);            // count now 6
    Tia::set_register(AUDF0, 0);
    const std::vector<int> got = samples(10);  // samples 4..13
    const std::vector<int> expected = {60, 60, 60, 60, 60, 0, 60, 0, 60, 0};
    EXPECT_EQ(got, expected);
}

TEST_F(TiaTest, NoiseFollowsItsTables) {
    const int poly4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    const int poly5[31] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0,
                           1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    // Divisor 1 clocks every sample; each clock advances the index before reading.
    start_channel0(1, 0);
    std::vector<int> got = samples(60);
    for (int i = 0; i < 60; ++i) ASSERT_EQ(got[i], 60 * poly4[(i + 1) % 15]) << i;

    SetUp();
    start_channel0(9, 0);
    got = samples(93);
    for (int i = 0; i < 93; ++i) ASSERT_EQ(got[i], 60 * poly5[(i + 1) % 31]) << i;
}

TEST_F(TiaTest, NineBitNoiseUsesStoredPattern) {
    start_channel0(8, 0);
    const std::vector<int> got = samples(1022);
    // Entries 1-23 from the bytes 28 80 b9, most significant bit first.
    const int head[23] = {0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                          1, 0, 1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 23; ++i) ASSERT_EQ(got[i], 60 * head[i]) << i;
    // Entries 508-510 and wrap to 0 from the last byte 8c (its final bit is padding).
    EXPECT_EQ(got[507], 60);
    EXPECT_EQ(got[508], 60);
    EXPECT_EQ(got[509], 0);
    EXPECT_EQ(got[510], 0);

    int ones = 0;
    for (int i = 0; i < 511; ++i) ones += got[i] == 60;
    EXPECT_EQ(ones, 253);
    for (int i = 0; i < 511; ++i) ASSERT_EQ(got[i], got[i + 511]) << i;
}

TEST_F(TiaTest, GatedSquareWaves) {
    // AUDC 6: the divider pattern passes clocks only at positions 18 and 0.
    start_channel0(6, 0);
    std::vector<int> got = samples(93);
    const int runs[] = {17, 13, 18, 13, 18};
    int at = 0, level = 60;
    for (int run : runs) {
        for (int k = 0; k < run; ++k, ++at) ASSERT_EQ(got[at], level) << at;
        level = 60 - level;
    }

    // AUDC 7: the 5-bit pattern gates the toggle.
    const int poly5[31] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0,
                           1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1};
    SetUp();
    start_channel0(7, 0);
    got = samples(93);
    level = 60;
    for (int i = 0; i < 93; ++i) {
        if (poly5[(i + 1) % 31]) level = 60 - level;
        ASSERT_EQ(got[i], level) << i;
    }
}

TEST_F(TiaTest, OtherAddressesAreIgnored) {
    for (uint16_t address : {0x0014, 0x001B, 0x0119, 0x2019, 0x4019})
        Tia::set_register(address, 0x0F);
    for (int s : samples(16)) EXPECT_EQ(s, 0);
    // A constant-level channel shows its stored volume at once: none was stored.
    Tia::set_register(AUDC0, 0);
    Tia::set_register(AUDC1, 0);
    for (int s : samples(4)) EXPECT_EQ(s, 0);
}

}  // namespace
