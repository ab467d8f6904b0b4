#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Memory.h"

namespace {

using namespace Cpu6502;

constexpr uint16_t CODE = 0x0400;

class CpuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cartridge::release();
        Cartridge::flags = 0;
        Memory::reset();
        Cpu6502::a = Cpu6502::x = Cpu6502::y = 0;
        Cpu6502::p = FLAG_U;
        Cpu6502::s = 0xFF;
        Cpu6502::pc = CODE;
    }

    // Places the bytes at `at` and points PC at them.
    static void load(std::initializer_list<uint8_t> bytes, uint16_t at = CODE) {
        uint16_t addr = at;
        for (uint8_t b : bytes) Memory::ram_array[addr++] = b;
        Cpu6502::pc = at;
    }

    static void poke(uint16_t addr, uint8_t v) { Memory::ram_array[addr] = v; }
    static uint8_t peek(uint16_t addr) { return Memory::ram_array[addr]; }
};

std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

}  // namespace

// Immediate-mode arithmetic and logic: every case starts from P = 0x20 | p_in
// and is checked against the whole status byte.
TEST_F(CpuTest, ArithmeticAndCompareFlags) {
    constexpr uint8_t N = FLAG_N, V = FLAG_V, U = FLAG_U, D = FLAG_D, Z = FLAG_Z, C = FLAG_C;
    constexpr uint8_t ADC = 0x69, SBC = 0xE9, CMP = 0xC9, CPX = 0xE0, CPY = 0xC0;
    constexpr uint8_t AND = 0x29, ORA = 0x09, EOR = 0x49;
    struct Case {
        const char* what;
        uint8_t opcode, p_in, reg, operand, a_out, p_out;
    };
    const Case cases[] = {
        // binary ADC
        {"50+50 overflows into N", ADC, 0, 0x50, 0x50, 0xA0, U | N | V},
        {"FF+01 carries to zero", ADC, 0, 0xFF, 0x01, 0x00, U | Z | C},
        {"01+01+C", ADC, C, 0x01, 0x01, 0x03, U},
        {"80+FF: carry and overflow", ADC, 0, 0x80, 0xFF, 0x7F, U | V | C},
        // binary SBC (C set = no borrow)
        {"50-F0 borrows, no overflow", SBC, C, 0x50, 0xF0, 0x60, U},
        {"50-B0 overflows", SBC, C, 0x50, 0xB0, 0xA0, U | N | V},
        {"00-00 with borrow", SBC, 0, 0x00, 0x00, 0xFF, U | N},
        {"05-05 is zero", SBC, C, 0x05, 0x05, 0x00, U | Z | C},
        // decimal ADC. 58+46: lo 14 -> 20 and hi 10 (N from bit 3 of 10,
        // V from 58 ^ A0), then hi 16 -> carry, A = 0x04.
        {"BCD 58+46", ADC, D, 0x58, 0x46, 0x04, U | D | N | V | C},
        // 80+80: hi 16 before correction: N clear, V set; A = (22 << 4) & FF;
        // Z from the binary sum 0x100, whose low eight bits are 0.
        {"BCD 80+80 sets Z from the binary sum", ADC, D, 0x80, 0x80, 0x60, U | D | V | Z | C},
        // An invalid digit: lo 0F+01 = 10 > 9 gives 16, so A = 0x16.
        {"BCD 0F+01", ADC, D, 0x0F, 0x01, 0x16, U | D},
        {"BCD 00+00 sets Z", ADC, D, 0x00, 0x00, 0x00, U | D | Z},
        // 99+00+C gives A = 0 but the binary sum 0x9A is not 0, so Z stays clear.
        {"BCD 99+00+C", ADC, D | C, 0x99, 0x00, 0x00, U | D | N | C},
        {"BCD 12+34", ADC, D, 0x12, 0x34, 0x46, U | D},
        // decimal SBC: flags from the binary difference, A from the nibbles
        {"BCD 10-01", SBC, D | C, 0x10, 0x01, 0x09, U | D | C},
        {"BCD 00-01 wraps to 99", SBC, D | C, 0x00, 0x01, 0x99, U | D | N},
        {"BCD 46-12 with borrow", SBC, D, 0x46, 0x12, 0x33, U | D | C},
        {"BCD 21-34", SBC, D | C, 0x21, 0x34, 0x87, U | D | N},
        // A digit is corrected only when it borrows: 0F-00 stays 0F; the low
        // digit of 20-0F is 0 - 15 - 6, B with a borrow, so A = 20 - 10 + 0B.
        {"BCD 0F-00 keeps the invalid digit", SBC, D | C, 0x0F, 0x00, 0x0F, U | D | C},
        {"BCD 20-0F borrows once", SBC, D | C, 0x20, 0x0F, 0x1B, U | D | C},
        // compares leave the register alone
        {"CMP equal", CMP, 0, 0x40, 0x40, 0x40, U | Z | C},
        {"CMP below", CMP, C, 0x40, 0x41, 0x40, U | N},
        {"CMP below, result bit 7", CMP, 0, 0x40, 0xC0, 0x40, U | N},
        {"CMP above, result bit 7", CMP, 0, 0xC0, 0x40, 0xC0, U | N | C},
        {"CMP above", CMP, 0, 0x41, 0x40, 0x41, U | C},
        {"AND to zero", AND, N, 0xF0, 0x0F, 0x00, U | Z},
        {"ORA sets N", ORA, Z, 0x01, 0x80, 0x81, U | N},
        {"EOR", EOR, C | V, 0xFF, 0x0F, 0xF0, U | N | V | C},
    };
    for (const Case& c : cases) {
        SetUp();
        load({c.opcode, c.operand});
        p = uint8_t(FLAG_U | c.p_in);
        a = c.reg;
        EXPECT_EQ(execute_instruction(), 2u) << c.what;
        EXPECT_EQ(hex(a), hex(c.a_out)) << c.what;
        EXPECT_EQ(hex(p), hex(c.p_out)) << c.what;
        EXPECT_EQ(pc, CODE + 2) << c.what;
    }

    // CPX / CPY compare their own register.
    for (uint8_t opc : {CPX, CPY}) {
        SetUp();
        load({opc, 0x10});
        a = 0x00;
        (opc == CPX ? x : y) = 0x20;
        execute_instruction();
        EXPECT_EQ(hex(p), hex(U | C)) << hex(opc);
    }
}

