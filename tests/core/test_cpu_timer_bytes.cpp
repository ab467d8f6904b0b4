#include <gtest/gtest.h>

#include <initializer_list>

#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Memory.h"

namespace {

using namespace Cpu6502;

constexpr uint16_t INTIM = 0x0284, TIMINT = 0x0285;

class CpuTimerBytesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cartridge::release();
        Cartridge::flags = 0;
        Memory::reset();
        a = x = y = 0;
        p = FLAG_U;
        s = 0xFF;
    }
};

}  // namespace

// Opcode and operand bytes are read through the bus like any other: those on
// 0x0284-0x0287 read INTIM (0x0284, 0x0286) or TIMINT (0x0285, 0x0287) and clear
// TIMINT's flag, and an instruction merely next to them leaves the flag alone.
// Every case has INTIM = 0x30 and TIMINT = 0x80 before it runs; 0x0286 and 0x0287
// hold bytes of their own that only a read past the bus would see.
TEST_F(CpuTimerBytesTest, InstructionsOnTheTimerRegisters) {
    struct Case {
        const char* what;
        uint16_t at;
        std::initializer_list<uint8_t> code;  // bytes from `at` up to 0x0283
        uint8_t intim, timint;                // what 0x0284 and 0x0285 hold
        uint8_t a;                            // A afterwards
        uint8_t timint_after;
        uint16_t pc_after;
    };
    const Case cases[] = {
        // LDA $3010: the operand's high byte is INTIM.
        {"LDA abs at 0x0282", 0x0282, {0xAD, 0x10}, 0x30, 0x80, 0x5A, 0x00, 0x0285},
        // LDA #: the operand is INTIM.
        {"LDA # at 0x0283", 0x0283, {0xA9}, 0x30, 0x80, 0x30, 0x00, 0x0285},
        // NOP reads no operand.
        {"NOP at 0x0283", 0x0283, {0xEA}, 0x30, 0x80, 0x00, 0x80, 0x0284},
        // LDA $0000: both operand bytes below 0x0284.
        {"LDA abs at 0x0281", 0x0281, {0xAD, 0x00, 0x00}, 0x30, 0x80, 0x00, 0x80, 0x0284},
        // The opcode is TIMINT as it was (0xA5, LDA zero page), its operand the INTIM
        // alias at 0x0286: LDA $30.
        {"opcode at 0x0285", 0x0285, {}, 0x30, 0xA5, 0x77, 0x25, 0x0287},
        // The opcode is the INTIM alias (0xA9, LDA #), its operand the TIMINT alias,
        // read after the opcode cleared the flag.
        {"opcode at 0x0286", 0x0286, {}, 0xA9, 0x9C, 0x1C, 0x1C, 0x0288},
    };
    for (const Case& c : cases) {
        SetUp();
        uint16_t addr = c.at;
        for (uint8_t b : c.code) Memory::ram_array[addr++] = b;
        Memory::ram_array[INTIM] = c.intim;
        Memory::ram_array[TIMINT] = c.timint;
        Memory::ram_array[0x0286] = 0x50;  // a plain fetch at 0x0286 would read LDA $50
        Memory::ram_array[0x0287] = 0x33;
        Memory::ram_array[0x3010] = 0x5A;
        Memory::ram_array[0x0030] = 0x77;
        Memory::ram_array[0x0050] = 0x11;
        pc = c.at;
        execute_instruction();
        EXPECT_EQ(a, c.a) << c.what;
        EXPECT_EQ(Memory::ram_array[TIMINT], c.timint_after) << c.what;
        EXPECT_EQ(pc, c.pc_after) << c.what;
    }
}

// Code that falls through page 2 reaches them too; a run ends after each
// instruction that starts among them.
TEST_F(CpuTimerBytesTest, ARunFallingThroughPageTwoReadsThemThroughTheBus) {
    for (uint16_t at = 0x0270; at < 0x0283; ++at) Memory::ram_array[at] = 0xEA;  // NOPs
    Memory::ram_array[0x0283] = 0xA9;  // LDA #: the operand is INTIM
    Memory::ram_array[INTIM] = 0x30;
    Memory::ram_array[TIMINT] = 0x80;
    pc = 0x0270;
    const uint32_t limit = 4 * (19 * 2 + 2 + 10);
    const uint32_t clock = run(0, limit, false);
    EXPECT_EQ(clock, 4u * 19 * 2);  // the last NOP was at 0x0282
    EXPECT_EQ(pc, 0x0283);
    run(clock, limit, false);
    EXPECT_EQ(a, 0x30);
    EXPECT_EQ(Memory::ram_array[TIMINT], 0x00);
    EXPECT_EQ(pc, 0x0285);
}
