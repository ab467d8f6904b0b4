// Our CPU against the reference emulator: the RAM our self-test programs leave
// there, and the cycles its debugger traced for every opcode. The expected
// values were produced by tools/mame/cpu_expected.sh and tools/mame/cpu_cycles.sh.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Memory.h"
#include "core/Zenthorix.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// From power-on without the BIOS, as the reference ran them after its stand-in
// handed over, frame after frame until the CPU jams.
bool run_until_jam(const std::string& cartridge, int max_frames) {
    Bios::enabled = false;
    if (!Cartridge::load_file(cartridge)) return false;
    Zenthorix::reset();
    for (int f = 0; f < max_frames; ++f) {
        Zenthorix::execute_frame(ConsoleInput{});
        if (Cpu6502::jammed) return true;
    }
    return false;
}

std::string hex(unsigned v, int digits = 2) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

}  // namespace

// Each program writes only $1800-$1FFF (cleared first) and ends with $AA in
// $1FFF and a JAM: every documented and every undocumented opcode in every mode
// (but the stack's, branches and jumps), with and without a page crossing; decimal ADC and SBC for all operands and carries, and decimal
// ARR; the status byte through PHP, PLP, BRK and RTI, and JMP's page wrap.
TEST(CpuReference, SelfTestsLeaveTheReferenceRam) {
    for (const char* name : {"cpu_documented", "cpu_undocumented", "cpu_decimal", "cpu_stack"}) {
        const std::vector<uint8_t> expected = read_file(std::string(TEST_DATA_DIR) + "/cpu/" + name + ".ram");
        ASSERT_EQ(expected.size(), 0x800u) << name;
        ASSERT_EQ(expected.back(), 0xAA) << name;
        ASSERT_TRUE(run_until_jam(std::string(TEST_ROM_DIR) + "/" + name + ".a78", 3000)) << name;
        int shown = 0;
        for (uint16_t i = 0; i < expected.size(); ++i) {
            const uint8_t got = Memory::ram_array[0x1800 + i];
            if (got != expected[i] && shown++ < 8)
                ADD_FAILURE() << name << ": $" << hex(0x1800 + i, 4) << " holds " << hex(got) << ", the reference "
                              << hex(expected[i]);
        }
        EXPECT_EQ(shown, 0) << name << ": bytes differ";
    }
}

namespace {

struct OpcodeCycles {
    uint8_t opcode, plain, crossing;
};
const OpcodeCycles REFERENCE_CYCLES[] = {
#include "data/cpu/cpu_cycles.inc"
};

struct BranchCycles {
    uint8_t opcode, not_taken, taken, taken_crossing;
};
const BranchCycles REFERENCE_BRANCHES[] = {
#include "data/cpu/cpu_branch_cycles.inc"
};

}  // namespace

// The timing program runs its $9000 block twice, the second time with every
// index crossing a page, then each branch not taken, taken, and taken across a
// page: each instruction's cycles are checked against the traced ones.
TEST(CpuReference, CyclesOfEveryOpcodeAsTraced) {
    const std::vector<uint8_t> rom = read_file(std::string(TEST_ROM_DIR) + "/cpu_cycles.bin");
    ASSERT_EQ(rom.size(), 0x8000u);
    Cartridge::release();
    Memory::reset();
    Memory::store(0x8000, 0x8000, rom.data());
    Cpu6502::reset();

    std::map<uint8_t, std::vector<uint32_t>> plain, crossing, branches;
    std::map<uint16_t, int> visits;
    for (int steps = 0; steps < 100000 && !Cpu6502::jammed; ++steps) {
        const uint16_t pc = Cpu6502::pc;
        const uint8_t opcode = Memory::ram_array[pc];
        const uint32_t cycles = Cpu6502::execute_instruction();
        if (pc >= 0x9000 && pc < 0xA000) {
            (visits[pc]++ ? crossing : plain)[opcode].push_back(cycles);
        } else if ((pc >= 0xA000 && pc < 0xB000) || pc == 0x24FD) {
            if ((opcode & 0x1F) == 0x10) branches[opcode].push_back(cycles);
        }
    }
    ASSERT_TRUE(Cpu6502::jammed);

    ASSERT_EQ(plain.size(), std::size(REFERENCE_CYCLES));
    for (const OpcodeCycles& r : REFERENCE_CYCLES) {
        for (uint32_t c : plain[r.opcode]) EXPECT_EQ(c, r.plain) << "opcode " << hex(r.opcode);
        for (uint32_t c : crossing[r.opcode]) EXPECT_EQ(c, r.crossing) << "opcode " << hex(r.opcode) << " crossing";
        EXPECT_FALSE(crossing[r.opcode].empty()) << hex(r.opcode);
    }
    ASSERT_EQ(branches.size(), std::size(REFERENCE_BRANCHES));
    for (const BranchCycles& b : REFERENCE_BRANCHES)
        EXPECT_EQ(branches[b.opcode], (std::vector<uint32_t>{b.not_taken, b.taken, b.taken_crossing}))
            << "branch " << hex(b.opcode);
}
