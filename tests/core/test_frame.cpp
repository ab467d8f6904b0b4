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
#include "core/Tia.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_rom;

// Loads a 32K headerless program (type 0, mapped at 0x8000) and resets.
void boot(const std::string& name, uint32_t flags = 0) {
    std::vector<uint8_t> rom = read_rom(name);
    ASSERT_EQ(rom.size(), 0x8000u) << name;
    Bios::enabled = false;
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = 0;
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    Cartridge::flags = flags;
    Zenthorix::reset();
}

uint16_t count() { return Memory::ram_array[0x41] | (Memory::ram_array[0x42] << 8); }

// Iterations of the counting loop during the second frame.
uint16_t second_frame_count(uint8_t mode, uint32_t flags) {
    boot("frame_count.bin", flags);
    Memory::ram_array[0x40] = mode;
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    uint16_t first = count();
    Zenthorix::execute_frame(input);
    return uint16_t(count() - first);
}

}  // namespace

// A frame is 262 lines of 114 CPU cycles: 29868 cycles. The counting loop
// spends 2055 cycles per 256 iterations (255 x 8, then 5 + 2 + 5 + 3).
constexpr double CYCLES_PER_ITERATION = 2055.0 / 256.0;
// With DMA on, lines 16-258 each cost 31 clocks, line 16 38: 7540 clocks.
constexpr double DMA_CYCLES_PER_FRAME = 7540.0 / 4.0;

TEST(FrameDriver, CpuGetsAWholeFrameWithoutDmaCharging) {
    const double expected = 29868.0 / CYCLES_PER_ITERATION;
    for (uint32_t flags : {0u, 0x01u}) {
        uint16_t n = second_frame_count(0, flags);  // DMA off: nothing to charge
        EXPECT_NEAR(n, expected, 2.0) << "flags " << flags;
    }
    // DMA on but not charged.
    EXPECT_NEAR(second_frame_count(1, 0), expected, 2.0);
}

TEST(FrameDriver, DmaClocksAreChargedWithFlag01) {
    const double expected = (29868.0 - DMA_CYCLES_PER_FRAME) / CYCLES_PER_ITERATION;
    EXPECT_NEAR(second_frame_count(1, 0x01), expected, 2.0);
}

TEST(FrameDriver, WsyncHaltsUntilTheEndOfTheLine) {
    // One iteration per scanline, whatever the DMA costs.
    EXPECT_EQ(second_frame_count(2, 0), 262);
    EXPECT_EQ(second_frame_count(3, 0), 262);
    EXPECT_EQ(second_frame_count(3, 0x01), 262);
    EXPECT_EQ(Memory::ram_array[0x24], 0);
}

TEST(FrameDriver, WsyncFlagsLetTheCpuRunOn) {
    // 14 cycles per iteration (5 + 3 + 3 + 3) when WSYNC does not halt.
    const double expected = 29868.0 / 14.0;
    EXPECT_NEAR(second_frame_count(2, 0x02), expected, 3.0);
    EXPECT_EQ(Memory::ram_array[0x24], 1);  // stays pending
    EXPECT_NEAR(second_frame_count(2, 0x80), expected, 3.0);
    EXPECT_EQ(Memory::ram_array[0x24], 0);  // the write never landed
}

TEST(FrameDriver, MstatMarksTheVerticalBlank) {
    boot("frame_mstat.bin");
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    Zenthorix::execute_frame(input);
    // Sample i was taken on line i + 1 of the first frame, i - 261 of the second.
    for (int i = 0; i < 524; ++i) {
        int line = i < 262 ? i + 1 : i - 261;
        bool first_frame = i < 262;
        uint8_t expected = (line >= 258 || (!first_frame && line < 16)) ? 0x80 : 0x00;
        ASSERT_EQ(Memory::ram_array[0x1800 + i], expected) << "sample " << i;
    }
    EXPECT_EQ(Maria::scanline, 263);
}

TEST(FrameDriver, ResetStartsAtClockSixAndFramesFillTheSoundBuffers) {
    boot("frame_count.bin");
    EXPECT_TRUE(Zenthorix::is_active());
    EXPECT_EQ(Zenthorix::line_cycles, 6u);
    EXPECT_EQ(Cpu6502::pc, 0x8000);
    EXPECT_EQ(Cpu6502::p, 0x26);
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    EXPECT_EQ(Tia::tia_position, 0);  // 524 samples wrap it back to the start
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