// Accumulator shifts act on A, the memory forms on 0x0010.
TEST_F(CpuTest, ShiftsRotatesAndIncrements) {
    constexpr uint8_t N = FLAG_N, Z = FLAG_Z, C = FLAG_C, U = FLAG_U;
    struct Case {
        const char* what;
        uint8_t opcode;
        bool memory;
        uint8_t p_in, in, out, p_out;
        uint32_t cycles;
    };
    const Case cases[] = {
        {"ASL A", 0x0A, false, 0, 0x81, 0x02, U | C, 2},
        {"LSR A clears N", 0x4A, false, N, 0x01, 0x00, U | Z | C, 2},
        {"ROL A shifts C in", 0x2A, false, C, 0x80, 0x01, U | C, 2},
        {"ROR A shifts C in", 0x6A, false, C, 0x01, 0x80, U | N | C, 2},
        {"ROR A without C", 0x6A, false, 0, 0x02, 0x01, U, 2},
        {"ASL zp", 0x06, true, 0, 0x40, 0x80, U | N, 5},
        {"LSR zp", 0x46, true, 0, 0x03, 0x01, U | C, 5},
        {"ROL zp", 0x26, true, 0, 0x80, 0x00, U | Z | C, 5},
        {"ROR zp", 0x66, true, C, 0x00, 0x80, U | N, 5},
        {"INC zp wraps", 0xE6, true, 0, 0xFF, 0x00, U | Z, 5},
        {"DEC zp wraps", 0xC6, true, 0, 0x00, 0xFF, U | N, 5},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.memory) {
            load({c.opcode, 0x10});
            poke(0x0010, c.in);
            a = 0x55;
        } else {
            load({c.opcode});
            a = c.in;
        }
        p = uint8_t(FLAG_U | c.p_in);
        EXPECT_EQ(execute_instruction(), c.cycles) << c.what;
        EXPECT_EQ(hex(c.memory ? peek(0x0010) : a), hex(c.out)) << c.what;
        if (c.memory) {
            EXPECT_EQ(a, 0x55) << c.what;
        }
        EXPECT_EQ(hex(p), hex(c.p_out)) << c.what;
    }
}

TEST_F(CpuTest, TransfersAndRegisterSteps) {
    struct Case {
        const char* what;
        uint8_t opcode;
        uint8_t a, x, y, s;       // in
        uint8_t ra, rx, ry, rs;   // out
        uint8_t p_out;
    };
    constexpr uint8_t U = FLAG_U, N = FLAG_N, Z = FLAG_Z;
    const Case cases[] = {
        {"TAX", 0xAA, 0x80, 0, 0, 0xFF, 0x80, 0x80, 0, 0xFF, U | N},
        {"TAY", 0xA8, 0x00, 0, 5, 0xFF, 0x00, 0, 0x00, 0xFF, U | Z},
        {"TXA", 0x8A, 0x12, 0x7F, 0, 0xFF, 0x7F, 0x7F, 0, 0xFF, U},
        {"TYA", 0x98, 0x12, 0, 0x90, 0xFF, 0x90, 0, 0x90, 0xFF, U | N},
        {"TSX", 0xBA, 0, 1, 0, 0x00, 0, 0x00, 0, 0x00, U | Z},
        {"TXS sets no flags", 0x9A, 0, 0x00, 0, 0xFF, 0, 0, 0, 0x00, U},
        {"INX wraps", 0xE8, 0, 0xFF, 0, 0xFF, 0, 0x00, 0, 0xFF, U | Z},
        {"INY", 0xC8, 0, 0, 0x7F, 0xFF, 0, 0, 0x80, 0xFF, U | N},
        {"DEX wraps", 0xCA, 0, 0x00, 0, 0xFF, 0, 0xFF, 0, 0xFF, U | N},
        {"DEY", 0x88, 0, 0, 0x01, 0xFF, 0, 0, 0x00, 0xFF, U | Z},
    };
    for (const Case& c : cases) {
        SetUp();
        load({c.opcode});
        a = c.a, x = c.x, y = c.y, s = c.s;
        EXPECT_EQ(execute_instruction(), 2u) << c.what;
        EXPECT_EQ(a, c.ra) << c.what;
        EXPECT_EQ(x, c.rx) << c.what;
        EXPECT_EQ(y, c.ry) << c.what;
        EXPECT_EQ(s, c.rs) << c.what;
        EXPECT_EQ(hex(p), hex(c.p_out)) << c.what;
    }
}

