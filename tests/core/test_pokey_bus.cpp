// The POKEY as the CPU meets it: wherever the cartridge puts it, its read
// registers, its timers and their interrupts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Zenthorix.h"

namespace {

using Cartridge::POKEY_AT_0440;
using Cartridge::POKEY_AT_0450;
using Cartridge::POKEY_AT_0800;
using Cartridge::POKEY_AT_4000;

constexpr uint16_t DONE = 0x1810;

// Loads one of our 32K programs, says where its POKEYs sit, resets the console
// and leaves the base addresses the program works through at $40 and $42.
void start(const std::string& name, uint8_t where, uint8_t may_interrupt, uint16_t first,
           uint16_t second = 0) {
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_file(std::string(TEST_ROM_DIR) + "/" + name + ".bin"));
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = where;
    Cartridge::pokey_irq = may_interrupt;
    Zenthorix::reset();
    Pokey::pokey_position = 0;  // reset leaves it where earlier tests put it
    uint8_t* ram = Memory::ram_array;
    ram[0x40] = uint8_t(first);
    ram[0x41] = uint8_t(first >> 8);
    ram[0x42] = uint8_t(second);
    ram[0x43] = uint8_t(second >> 8);
}

// One frame's samples.
std::vector<int> run_frame() {
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    return std::vector<int>(Pokey::buffer, Pokey::buffer + Region::pokey_samples_per_frame);
}

// Leaves no POKEY behind for the tests that follow in the same program.
class PokeyMachine : public ::testing::Test {
protected:
    void TearDown() override {
        Cartridge::pokey = 0;
        Cartridge::pokey_irq = 0;
        Pokey::attach(0, 0);
    }
};

std::vector<int> tone(uint8_t where, uint16_t first, uint16_t second = 0) {
    start("pokey_tone", where, 0, first, second);
    std::vector<int> samples = run_frame();
    EXPECT_EQ(Memory::ram_array[DONE], 0x5A);
    return samples;
}

}  // namespace

TEST_F(PokeyMachine, TheToneSoundsTheSameWhereverTheChipSits) {
    const std::vector<int> at_4000 = tone(POKEY_AT_4000, 0x4000);
    // The tone's two levels, silence and 4 x 15 + 8, both come up in the frame.
    int low = 0, high = 0;
    for (int s : at_4000) {
        low += s == 8;
        high += s == 68;
    }
    ASSERT_GT(low, 0);
    ASSERT_GT(high, 0);
    ASSERT_EQ(size_t(low + high), at_4000.size());

    const struct {
        uint8_t where;
        uint16_t base;
    } places[] = {{POKEY_AT_4000, 0x4010},  // decoded every 16 bytes
                  {POKEY_AT_4000, 0x7FF0},
                  {POKEY_AT_0450, 0x0450},
                  {POKEY_AT_0440, 0x0440},
                  {POKEY_AT_0800, 0x0800}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.base);
        EXPECT_EQ(tone(p.where, p.base), at_4000);
        // The writes went to the chip, not to the RAM beneath it.
        for (uint16_t a = p.base; a < p.base + 16; ++a) ASSERT_EQ(Memory::ram_array[a], 0) << a;
    }

    // A chip is heard at its own addresses only.
    EXPECT_EQ(tone(POKEY_AT_0450, 0x4000), std::vector<int>(at_4000.size(), 8));
    EXPECT_EQ(tone(POKEY_AT_4000, 0x0450), std::vector<int>(at_4000.size(), 8));
    EXPECT_EQ(Memory::ram_array[0x0451], 0xAF);  // plain RAM there
}

TEST_F(PokeyMachine, TwoChipsAreAveraged) {
    const std::vector<int> alone = tone(POKEY_AT_0450, 0x0450);
    // Chip 0 at 0x0450 plays the tone, chip 1 at 0x0440 holds level 10 (a
    // sample of 4 x 10 + 8 = 48 on its own): each mixed sample is the mean.
    const std::vector<int> both = tone(POKEY_AT_0440 | POKEY_AT_0450, 0x0450, 0x0440);
    ASSERT_EQ(both.size(), alone.size());
    for (size_t i = 0; i < both.size(); ++i) ASSERT_EQ(both[i], (alone[i] + 48) / 2) << i;
    EXPECT_EQ(Pokey::chip_count(), 2u);
}

