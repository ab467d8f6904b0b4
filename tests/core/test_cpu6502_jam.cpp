// A JAM in the running machine: the CPU stays on it and takes no DLI while the
// frames, MARIA and the timer go on; a save state keeps it; a reset ends it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Riot.h"
#include "core/Zenthorix.h"

namespace {

constexpr uint16_t DLI_COUNT = 0x41;  // counted by maria_dli.s's handler
constexpr uint16_t JAM_AT = 0x1900;

void start_dli_program() {
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_file(std::string(TEST_ROM_DIR) + "/maria_dli.bin"));
    Cartridge::flags = 0;
    Zenthorix::reset();
    Memory::ram_array[0x40] = 0x40;  // CTRL: DMA on
    for (int f = 0; f < 2; ++f) Zenthorix::execute_frame(ConsoleInput{});
    ASSERT_EQ(Memory::ram_array[DLI_COUNT], 4);
}

// Sends the CPU to a JAM in RAM, as a program that strays there would.
void jam_in_ram() {
    Memory::ram_array[JAM_AT] = 0x72;
    Cpu6502::pc = JAM_AT;
}

}  // namespace

TEST(CpuJam, FramesGoOnWithoutTheCpu) {
    start_dli_program();
    jam_in_ram();
    Riot::running = true;
    Riot::elapsed = false;
    Riot::timer_interval = 1;
    Riot::timer_count = 0x7FFFFF;
    const int32_t count_before = Riot::timer_count;
    const uint8_t s_before = Cpu6502::s;
    Memory::ram_array[0x20] = 0x55;  // BACKGRND, as a cheat might set it
    for (int f = 0; f < 3; ++f) Zenthorix::execute_frame(ConsoleInput{});
    EXPECT_TRUE(Cpu6502::jammed);
    EXPECT_EQ(Cpu6502::pc, JAM_AT);
    EXPECT_EQ(Cpu6502::s, s_before) << "an interrupt was taken";
    EXPECT_EQ(Memory::ram_array[DLI_COUNT], 4) << "a DLI handler ran";
    // MARIA went on drawing: in the new background, as no handler changed it.
    EXPECT_EQ(Maria::frame_buffer[100 * Maria::FRAME_WIDTH], 0x55);
    // Three frames of 263 lines of 113.5 cycles passed for the timer (which runs
    // through MARIA's halts too), within one instruction at either end.
    const int32_t passed = count_before - Riot::timer_count;
    EXPECT_NEAR(passed, 3 * 263 * 113.5, 8);

    Zenthorix::reset();
    EXPECT_FALSE(Cpu6502::jammed);
    Memory::ram_array[0x40] = 0x40;
    Zenthorix::execute_frame(ConsoleInput{});
    EXPECT_EQ(Memory::ram_array[DLI_COUNT], 2) << "the program runs again after a reset";
}

TEST(CpuJam, SaveStatesKeepIt) {
    const std::string path = std::string(TEST_BINARY_DIR) + "/jam_state.sta";
    start_dli_program();
    jam_in_ram();
    Zenthorix::execute_frame(ConsoleInput{});
    ASSERT_TRUE(Cpu6502::jammed);
    ASSERT_TRUE(Zenthorix::save_state(path, false));

    Zenthorix::reset();
    ASSERT_FALSE(Cpu6502::jammed);
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_TRUE(Cpu6502::jammed);
    EXPECT_EQ(Cpu6502::pc, JAM_AT);
    const uint8_t count = Memory::ram_array[DLI_COUNT];
    for (int f = 0; f < 2; ++f) Zenthorix::execute_frame(ConsoleInput{});
    EXPECT_EQ(Memory::ram_array[DLI_COUNT], count) << "a DLI handler ran after the load";
    EXPECT_EQ(Cpu6502::pc, JAM_AT);

    // A state saved while running loads running.
    start_dli_program();
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    jam_in_ram();
    Zenthorix::execute_frame(ConsoleInput{});
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_FALSE(Cpu6502::jammed);
    std::remove(path.c_str());
}