TEST_F(CpuTest, FlagInstructions) {
    const std::pair<uint8_t, uint8_t> sets[] = {{0x38, FLAG_C}, {0x78, FLAG_I}, {0xF8, FLAG_D}};
    const std::pair<uint8_t, uint8_t> clears[] = {
        {0x18, FLAG_C}, {0x58, FLAG_I}, {0xB8, FLAG_V}, {0xD8, FLAG_D}};
    for (auto [opc, flag] : sets) {
        SetUp();
        load({opc});
        p = 0x00;
        EXPECT_EQ(execute_instruction(), 2u);
        EXPECT_EQ(p, flag) << hex(opc);
    }
    for (auto [opc, flag] : clears) {
        SetUp();
        load({opc});
        p = 0xFF;
        EXPECT_EQ(execute_instruction(), 2u);
        EXPECT_EQ(p, uint8_t(0xFF & ~flag)) << hex(opc);
    }
}

TEST_F(CpuTest, BitTakesNAndVFromMemory) {
    load({0x24, 0x10});  // BIT $10
    poke(0x0010, 0xC0);
    a = 0x3F;
    p = FLAG_U | FLAG_C;
    EXPECT_EQ(execute_instruction(), 3u);
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_N | FLAG_V | FLAG_Z | FLAG_C));
    EXPECT_EQ(a, 0x3F);

    load({0x2C, 0x00, 0x12});  // BIT $1200
    poke(0x1200, 0x01);
    a = 0x01;
    EXPECT_EQ(execute_instruction(), 4u);
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_C));
}

// Each case loads from (or stores to) an address holding a marker value, so a
// wrong effective address shows as a wrong byte.
TEST_F(CpuTest, AddressingModesAndPageCrossing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        uint8_t x, y;
        std::vector<std::pair<uint16_t, uint8_t>> memory;
        uint16_t target;  // where the marker 0xA5 is read from or stored to
        bool store;
        uint32_t cycles;
    };
    const Case cases[] = {
        {"LDA zp", {0xA5, 0x10}, 0, 0, {}, 0x0010, false, 3},
        {"LDA zp,X wraps in page zero", {0xB5, 0xF0}, 0x20, 0, {}, 0x0010, false, 4},
        {"LDX zp,Y wraps in page zero", {0xB6, 0xF0}, 0, 0x21, {}, 0x0011, false, 4},
        {"LDA abs", {0xAD, 0x34, 0x12}, 0, 0, {}, 0x1234, false, 4},
        {"LDA abs,X crossing", {0xBD, 0xF0, 0x12}, 0x20, 0, {}, 0x1310, false, 5},
        {"LDA abs,X same page", {0xBD, 0xF0, 0x12}, 0x0F, 0, {}, 0x12FF, false, 4},
        {"LDA abs,Y crossing", {0xB9, 0xF0, 0x12}, 0, 0x10, {}, 0x1300, false, 5},
        {"LDA abs,X wraps at FFFF", {0xBD, 0xFF, 0xFF}, 0x02, 0, {}, 0x0001, false, 5},
        {"LDY abs,X crossing", {0xBC, 0xFF, 0x12}, 0x01, 0, {}, 0x1300, false, 5},
        {"LDX abs,Y crossing", {0xBE, 0xFF, 0x12}, 0, 0x01, {}, 0x1300, false, 5},
        {"ADC abs,X crossing", {0x7D, 0xFF, 0x12}, 0x01, 0, {}, 0x1300, false, 5},
        {"LDA (zp,X) pointer wraps", {0xA1, 0x80}, 0x7F, 0,
         {{0x00FF, 0x34}, {0x0000, 0x12}}, 0x1234, false, 6},
        {"LDA (zp),Y same page", {0xB1, 0x20}, 0, 0x10,
         {{0x0020, 0x00}, {0x0021, 0x12}}, 0x1210, false, 5},
        {"LDA (zp),Y crossing", {0xB1, 0x20}, 0, 0x10,
         {{0x0020, 0xF8}, {0x0021, 0x12}}, 0x1308, false, 6},
        {"LDA (FF),Y pointer wraps", {0xB1, 0xFF}, 0, 0x01,
         {{0x00FF, 0x00}, {0x0000, 0x15}}, 0x1501, false, 5},
        {"STA abs,X crossing", {0x9D, 0xF0, 0x12}, 0x20, 0, {}, 0x1310, true, 5},
        {"STA abs,X same page", {0x9D, 0xF0, 0x12}, 0x0F, 0, {}, 0x12FF, true, 5},
        {"STA abs,Y crossing", {0x99, 0xF0, 0x12}, 0, 0x20, {}, 0x1310, true, 5},
        {"STA (zp),Y crossing", {0x91, 0x20}, 0, 0x10,
         {{0x0020, 0xF8}, {0x0021, 0x12}}, 0x1308, true, 6},
        {"STA (zp,X)", {0x81, 0x10}, 0x02, 0, {{0x0012, 0x00}, {0x0013, 0x13}}, 0x1300, true, 6},
        {"STA zp,X", {0x95, 0xFF}, 0x11, 0, {}, 0x0010, true, 4},
    };
    for (const Case& c : cases) {
        SetUp();
        uint16_t addr = CODE;
        for (uint8_t b : c.code) poke(addr++, b);
        for (auto [where, v] : c.memory) poke(where, v);
        x = c.x;
        y = c.y;
        if (c.store) {
            a = 0xA5;
        } else {
            poke(c.target, 0xA5);
        }
        EXPECT_EQ(execute_instruction(), c.cycles) << c.what;
        EXPECT_EQ(pc, CODE + c.code.size()) << c.what;
        if (c.store) {
            EXPECT_EQ(hex(peek(c.target)), "A5") << c.what;
        } else {
            uint8_t loaded = c.code[0] == 0xBC ? y : c.code[0] == 0xBE || c.code[0] == 0xB6 ? x : a;
            EXPECT_EQ(hex(loaded), "A5") << c.what;
        }
    }
}

