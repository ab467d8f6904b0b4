#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Tia.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_rom;

// Loads a 32K headerless program (type 0, mapped at 0x8000) and resets; `patch`
// may change the image first.
void boot(const std::string& name, uint32_t flags = 0, void (*patch)(std::vector<uint8_t>&, uint8_t) = nullptr,
          uint8_t value = 0) {
    std::vector<uint8_t> rom = read_rom(name);
    ASSERT_EQ(rom.size(), 0x8000u) << name;
    if (patch) patch(rom, value);
    Bios::enabled = false;
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = 0;
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    Cartridge::flags = flags;
    Zenthorix::reset();
}

// frame_count reads its mode, inverted, from the last byte before the vectors.
void set_mode(std::vector<uint8_t>& rom, uint8_t mode) { rom[0x7FF9] = uint8_t(~mode); }

uint16_t count() { return Memory::ram_array[0x41] | (Memory::ram_array[0x42] << 8); }

// Passes of frame_count's loop during the second frame.
uint16_t second_frame_count(uint8_t mode, uint32_t flags = 0) {
    boot("frame_count.bin", flags, set_mode, mode);
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    uint16_t first = count();
    Zenthorix::execute_frame(input);
    return uint16_t(count() - first);
}

constexpr int DMA = 1, WSYNC = 2, HEAVY = 4, SLOW = 8, FULL = 16;

}  // namespace

// A frame is 263 lines of 113.5 CPU cycles: 29850.5 cycles. The counting loop
// spends 2055 cycles per 256 passes (255 x 8, then 5 + 2 + 5 + 3).
constexpr double FRAME_CYCLES = 263 * 113.5;
constexpr double CYCLES_PER_PASS = 2055.0 / 256.0;

// Lines 16-257 run DMA. The first zone of 16 lines gets a 17th (line 16 loads it
// and does not count), so zones end on lines 32, 48, ... 256: 15 of the 242 lines
// fetch a DLL entry for 6 clocks more. Each line is charged in whole cycles.
constexpr double DMA_LINES = 242, ZONE_ENDS = 15;
constexpr double dma_cycles(double line_clocks) {
    auto cycles = [](double clocks) { return double(int((clocks + 3) / 4)); };
    return (DMA_LINES - ZONE_ENDS) * cycles(line_clocks) + ZONE_ENDS * cycles(line_clocks + 6);
}

// The reference emulator ran each mode for frames 30 to 31 of the same image
// (tools/mame/run.sh with ZEN_RANGES=0040-0042 at frames 30 and 31, the mode
// byte at 0x7FF9 of frame_count.bin patched; tools/mame/figures.sh does it all)
// and counted 3719, 3594, 1635, 508
// passes without WSYNC, and 263 and 142 with it.
TEST(FrameDriver, LoopPassesPerFrameFollowTheDmaCosts) {
    struct Case {
        int mode;
        double cpu_cycles;
        double reference;
    } cases[] = {
        {0, FRAME_CYCLES, 3719},
        // 16 clocks a line for an empty list.
        {DMA, FRAME_CYCLES - dma_cycles(16), 3594},
        // Two extended indirect headers of 20 one-byte characters: 16 + 2 x (10 + 20 x 6) = 276.
        {DMA | HEAVY, FRAME_CYCLES - dma_cycles(276), 1635},
        // A walk cut at 426 clocks leaves the CPU the 7 cycles before the DMA's start.
        {DMA | FULL, FRAME_CYCLES - DMA_LINES * (113.5 - 7), 508},
    };
    for (const Case& c : cases) {
        const double expected = c.cpu_cycles / CYCLES_PER_PASS;
        EXPECT_NEAR(expected, c.reference, 1.0) << "mode " << c.mode;
        EXPECT_NEAR(second_frame_count(uint8_t(c.mode)), expected, 1.5) << "mode " << c.mode;
        // Flag 0x01 once asked for DMA to be charged; it always is now.
        EXPECT_EQ(second_frame_count(uint8_t(c.mode), 0x01), second_frame_count(uint8_t(c.mode))) << "mode " << c.mode;
    }
}

TEST(FrameDriver, WsyncHaltsUntilTheNextLine) {
    // One pass per line when a pass fits in what DMA leaves of a line.
    for (int mode : {WSYNC, WSYNC | DMA, WSYNC | DMA | HEAVY, WSYNC | DMA | SLOW}) {
        EXPECT_EQ(second_frame_count(uint8_t(mode)), 263) << "mode " << mode;
        EXPECT_EQ(Memory::ram_array[0x24], 0);
    }
    // A pass of 59 cycles (5 + 3 + 3 + 2 + 2 + 38 + 3 + 3) does not fit in the
    // 113.5 - 69 cycles a heavy line leaves, so each pass on lines 16-257 takes two of them:
    // 21 lines without DMA and 242 / 2 pairs. The reference emulator counts 142 too.
    EXPECT_EQ(second_frame_count(uint8_t(WSYNC | DMA | HEAVY | SLOW)), 21 + 242 / 2);
}