// On the reference emulator (tools/mame/run.sh CART 10 OUT, ZEN_RANGES=1800-1810,
// CART = this program assembled with -D BASE=\$4000 behind an a78 header whose
// byte 54 is 1) $1800-$1806 read FF FF FF FF FF 00 F7. Its RANDOM is not kept to
// the cycle: it stays FF for a dozen cycles and more after the release, where the
// counters' rule (RandomFollowsBothCountersFromTheirRelease) has changed it at
// once. Its POKEY at 0x0450 reads the same but never leaves FF.
TEST_F(PokeyMachine, RandomReadsAllOnesWhileSkctlHoldsTheCounters) {
    for (const auto& place : {std::make_pair(POKEY_AT_0450, uint16_t(0x0450)),
                              std::make_pair(POKEY_AT_4000, uint16_t(0x4000)),
                              std::make_pair(POKEY_AT_0800, uint16_t(0x0800))}) {
        SCOPED_TRACE(place.second);
        start("pokey_detect", place.first, 0, place.second);
        run_frame();
        ASSERT_EQ(Memory::ram_array[DONE], 0x5A);
        const uint8_t* r = Memory::ram_array + 0x1800;
        // Held in reset, the counters read as all ones; released, no longer.
        EXPECT_EQ(r[0], 0xFF);
        EXPECT_EQ(r[1], 0xFF);
        EXPECT_EQ(r[2], 0xFF);
        EXPECT_EQ(r[3], 0xFF);
        EXPECT_NE(r[4], 0xFF);
        EXPECT_EQ(r[5], 0x00);  // POT1: the lines count as charged at once
        EXPECT_EQ(r[6], 0xF7);  // IRQST: nothing raised, serial output done
    }
}

namespace {

// Sets the chip's time to `clocks` for direct register accesses: the frame
// driver's clock, with a one-cycle instruction so the access falls on its start.
void at(uint64_t clocks) {
    Zenthorix::line_start = clocks;
    Zenthorix::instruction_clock = 0;
    Cpu6502::cycles = 1;
}

class PokeyChip : public ::testing::Test {
protected:
    void SetUp() override {
        Region::reset();
        at(1000);
        Pokey::reset();
    }

    // The timer bits IRQST shows raised (it shows them as 0s).
    static uint8_t raised() { return uint8_t(~Pokey::read(0, Pokey::IRQST) & 0x07); }
};

}  // namespace