// Every documented load, store, ALU and read-modify-write opcode, checked for
// the mode it decodes, the operation it applies and its cycles. X = 4, Y = 6;
// the operand M = 0x0F sits at the mode's effective address only.
TEST_F(CpuTest, OpcodeMatrixModesAndOperations) {
    enum Mode { IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IZX, IZY };
    struct ModeInfo {
        uint8_t b0, b1, length;
        uint16_t ea;
    };
    const ModeInfo MODES[] = {
        {0x0F, 0, 1, CODE + 1},  // IMM: the operand is M
        {0x50, 0, 1, 0x0050},    // ZP
        {0x70, 0, 1, 0x0074},    // ZPX
        {0x70, 0, 1, 0x0076},    // ZPY
        {0x40, 0x12, 2, 0x1240}, // ABS
        {0x70, 0x12, 2, 0x1274}, // ABX
        {0x60, 0x12, 2, 0x1266}, // ABY
        {0x40, 0, 1, 0x1234},    // IZX: pointer at 0x44
        {0x60, 0, 1, 0x1256},    // IZY: pointer at 0x60, + Y
    };
    enum Kind { LOAD, STORE, RMW };
    struct Op {
        uint8_t opcode;
        Mode mode;
        uint32_t cycles;
    };
    struct Group {
        const char* name;
        char reg;
        Kind kind;
        uint8_t p_in, out, p_out;  // out: the register, or M after a store/RMW
        std::vector<Op> ops;
    };
    constexpr uint8_t U = FLAG_U, C = FLAG_C, N = FLAG_N;
    // The seven ALU groups share one column layout.
    auto alu = [](uint8_t base) {
        return std::vector<Op>{{uint8_t(base + 0x01), IZX, 6}, {uint8_t(base + 0x05), ZP, 3},
                               {uint8_t(base + 0x09), IMM, 2}, {uint8_t(base + 0x0D), ABS, 4},
                               {uint8_t(base + 0x11), IZY, 5}, {uint8_t(base + 0x15), ZPX, 4},
                               {uint8_t(base + 0x19), ABY, 4}, {uint8_t(base + 0x1D), ABX, 4}};
    };
    auto rmw = [](uint8_t base) {
        return std::vector<Op>{{uint8_t(base + 0x06), ZP, 5}, {uint8_t(base + 0x0E), ABS, 6},
                               {uint8_t(base + 0x16), ZPX, 6}, {uint8_t(base + 0x1E), ABX, 7}};
    };
    const Group groups[] = {
        // A = 0x35 for the accumulator groups
        {"ORA", 'A', LOAD, 0, 0x3F, U, alu(0x00)},
        {"AND", 'A', LOAD, 0, 0x05, U, alu(0x20)},
        {"EOR", 'A', LOAD, 0, 0x3A, U, alu(0x40)},
        {"ADC", 'A', LOAD, 0, 0x44, U, alu(0x60)},
        {"LDA", 'A', LOAD, 0, 0x0F, U, alu(0xA0)},
        {"CMP", 'A', LOAD, 0, 0x35, U | C, alu(0xC0)},
        {"SBC", 'A', LOAD, C, 0x26, U | C, alu(0xE0)},
        {"STA", 'A', STORE, 0, 0x35, U,
         {{0x81, IZX, 6}, {0x85, ZP, 3}, {0x8D, ABS, 4}, {0x91, IZY, 6},
          {0x95, ZPX, 4}, {0x99, ABY, 5}, {0x9D, ABX, 5}}},
        {"LDX", 'X', LOAD, 0, 0x0F, U,
         {{0xA2, IMM, 2}, {0xA6, ZP, 3}, {0xB6, ZPY, 4}, {0xAE, ABS, 4}, {0xBE, ABY, 4}}},
        {"LDY", 'Y', LOAD, 0, 0x0F, U,
         {{0xA0, IMM, 2}, {0xA4, ZP, 3}, {0xB4, ZPX, 4}, {0xAC, ABS, 4}, {0xBC, ABX, 4}}},
        {"STX", 'X', STORE, 0, 0x04, U, {{0x86, ZP, 3}, {0x96, ZPY, 4}, {0x8E, ABS, 4}}},
        {"STY", 'Y', STORE, 0, 0x06, U, {{0x84, ZP, 3}, {0x94, ZPX, 4}, {0x8C, ABS, 4}}},
        // 4 - 0x0F and 6 - 0x0F borrow and leave bit 7 set
        {"CPX", 'X', LOAD, 0, 0x04, U | N, {{0xE0, IMM, 2}, {0xE4, ZP, 3}, {0xEC, ABS, 4}}},
        {"CPY", 'Y', LOAD, 0, 0x06, U | N, {{0xC0, IMM, 2}, {0xC4, ZP, 3}, {0xCC, ABS, 4}}},
        {"ASL", 'A', RMW, 0, 0x1E, U, rmw(0x00)},
        {"ROL", 'A', RMW, 0, 0x1E, U, rmw(0x20)},
        {"LSR", 'A', RMW, 0, 0x07, U | C, rmw(0x40)},
        {"ROR", 'A', RMW, 0, 0x07, U | C, rmw(0x60)},
        {"DEC", 'A', RMW, 0, 0x0E, U, rmw(0xC0)},
        {"INC", 'A', RMW, 0, 0x10, U, rmw(0xE0)},
    };
    for (const Group& g : groups) {
        for (const Op& o : g.ops) {
            const ModeInfo& m = MODES[o.mode];
            SetUp();
            load({o.opcode, m.b0, m.b1});
            poke(0x0044, 0x34);  // (zp,X) pointer
            poke(0x0045, 0x12);
            poke(0x0060, 0x50);  // (zp),Y pointer
            poke(0x0061, 0x12);
            if (o.mode != IMM) poke(m.ea, 0x0F);
            a = 0x35, x = 0x04, y = 0x06;
            p = uint8_t(FLAG_U | g.p_in);
            std::string what = std::string(g.name) + " " + hex(o.opcode);
            EXPECT_EQ(execute_instruction(), o.cycles) << what;
            EXPECT_EQ(pc, CODE + 1 + m.length) << what;
            uint8_t reg = g.reg == 'A' ? a : g.reg == 'X' ? x : y;
            if (g.kind == LOAD) {
                EXPECT_EQ(hex(reg), hex(g.out)) << what;
            } else {
                EXPECT_EQ(hex(peek(m.ea)), hex(g.out)) << what;
                EXPECT_EQ(reg, g.reg == 'A' ? 0x35 : g.reg == 'X' ? 0x04 : 0x06) << what;
            }
            EXPECT_EQ(hex(p), hex(g.p_out)) << what;
        }
    }
}