TEST(FrameDriver, WsyncFlagsLetTheCpuRunOn) {
    // 22 cycles per pass (5 + 3 + 3 + 2 + 3 + 3 + 3), 4 more once in 256, when WSYNC does not halt.
    const double expected = FRAME_CYCLES / (22.0 + 4.0 / 256);
    EXPECT_NEAR(second_frame_count(uint8_t(WSYNC), 0x02), expected, 3.0);
    EXPECT_EQ(Memory::ram_array[0x24], 1);  // stays pending
    EXPECT_NEAR(second_frame_count(uint8_t(WSYNC), 0x80), expected, 3.0);
    EXPECT_EQ(Memory::ram_array[0x24], 0);  // the write never landed
}

// frame_mstat samples MSTAT after a WSYNC on each line from line 259 on. The
// reference emulator's samples (tools/mame/figures.sh: run.sh on frame_mstat
// with ZEN_RANGES=1800-192B, frame 10) change at 20 (line 16), 262 (line 258) and 283.
TEST(FrameDriver, MstatMarksTheVerticalBlank) {
    boot("frame_mstat.bin");
    EXPECT_EQ(Memory::ram_array[0x28], 0x80);  // the console starts in the vertical blank
    ConsoleInput input{};
    for (int frame = 0; frame < 4; ++frame) Zenthorix::execute_frame(input);
    for (int i = 0; i < 300; ++i) {
        const int line = (259 + i) % 263;
        const uint8_t expected = (line >= 258 || line < 16) ? 0x80 : 0x00;
        ASSERT_EQ(Memory::ram_array[0x1800 + i], expected) << "sample " << i << ", line " << line;
    }
    EXPECT_EQ(Maria::scanline, 263);
}

// frame_dli: the reference emulator (tools/mame/figures.sh: run.sh on frame_dli
// with ZEN_RANGES=0040-007F, frame 10) reads 0x6F at 0x60, 24 at 0x63 and 0xFF at 0x64.
TEST(FrameDriver, DisplayListInterruptsReachTheCpuAfterTheDma) {
    boot("frame_dli.bin");
    ConsoleInput input{};
    for (int frame = 0; frame < 3; ++frame) Zenthorix::execute_frame(input);
    const uint8_t* ram = Memory::ram_array;
    // Zone 0 (offset 3) covers lines 16-20 and loads zone 1's entry, with its DLI,
    // on line 20. From the timer's start on line 19 (6 cycles in) to the handler's
    // read: 107.5 cycles of line 19, 7 of line 20 before its DMA, the DMA's
    // 16 + 6 + 17 = 39 clocks charged as 10 cycles, 7 for the interrupt, then
    // PHA, LDA, BNE and LDA INTIM (3 + 3 + 2 + 4): 143.5, so 255 - 144 = 111.
    EXPECT_EQ(ram[0x60], 111);
    // Zone 1 (lines 21-23) loads zone 2's entry on line 23, where WSYNC holds the
    // CPU from before the DMA: the CPU takes the interrupt after the INX that
    // starts line 24.
    EXPECT_EQ(ram[0x63], 24);
    // 2 lines (227 cycles) from the timer's start on line 22 to line 24, then INX,
    // the interrupt and 21 cycles to the read: 255 or 256 cycles, depending on
    // how the half cycles fall (the reference reads 0xFF).
    EXPECT_TRUE(ram[0x64] == 0x00 || ram[0x64] == 0xFF) << int(ram[0x64]);
    EXPECT_GE(ram[0x62], 2 * 3);  // two interrupts every frame
    EXPECT_FALSE(Maria::nmi_pending);
}

TEST(FrameDriver, ResetStartsAtClockSix) {
    boot("frame_count.bin");
    EXPECT_TRUE(Zenthorix::is_active());
    EXPECT_EQ(Zenthorix::line_cycles, 6u);
    EXPECT_EQ(Cpu6502::pc, 0x8000);
    EXPECT_EQ(Cpu6502::p, 0x26);
}

// The chips sample twice per 456 clocks, lines or no lines: a frame of 263 x 454
// clocks carries 523.7 samples, so frames hold 523 or 524 and the fraction goes
// on to the next. Every frame's samples start at the start of the buffers.
TEST(FrameDriver, FramesCarryTheSoundChipsOwnSampleCount) {
    boot("frame_count.bin");
    Cartridge::pokey = 1;
    ConsoleInput input{};
    uint32_t total = 0;
    for (uint32_t frame = 1; frame <= 100; ++frame) {
        Zenthorix::execute_frame(input);
        const uint32_t n = Region::tia_samples_per_frame;
        ASSERT_TRUE(n == 523 || n == 524) << "frame " << frame;
        EXPECT_EQ(Region::pokey_samples_per_frame, n);
        total += n;
        ASSERT_EQ(total, frame * 263 * 454 / 228) << "frame " << frame;
        EXPECT_EQ(Tia::tia_position, 0);
        EXPECT_EQ(Pokey::pokey_position, 0);
    }
    Cartridge::pokey = 0;
}

TEST(FrameDriver, ResetWithoutCartridgeChangesNothing) {
    boot("frame_count.bin");
    Zenthorix::set_paused(true);
    Cartridge::release();
    Memory::ram_array[0x1234] = 0x77;
    Zenthorix::reset();
    EXPECT_TRUE(Zenthorix::is_paused());
    EXPECT_EQ(Memory::ram_array[0x1234], 0x77);
    Zenthorix::close();
    EXPECT_FALSE(Zenthorix::is_active());
    Zenthorix::set_paused(true);  // ignored while inactive
    EXPECT_FALSE(Zenthorix::is_paused());
}