TEST_F(PokeyChip, RandomFollowsBothCountersFromTheirRelease) {
    // Bits each counter shifts in from the cleared state, b[j] = 1 ^ b[j-a] ^ b[j-b]
    // with b of negative j = 0: taps 14, 17 for the 17-bit one (b[0..13] = 1),
    // 5, 9 for the 9-bit one (b[0..4] = 1, b[5..8] = 0). RANDOM after t ticks is
    // the last eight inverted, the newest in bit 0.
    const struct {
        uint8_t audctl;
        uint64_t ticks;
        uint8_t random;
    } cases[] = {
        {0x00, 0, 0xFF},           {0x00, 1, 0xFE},          {0x00, 8, 0x00},
        {0x80, 8, 0x07},           {0x80, 9, 0x0F},          {0x00, 0x1FFFF + 8, 0x00},
        {0x80, 511 + 8, 0x07},     {0x80, 511, 0xFF},        {0x00, 0x1FFFF, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        Pokey::reset();
        Pokey::write(0, Pokey::AUDCTL, c.audctl);
        Pokey::write(0, Pokey::SKCTL, 0);
        at(5000);
        EXPECT_EQ(Pokey::read(0, Pokey::RANDOM), 0xFF);  // held
        Pokey::write(0, Pokey::SKCTL, 3);
        at(5000 + 4 * c.ticks);
        EXPECT_EQ(Pokey::read(0, Pokey::RANDOM), c.random);
    }
}

TEST_F(PokeyChip, TimersRaiseIrqstBitsThatIrqenAllowsAndTakesBack) {
    // 64 kHz clock: AUDF + 1 base ticks of 28 POKEY ticks, 4 clocks each.
    Pokey::write(0, 0, 0);  // AUDF1: 28 ticks
    Pokey::write(0, 2, 1);  // AUDF2: 56 ticks
    Pokey::write(0, 4, 0);  // AUDF3: channel 3 has no timer
    Pokey::write(0, 6, 2);  // AUDF4: 84 ticks
    Pokey::write(0, Pokey::IRQEN, 0x0F);
    Pokey::write(0, Pokey::STIMER, 0);
    EXPECT_EQ(raised(), 0x00);
    const struct {
        uint64_t ticks;
        uint8_t raised;
    } steps[] = {{27, 0x00}, {28, 0x01}, {55, 0x01}, {56, 0x03}, {83, 0x03}, {84, 0x07}};
    for (const auto& s : steps) {
        at(1000 + 4 * s.ticks);
        EXPECT_EQ(raised(), s.raised) << s.ticks;
    }

    // Clearing a bit of IRQEN takes its interrupt back; setting it again raises
    // nothing until the next underflow.
    Pokey::write(0, Pokey::IRQEN, 0x06);
    EXPECT_EQ(raised(), 0x06);
    Pokey::write(0, Pokey::IRQEN, 0x07);
    EXPECT_EQ(raised(), 0x06);
    at(1000 + 4 * 111);
    EXPECT_EQ(raised(), 0x06);
    at(1000 + 4 * 112);  // timer 1's fourth underflow
    EXPECT_EQ(raised(), 0x07);

    // Underflows while a timer is not allowed leave nothing behind.
    Pokey::write(0, Pokey::IRQEN, 0);
    at(1000 + 4 * 1000);
    Pokey::write(0, Pokey::IRQEN, 0x07);
    EXPECT_EQ(raised(), 0x00);
    Pokey::write(0, Pokey::IRQEN, 0x01);

    // A new AUDF counts from the next reload.
    Pokey::write(0, 0, 9);  // 280 ticks from the reload at 1008 on
    at(1000 + 4 * 1008);
    EXPECT_EQ(raised(), 0x01);
    Pokey::write(0, Pokey::IRQEN, 0x00);
    Pokey::write(0, Pokey::IRQEN, 0x01);
    at(1000 + 4 * 1287);
    EXPECT_EQ(raised(), 0x00);
    at(1000 + 4 * 1288);
    EXPECT_EQ(raised(), 0x01);
}

TEST_F(PokeyChip, OtherReadRegisters) {
    for (uint8_t reg = 0; reg <= Pokey::ALLPOT; ++reg) EXPECT_EQ(Pokey::read(0, reg), 0x00) << int(reg);
    EXPECT_EQ(Pokey::read(0, Pokey::SERIN), 0x00);
    for (uint8_t reg : {Pokey::KBCODE, uint8_t(0x0B), uint8_t(0x0C), Pokey::SKSTAT})
        EXPECT_EQ(Pokey::read(0, reg), 0xFF) << int(reg);
    // IRQST's serial-output-done bit reads 0 whatever IRQEN holds.
    EXPECT_EQ(Pokey::read(0, Pokey::IRQST), 0xF7);
    Pokey::write(0, Pokey::IRQEN, 0xFF);
    EXPECT_EQ(Pokey::read(0, Pokey::IRQST), 0xF7);
}

TEST_F(PokeyMachine, RomOrRamAt4000TakesTheReads) {
    const std::vector<uint8_t> rom(128 * 1024, 0x3C);
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    const struct {
        uint8_t type;
        uint8_t at_400f;  // SKSTAT reads 0xFF where the chip answers
    } cases[] = {{CART_BANKED, 0xFF}, {CART_LOW_BANKED, 0x3C}, {CART_BANKED_RAM, 0x00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        Cartridge::type = c.type;
        Cartridge::pokey = POKEY_AT_4000;
        Memory::reset();
        Pokey::attach(POKEY_AT_4000, 0);
        Cartridge::store();
        EXPECT_EQ(Memory::read(0x400F), c.at_400f);
        EXPECT_EQ(Memory::read(0x7FFF), c.at_400f);
    }
}

namespace {

struct TimerCase {
    uint8_t audctl, audf1, audf2, audf4, irqen;
    uint32_t period;  // POKEY ticks, one per CPU cycle
};

// Runs pokey_timer at 0x0450 and returns how many NOPs of the run were done
// when the IRQ came, or -1 when none came.
int nops_before_irq(const TimerCase& c, uint8_t may_interrupt) {
    start("pokey_timer", POKEY_AT_0450, may_interrupt, 0x0450);
    uint8_t* ram = Memory::ram_array;
    ram[0x1900] = c.audctl;
    ram[0x1901] = c.audf1;
    ram[0x1902] = c.audf2;
    ram[0x1903] = c.audf4;
    ram[0x1904] = c.irqen;
    run_frame();
    if (ram[DONE] != 0x5A) return -1;
    return ram[0x1800] | ram[0x1801] << 8;
}

}  // namespace

TEST_F(PokeyMachine, TimerIrqTakenWhereTheCpuLooks) {
    // STIMER's write falls on the last cycle of its STA, tick w; the timer
    // underflows at w + P. NOP k of the run fills ticks w + 1 + 2k and w + 2 + 2k,
    // and the 6502 looks at the IRQ line as its last cycle begins, so the
    // interrupt follows the first NOP with w + P <= w + 2 + 2k:
    // k = ceil((P - 2) / 2), and the pushed address is k + 1 NOPs into the run.
    const TimerCase cases[] = {
        {0x40, 13, 0, 0, 0x01, 13 + 4},            // channel 1 at 1.79 MHz: AUDF1 + 4
        {0x40, 14, 0, 0, 0x01, 14 + 4},
        {0x40, 15, 0, 0, 0x01, 15 + 4},
        {0x00, 0, 0, 0, 0x01, 28},                 // 64 kHz: 28 ticks a count
        {0x00, 0, 1, 0, 0x02, 2 * 28},             // timer 2
        {0x01, 0, 0, 0, 0x04, 114},                // timer 4 at 15 kHz: 114 ticks a count
        {0x50, 10, 0, 0, 0x02, 10 + 7},            // channels 1 and 2 joined at 1.79 MHz
        {0x00, 200, 200, 0, 0x04, 28},             // only the allowed timer counts
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.period);
        const int k = int(c.period - 2 + 1) / 2;
        EXPECT_EQ(nops_before_irq(c, POKEY_AT_0450), k + 1);
        const uint8_t* r = Memory::ram_array + 0x1800;
        EXPECT_EQ(r[2], uint8_t(~(c.irqen | 0x08)));  // IRQST in the handler
        EXPECT_EQ(r[3], 0xF7);                        // and once IRQEN is cleared
    }
}

TEST_F(PokeyMachine, OnlyTheCartridgesIrqBitsReachTheCpu) {
    const TimerCase c{0x00, 0, 0, 0, 0x01, 28};
    EXPECT_EQ(nops_before_irq(c, POKEY_AT_4000), -1);
    // The run ended without an interrupt, though the chip raised its bit.
    EXPECT_EQ(Memory::ram_array[DONE], 0xEE);
    EXPECT_EQ(Memory::ram_array[0x1802], 0xF6);
    EXPECT_FALSE(Pokey::irq_possible);
}

TEST_F(PokeyMachine, IrqRaisedUnderSeiWaitsOneInstructionAfterCli) {
    start("pokey_cli", POKEY_AT_0450, POKEY_AT_0450, 0);
    run_frame();
    ASSERT_EQ(Memory::ram_array[DONE], 0x5A);
    EXPECT_EQ(Memory::ram_array[0x1800], 1);  // after the first NOP past CLI
}

TEST_F(PokeyMachine, AStateCarriesBothChipsOnWhereTheyWere) {
    const std::string path = std::string(::testing::TempDir()) + "/pokey_state.sta";
    start("pokey_tone", POKEY_AT_0440 | POKEY_AT_0450, 0, 0x0450, 0x0440);
    for (int i = 0; i < 3; ++i) run_frame();
    ASSERT_EQ(Memory::ram_array[DONE], 0x5A);
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    std::vector<std::vector<int>> after_save;
    for (int i = 0; i < 3; ++i) after_save.push_back(run_frame());

    // A fresh run stands elsewhere: the tone not yet set up, the counters at their start.
    start("pokey_tone", POKEY_AT_0440 | POKEY_AT_0450, 0, 0x0450, 0x0440);
    ASSERT_TRUE(Zenthorix::load_state(path));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run_frame(), after_save[i]) << "frame " << i;
    std::remove(path.c_str());
}