// Every indexed opcode with its index carrying into the next page: only the
// reads pay the extra cycle; stores and read-modify-write keep their count.
TEST_F(CpuTest, PageCrossingPenaltyOnlyForReads) {
    enum Mode { ABX, ABY, IZY };
    struct Case {
        uint8_t opcode;
        Mode mode;
        uint32_t cycles;
    };
    std::vector<Case> cases;
    for (uint8_t base : {0x00, 0x20, 0x40, 0x60, 0xA0, 0xC0, 0xE0}) {  // ORA..SBC
        cases.push_back({uint8_t(base + 0x1D), ABX, 5});
        cases.push_back({uint8_t(base + 0x19), ABY, 5});
        cases.push_back({uint8_t(base + 0x11), IZY, 6});
    }
    cases.push_back({0xBC, ABX, 5});  // LDY
    cases.push_back({0xBE, ABY, 5});  // LDX
    cases.push_back({0x9D, ABX, 5});  // STA: no penalty
    cases.push_back({0x99, ABY, 5});
    cases.push_back({0x91, IZY, 6});
    for (uint8_t opc : {0x1E, 0x3E, 0x5E, 0x7E, 0xDE, 0xFE}) cases.push_back({opc, ABX, 7});

    for (const Case& c : cases) {
        SetUp();
        if (c.mode == IZY) {
            load({c.opcode, 0x20});
            poke(0x0020, 0xFF);
            poke(0x0021, 0x12);
        } else {
            load({c.opcode, 0xFF, 0x12});
        }
        (c.mode == ABX ? x : y) = 0x01;
        poke(0x1300, 0x02);
        a = 0x01;
        p = FLAG_U | FLAG_C;
        EXPECT_EQ(execute_instruction(), c.cycles) << hex(c.opcode);
        EXPECT_EQ(peek(0x12FF), 0) << hex(c.opcode);  // nothing written below the target
    }
}

