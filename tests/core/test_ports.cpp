// The joystick modes and the driven port lines, through the whole machine.
#include <gtest/gtest.h>

#include <string>

#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Database.h"
#include "core/Memory.h"
#include "core/Riot.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

class PortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_database = Database::filename;
        Database::filename = "/nonexistent/zenthorix.dat";
        Bios::enabled = false;
        const std::vector<uint8_t> rom = test_files::read_rom("ports.bin");
        ASSERT_EQ(bridge_load_cartridge_buffer(rom.data(), uint32_t(rom.size())), 0);
    }
    void TearDown() override { Database::filename = saved_database; }

    // Two frames, so that every sample of the last pass saw this input.
    static void run(const ConsoleInput& input) {
        Zenthorix::execute_frame(input);
        Zenthorix::execute_frame(input);
    }
    static uint8_t at(uint16_t address) { return Memory::ram_array[address]; }

    std::string saved_database;
};

}  // namespace

// INPT0-3 always show each button; INPT4/5 show "either button" only for a stick in
// one-button mode, and 0x80 in two-button mode. The reference emulator gives the same
// bytes at $1800-$1817, e.g. for both buttons of stick 2:
//   ZEN_PRESS=':buttons|P2 Button 1,:buttons|P2 Button 2' tools/mame/run.sh build/roms/ports.a78 60 OUT
TEST_F(PortsTest, FireButtonsInBothModesForEveryCombination) {
    struct Block {
        uint16_t at;
        bool two_button_1, two_button_2;
    };
    const Block blocks[] = {
        {0x1800, false, false},  // CTLSWB $14, SWCHB $14
        {0x1806, true, true},    // SWCHB $00
        {0x180C, true, false},   // SWCHB $10
        {0x1812, false, false},  // CTLSWB $00: the low outputs drive nothing
    };
    for (int buttons = 0; buttons < 16; ++buttons) {
        ConsoleInput input{};
        input[INPUT_J1_FIRE1] = buttons & 1;
        input[INPUT_J1_FIRE2] = buttons & 2;
        input[INPUT_J2_FIRE1] = buttons & 4;
        input[INPUT_J2_FIRE2] = buttons & 8;
        const uint8_t passes = at(0x181D);
        run(input);
        ASSERT_NE(at(0x181D), passes) << "the program stopped";
        for (const Block& b : blocks) {
            SCOPED_TRACE("buttons " + std::to_string(buttons) + " block " + std::to_string(b.at));
            for (int i = 0; i < 4; ++i) EXPECT_EQ(at(uint16_t(b.at + i)), (buttons >> i & 1) ? 0x80 : 0x00) << "INPT" << i;
            EXPECT_EQ(at(uint16_t(b.at + 4)), b.two_button_1 || !(buttons & 3) ? 0x80 : 0x00) << "INPT4";
            EXPECT_EQ(at(uint16_t(b.at + 5)), b.two_button_2 || !(buttons & 12) ? 0x80 : 0x00) << "INPT5";
        }
    }
}

// Driven lines read back the output register; the others the joysticks. The reference
// emulator gives 0xAD 0x75 0x0F 0x7D for $1818-$181B with the same two directions held
// (ZEN_PRESS=':joysticks|P1 Right,:joysticks|P2 Down'). It reads SWCHB as 0xFF, not 0xDF:
// it pulls the lines nobody drives high, where this console reads its bits 2, 4, 5 as 0.
TEST_F(PortsTest, DrivenLinesReadBackWhatWasWritten) {
    ConsoleInput input{};
    input[INPUT_J1_RIGHT] = 1;  // bit 7 low
    input[INPUT_J2_DOWN] = 1;   // bit 1 low: the sticks give 0x7D
    run(input);
    EXPECT_EQ(at(0x1818), 0xAD);  // high nibble of $A5, low of 0x7D
    EXPECT_EQ(at(0x1819), 0x75);  // low nibble of $A5, high of 0x7D
    EXPECT_EQ(at(0x181A), 0x0F);
    EXPECT_EQ(at(0x181B), 0x7D);
    EXPECT_EQ(at(0x181C), 0xDF);  // the switches 0xCB with the driven bits 2 and 4 high
}

// A console reset lets go of every line: one-button mode and no outputs.
TEST(PortsPowerOn, ResetReleasesTheLines) {
    Riot::reset();
    Memory::reset();
    Memory::write(Riot::CTLSWB, 0x14);
    Memory::write(Riot::SWCHB, 0x00);
    Memory::write(Riot::CTLSWA, 0xFF);
    Memory::write(Riot::SWCHA, 0x00);
    ConsoleInput input{};
    input[INPUT_J1_FIRE1] = 1;
    Riot::update_ports(input);
    EXPECT_EQ(Memory::read(Riot::SWCHA), 0x00);
    EXPECT_EQ(Memory::ram_array[Riot::INPT0 + 4], 0x80);
    Riot::reset();
    Memory::reset();
    Riot::update_ports(input);
    EXPECT_EQ(Memory::read(Riot::SWCHA), 0xFF);
    EXPECT_EQ(Memory::read(Riot::CTLSWA), 0x00);
    EXPECT_EQ(Memory::ram_array[Riot::INPT0 + 4], 0x00);
    EXPECT_EQ(Memory::ram_array[Riot::SWCHB], 0xCB);
}