TEST_F(CpuTest, BranchesTakenAndNot) {
    struct Branch {
        uint8_t opcode, flag;
        bool when_set;
    };
    const Branch branches[] = {{0x10, FLAG_N, false}, {0x30, FLAG_N, true},
                               {0x50, FLAG_V, false}, {0x70, FLAG_V, true},
                               {0x90, FLAG_C, false}, {0xB0, FLAG_C, true},
                               {0xD0, FLAG_Z, false}, {0xF0, FLAG_Z, true}};
    for (const Branch& b : branches) {
        for (bool set : {false, true}) {
            SetUp();
            load({b.opcode, 0x10});
            p = uint8_t(FLAG_U | (set ? b.flag : 0));
            bool taken = set == b.when_set;
            EXPECT_EQ(execute_instruction(), taken ? 3u : 2u) << hex(b.opcode) << " set=" << set;
            EXPECT_EQ(pc, taken ? CODE + 0x12 : CODE + 2) << hex(b.opcode) << " set=" << set;
        }
    }

    // Page crossings count from the PC after the operand, both directions.
    struct Cross {
        const char* what;
        uint16_t at;
        uint8_t offset;
        uint16_t target;
        uint32_t cycles;
    };
    const Cross crosses[] = {
        {"forward into next page", 0x10FD, 0x02, 0x1101, 4},
        {"operand ends the page, target on it", 0x10FE, 0x00, 0x1100, 3},
        {"backward into previous page", 0x1100, 0xFC, 0x10FE, 4},
        {"backward within the page", 0x1110, 0xFE, 0x1110, 3},
        {"largest backward jump", 0x1180, 0x80, 0x1102, 3},
    };
    for (const Cross& c : crosses) {
        SetUp();
        load({0xD0, c.offset}, c.at);  // BNE with Z clear
        EXPECT_EQ(execute_instruction(), c.cycles) << c.what;
        EXPECT_EQ(pc, c.target) << c.what;
    }
}

TEST_F(CpuTest, JumpsAndSubroutines) {
    // JMP (02FF) takes its high byte from 0200, as the chip does, not 0300.
    load({0x6C, 0xFF, 0x02});
    poke(0x02FF, 0x34);
    poke(0x0300, 0x12);
    poke(0x0200, 0x99);
    EXPECT_EQ(execute_instruction(), 5u);
    EXPECT_EQ(pc, 0x9934);
    load({0x6C, 0xFE, 0x02});  // inside the page the pointer is read as it is
    poke(0x02FE, 0x78);
    poke(0x02FF, 0x56);
    EXPECT_EQ(execute_instruction(), 5u);
    EXPECT_EQ(pc, 0x5678);

    load({0x4C, 0x00, 0x15});
    EXPECT_EQ(execute_instruction(), 3u);
    EXPECT_EQ(pc, 0x1500);

    // JSR pushes the address of its last byte, high first; RTS adds one.
    SetUp();
    load({0x20, 0x00, 0x05});
    poke(0x0500, 0x60);
    EXPECT_EQ(execute_instruction(), 6u);
    EXPECT_EQ(pc, 0x0500);
    EXPECT_EQ(s, 0xFD);
    EXPECT_EQ(peek(0x01FF), 0x04);
    EXPECT_EQ(peek(0x01FE), 0x02);
    EXPECT_EQ(peek(0x21FF), 0x04);  // the stack page's mirror, kept by the bus
    EXPECT_EQ(execute_instruction(), 6u);
    EXPECT_EQ(pc, 0x0403);
    EXPECT_EQ(s, 0xFF);
}

// Straight-line code runs off the top of memory into page zero within one run,
// the operand of an instruction at 0xFFFF coming from 0x0000.
TEST_F(CpuTest, CodeRunsOnAcrossTheTopOfMemoryAndThroughThePagesBelow) {
    load({0xA9, 0x11, 0xA2}, 0xFFFD);  // LDA #$11; LDX #(0x0000)
    poke(0x0000, 0x22);
    poke(0x0001, 0xA0);  // LDY #$33
    poke(0x0002, 0x33);
    poke(0x0003, 0xE8);  // INX
    const uint32_t end = run(0, 4 * (2 + 2 + 2 + 2), false);
    EXPECT_EQ(end, 32u);
    EXPECT_EQ(pc, 0x0004);
    EXPECT_EQ(a, 0x11);
    EXPECT_EQ(x, 0x23);
    EXPECT_EQ(y, 0x33);

}

TEST_F(CpuTest, BrkPushesReturnAndStatusWithB) {
    load({0x00, 0xEE});
    poke(0xFFFE, 0x00);
    poke(0xFFFF, 0x90);
    p = FLAG_U | FLAG_C;
    EXPECT_EQ(execute_instruction(), 7u);
    EXPECT_EQ(pc, 0x9000);
    EXPECT_EQ(s, 0xFC);
    EXPECT_EQ(peek(0x01FF), 0x04);  // BRK + 2 = 0x0402
    EXPECT_EQ(peek(0x01FE), 0x02);
    EXPECT_EQ(hex(peek(0x01FD)), hex(FLAG_U | FLAG_B | FLAG_C));
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_I | FLAG_C));  // B lives only on the stack

    // RTI restores the flags but not B, and returns without +1.
    load({0x40}, 0x9000);
    EXPECT_EQ(execute_instruction(), 6u);
    EXPECT_EQ(pc, 0x0402);
    EXPECT_EQ(s, 0xFF);
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_C));
}

// PHP pushes P with B and bit 5 set; PLP (like RTI) takes every flag but those
// two, which P keeps at bit 5 set and B clear.
TEST_F(CpuTest, StatusOnTheStackHasBAndBit5) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 0x20}, {0xFF, 0xEF}, {0x5A, 0x6A}, {0x10, 0x20}, {0xCF, 0xEF}};
    for (auto [status, kept] : cases) {
        SetUp();
        load({0x48, 0x28, 0x08, 0x68});  // PHA; PLP; PHP; PLA
        a = status;
        p = uint8_t(~status);
        EXPECT_EQ(execute_instruction(), 3u);
        EXPECT_EQ(execute_instruction(), 4u);
        EXPECT_EQ(hex(p), hex(kept)) << "PLP of " << hex(status);
        EXPECT_EQ(execute_instruction(), 3u);
        EXPECT_EQ(execute_instruction(), 4u);
        EXPECT_EQ(hex(a), hex(kept | FLAG_B)) << "PHP after PLP of " << hex(status);
    }
}

TEST_F(CpuTest, StackPointerWrapsInPageOne) {
    load({0x48, 0x68});  // PHA; PLA
    s = 0x00;
    a = 0x81;
    execute_instruction();
    EXPECT_EQ(s, 0xFF);
    EXPECT_EQ(peek(0x0100), 0x81);
    a = 0;
    execute_instruction();
    EXPECT_EQ(s, 0x00);
    EXPECT_EQ(a, 0x81);
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_N));
}

// LAS loads A, X and S with M AND S, and pays for a page crossing like a read.
TEST_F(CpuTest, LasLoadsAXAndS) {
    load({0xBB, 0xF0, 0x12});
    poke(0x1310, 0xB6);
    s = 0xF3;
    y = 0x20;
    EXPECT_EQ(execute_instruction(), 5u);
    EXPECT_TRUE(a == 0xB2 && x == 0xB2 && s == 0xB2) << hex(a) << " " << hex(x) << " " << hex(s);
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_N));
}

// The NOPs with a memory operand read it: on the timer's registers the read
// clears the interrupt flag, as LDA's does; the immediate ones read only their
// operand byte.
TEST_F(CpuTest, NopsReadTheirOperand) {
    struct Case {
        std::vector<uint8_t> code;
        uint8_t x;
        bool clears;
    };
    const Case cases[] = {
        {{0x0C, 0x85, 0x02}, 0, true},     // NOP $0285
        {{0x1C, 0x80, 0x02}, 0x04, true},  // NOP $0280,X on $0284
        {{0x1C, 0x80, 0x02}, 0x01, false}, // on $0281
        {{0x80, 0x85}, 0, false},          // NOP #$85
        {{0x04, 0x85}, 0, false},          // NOP $85: RAM
        {{0x1A}, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        uint16_t at = CODE;
        for (uint8_t b : c.code) poke(at++, b);
        x = c.x;
        poke(0x0285, 0x80);
        execute_instruction();
        EXPECT_EQ(pc, CODE + c.code.size()) << hex(c.code[0]);
        EXPECT_EQ(peek(0x0285), c.clears ? 0x00 : 0x80) << hex(c.code[0]);
        EXPECT_TRUE(a == 0 && p == FLAG_U) << hex(c.code[0]);
    }
}

// A JAM stops the CPU on its opcode: it stays there however often it is run,
// takes neither NMI nor IRQ, and only a reset frees it.
TEST_F(CpuTest, JamStopsUntilReset) {
    const uint8_t jams[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
    int named = 0;
    for (int opc = 0; opc < 256; ++opc) named += is_jam(uint8_t(opc));
    EXPECT_EQ(named, 12);
    for (uint8_t opc : jams) {
        EXPECT_TRUE(is_jam(opc)) << hex(opc);
        SetUp();
        jammed = false;
        load({opc, 0xEA});
        poke(0xFFFA, 0x00);
        poke(0xFFFB, 0xA0);
        poke(0xFFFC, 0x00);
        poke(0xFFFD, 0x90);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(execute_instruction(), 0u) << hex(opc);  // time goes on passing
            EXPECT_EQ(pc, CODE) << hex(opc);
        }
        EXPECT_TRUE(jammed) << hex(opc);
        nmi();
        irq();
        EXPECT_EQ(pc, CODE) << hex(opc);
        EXPECT_EQ(s, 0xFF) << hex(opc);
        Cpu6502::reset();
        EXPECT_FALSE(jammed);
        EXPECT_EQ(pc, 0x9000);
    }
}

TEST_F(CpuTest, ResetLoadsVectorAndKeepsRegisters) {
    poke(0xFFFC, 0x34);
    poke(0xFFFD, 0x92);
    a = 1, x = 2, y = 3, s = 0x80, p = 0xFF;
    EXPECT_EQ(Cpu6502::reset(), 6u);
    EXPECT_EQ(pc, 0x9234);
    EXPECT_EQ(hex(p), "26");
    EXPECT_TRUE(a == 1 && x == 2 && y == 3 && s == 0x80);
}

TEST_F(CpuTest, NmiIgnoresIAndClearsB) {
    poke(0xFFFA, 0x00);
    poke(0xFFFB, 0xA0);
    pc = 0x1234;
    p = FLAG_U | FLAG_B | FLAG_I | FLAG_C;
    EXPECT_EQ(nmi(), 7u);
    EXPECT_EQ(pc, 0xA000);
    EXPECT_EQ(s, 0xFC);
    EXPECT_EQ(peek(0x01FF), 0x12);
    EXPECT_EQ(peek(0x01FE), 0x34);
    EXPECT_EQ(hex(peek(0x01FD)), hex(FLAG_U | FLAG_I | FLAG_C));
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_I | FLAG_C));
}

TEST_F(CpuTest, IrqHonoursI) {
    poke(0xFFFE, 0x00);
    poke(0xFFFF, 0xB0);
    pc = 0x1234;
    p = FLAG_U | FLAG_I;
    EXPECT_EQ(irq(), 7u);
    EXPECT_EQ(pc, 0x1234);
    EXPECT_EQ(s, 0xFF);

    p = FLAG_U | FLAG_B;
    EXPECT_EQ(irq(), 7u);
    EXPECT_EQ(pc, 0xB000);
    EXPECT_EQ(s, 0xFC);
    EXPECT_EQ(hex(peek(0x01FD)), hex(FLAG_U));
    EXPECT_EQ(hex(p), hex(FLAG_U | FLAG_I));
}

// Bytes at 0x4000+ are cartridge space: reads come from the array, writes are
// routed away, so code there runs but cannot modify itself.
TEST_F(CpuTest, StoresToCartridgeSpaceAreNotKept) {
    const uint8_t code[] = {0x8D, 0x00, 0x90, 0xEA};  // STA $9000; NOP
    Memory::store(0x9000, 4, code);
    pc = 0x9000;
    a = 0x42;
    EXPECT_EQ(execute_instruction(), 4u);
    EXPECT_EQ(peek(0x9000), 0x8D);
    EXPECT_EQ(pc, 0x9003);
}

TEST_F(CpuTest, SelfTestProgram) {
    std::string path = std::string(TEST_ROM_DIR) + "/cpu_selftest.bin";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    std::vector<uint8_t> rom(0x8000);
    size_t got = std::fread(rom.data(), 1, rom.size(), f);
    std::fclose(f);
    ASSERT_EQ(got, rom.size());
    Memory::store(0x8000, 0x8000, rom.data());
    Cpu6502::reset();

    // Runs until the closing jump to itself.
    int steps = 0;
    for (; steps < 200000; ++steps) {
        uint16_t before = pc;
        execute_instruction();
        if (pc == before) break;
    }
    ASSERT_LT(steps, 200000);
    ASSERT_EQ(peek(0x1818), 0xAA);

    auto word = [](uint16_t at) { return peek(at) | (peek(at + 1) << 8); };
    EXPECT_EQ(peek(0x1800), 55);           // 10 * 11 / 2
    EXPECT_EQ(word(0x1801), 5050);         // 100 * 101 / 2
    EXPECT_EQ(word(0x1803), 2200);         // 200 * 11
    EXPECT_EQ(word(0x1805), 120);          // 5!
    EXPECT_EQ(peek(0x1807), 210);          // 20 * 21 / 2
    EXPECT_EQ(hex(peek(0x1808)), "84");    // 19 + 28 + 37 = 84
    EXPECT_EQ(hex(peek(0x1809)), "27");    // 50 - 23 = 27
    EXPECT_EQ(hex(word(0x180A)), "1000");  // 0999 + 0001
    EXPECT_EQ(peek(0x180C), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Memory::ram_array[0x180D]), 6),
              "ZENTHX");
    EXPECT_EQ(peek(0x1813), 1);            // the padding byte after BRK was skipped
    // Before BRK: bit 5 (kept from reset) and I (SEI); the push adds B.
    EXPECT_EQ(hex(peek(0x1814)), hex(FLAG_U | FLAG_B | FLAG_I));
    EXPECT_EQ(hex(peek(0x1815)), "5A");
    EXPECT_EQ(hex(peek(0x1816)), hex(FLAG_U | FLAG_B | FLAG_I));  // RTI drops B, PHP adds it again
    EXPECT_EQ(hex(peek(0x1817)), "FF");    // every push was pulled again
}

// A cartridge image long enough to reach down into zero page and the stack makes
// those bytes read-only: the CPU's stores and pushes there go to the cartridge,
// and the RAM mirrors 0x2000 up keep what they held, as for any other ROM byte.
TEST_F(CpuTest, StoresAndPushesOnReadOnlyLowPagesReachTheCartridge) {
    const uint8_t rom[0x100] = {};
    Memory::store(0x0080, 0x100, rom);  // 0x0080-0x017F
    poke(0x2085, 0x11);
    poke(0x21F0, 0x22);
    load({0xA9, 0x55,          // LDA #$55
          0x85, 0x85,          // STA $85
          0xE6, 0x86,          // INC $86
          0xA2, 0x70, 0x9A,    // LDX #$70; TXS
          0x48,                // PHA: 0x0170, read-only
          0xA2, 0xF0, 0x9A,    // LDX #$F0; TXS
          0x48});              // PHA: 0x01F0, RAM, mirrored at 0x21F0
    for (int i = 0; i < 9; ++i) execute_instruction();
    EXPECT_EQ(peek(0x0085), 0);
    EXPECT_EQ(peek(0x2085), 0x11);
    EXPECT_EQ(peek(0x0086), 0);
    EXPECT_EQ(peek(0x0170), 0);
    EXPECT_EQ(peek(0x01F0), 0x55);
    EXPECT_EQ(peek(0x21F0), 0x55);
    EXPECT_EQ(Cpu6502::s, 0xEF);
}
