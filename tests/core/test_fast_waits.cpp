#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Region.h"
#include "core/Riot.h"
#include "core/Tia.h"
#include "core/Zenthorix.h"

namespace {

// Everything a frame can change, to compare two runs of the same program.
struct Machine {
    std::vector<uint8_t> ram, frame, sound;
    uint8_t a, x, y, p, s, opcode;
    uint16_t pc;
    uint32_t line_cycles;
    bool timer_running, timer_elapsed;
    int32_t timer_count;

    static Machine now() {
        Machine m;
        m.ram.assign(Memory::ram_array, Memory::ram_array + Memory::MEMORY_SIZE);
        m.frame.assign(Maria::frame_buffer, Maria::frame_buffer + sizeof Maria::frame_buffer);
        m.sound.assign(Tia::buffer, Tia::buffer + Tia::TIA_BUFFER_CAPACITY);
        m.a = Cpu6502::a, m.x = Cpu6502::x, m.y = Cpu6502::y, m.p = Cpu6502::p, m.s = Cpu6502::s;
        m.pc = Cpu6502::pc;
        m.opcode = Cpu6502::opcode;
        m.line_cycles = Zenthorix::line_cycles;
        m.timer_running = Riot::running, m.timer_elapsed = Riot::elapsed;
        m.timer_count = Riot::timer_count;
        return m;
    }
    bool operator==(const Machine& o) const {
        return ram == o.ram && frame == o.frame && sound == o.sound && a == o.a && x == o.x &&
               y == o.y && p == o.p && s == o.s && pc == o.pc && opcode == o.opcode && line_cycles == o.line_cycles &&
               timer_running == o.timer_running && timer_elapsed == o.timer_elapsed &&
               timer_count == o.timer_count;
    }
};

// Runs the program from power-on for the given frames, fire and right held in
// some of them, and returns the machine after every frame. With outside_wsync the
// WSYNC byte is set between some frames, as a cheat or a loaded state can leave it,
// now and then with the frame starting one clock before the DMA, where the one
// instruction that WSYNC lets run reaches the DMA's start.
std::vector<Machine> run(const std::string& path, bool fast, int frames, bool outside_wsync = false) {
    Zenthorix::fast_waits = fast;
    Bios::enabled = false;
    Riot::running = false;
    Riot::elapsed = false;
    Riot::timer_count = 0;
    Zenthorix::line_cycles = 0;
    EXPECT_TRUE(Cartridge::load_file(path)) << path;
    Cartridge::flags = 0;
    Zenthorix::reset();
    std::vector<Machine> seen;
    for (int f = 0; f < frames; ++f) {
        ConsoleInput input{};
        input[INPUT_J1_RIGHT] = (f / 7) % 2;
        input[INPUT_J1_FIRE1] = (f / 3) % 2;
        if (outside_wsync && f % 4 == 1) Memory::ram_array[0x24] = 1;
        if (outside_wsync && f % 8 == 5) Zenthorix::line_cycles = Zenthorix::HBLANK_CYCLES - 1;
        Zenthorix::execute_frame(input);
        seen.push_back(Machine::now());
    }
    Zenthorix::fast_waits = true;
    return seen;
}

}  // namespace

TEST(FastWaits, ShortcutsEndInTheSameMachine) {
    const std::string programs[] = {std::string(TEST_ROM_DIR) + "/wait_loops.bin", DEFAULT_CART,
                                    std::string(TEST_ROM_DIR) + "/timer_waits.bin",
                                    std::string(TEST_ROM_DIR) + "/maria_dli.bin",
                                    std::string(TEST_ROM_DIR) + "/padding_runs.bin",
                                    std::string(TEST_ROM_DIR) + "/maria_ctrl.bin",
                                    std::string(TEST_ROM_DIR) + "/maria_moments.bin",
                                    std::string(TEST_ROM_DIR) + "/busy_lines.bin"};
    for (bool outside_wsync : {false, true})
        for (const std::string& path : programs) {
            std::vector<Machine> decoded = run(path, false, 40, outside_wsync);
            std::vector<Machine> skipped = run(path, true, 40, outside_wsync);
            ASSERT_EQ(decoded.size(), skipped.size());
            for (size_t f = 0; f < decoded.size(); ++f)
                ASSERT_TRUE(decoded[f] == skipped[f])
                    << path << (outside_wsync ? " with WSYNC set from outside" : "") << ": frame " << f + 1
                    << " differs";
        }
}

TEST(FastWaits, TheLoopsRunAsWritten) {
    std::vector<Machine> m = run(std::string(TEST_ROM_DIR) + "/wait_loops.bin", true, 10);
    // A pass waits for two vertical blanks (w3 and the page-crossing loop; w1 then
    // finds the blank already begun), so ten frames make about five passes.
    EXPECT_GE(m.back().ram[0x80], 4);
    EXPECT_LE(m.back().ram[0x80], 6);
    EXPECT_NE(m.back().ram[0x84], 0);
}

TEST(FastWaits, ThePaddingRunsAsWritten) {
    std::vector<Machine> m = run(std::string(TEST_ROM_DIR) + "/padding_runs.bin", true, 3);
    // A pass counts itself, runs the NOPs in RAM, a hundred ISCs that count
    // themselves, five that write WSYNC, then BRK: between two frames at most the
    // last pass has not reached its BRK, and the count kept after the hundred is
    // that of the passes that got there. The five WSYNC lines bound the passes
    // of three frames by 3 * 262 / 5.
    const auto& ram = m.back().ram;
    const int passes = ram[0x80] | ram[0x81] << 8, breaks = ram[0x82] | ram[0x83] << 8;
    EXPECT_GT(passes, 30);
    EXPECT_LE(passes, 3 * 262 / 5 + 1);
    EXPECT_TRUE(passes == breaks || passes == breaks + 1) << passes << " passes, " << breaks << " BRKs";
    const uint8_t counted = ram[0x86];
    EXPECT_TRUE(counted == uint8_t(100 * breaks) || counted == uint8_t(100 * (breaks + 1)))
        << int(counted) << " after " << breaks << " BRKs";
}

// The frame driver brings the timer up to date only when the CPU reads or writes
// it, when a run ends and at its events; stepped after every instruction instead,
// as here, it must end each frame the same. timer_waits keeps MARIA's DMA off, so
// the CPU's instructions back to back are the whole machine's time.
TEST(FastWaits, TheTimerBroughtUpToDateLazilyEndsAsSteppedAfterEachInstruction) {
    const std::string path = std::string(TEST_ROM_DIR) + "/timer_waits.bin";
    constexpr int FRAMES = 30;
    auto state = [] {
        Machine m = Machine::now();
        m.ram[0x28] = 0;  // MSTAT: the driver's, not the CPU's
        m.frame.clear();
        m.sound.clear();
        m.opcode = 0;
        return m;
    };

    std::vector<Machine> stepped;
    Bios::enabled = false;
    Riot::running = false;
    Riot::elapsed = false;
    Riot::timer_count = 0;
    ASSERT_TRUE(Cartridge::load_file(path));
    Cartridge::flags = 0;
    Zenthorix::reset();
    const uint64_t frame_clocks = uint64_t(Region::scanlines) * Zenthorix::CYCLES_PER_LINE;
    uint64_t clock = Zenthorix::line_cycles;
    for (int f = 1; f <= FRAMES; ++f) {
        Riot::update_ports(ConsoleInput{});
        while (clock < f * frame_clocks) {
            const uint32_t c = Cpu6502::execute_instruction();
            clock += Zenthorix::CLOCKS_PER_CPU_CYCLE * c;
            if (Riot::running) Riot::update_timer(c);
        }
        Machine m = state();
        m.line_cycles = uint32_t(clock - f * frame_clocks);  // past the frame's end
        stepped.push_back(m);
    }
    EXPECT_TRUE(Cpu6502::jammed) << "the program ran its 100 passes";
    EXPECT_EQ(Memory::ram_array[0x80], 100);

    for (bool fast : {false, true}) {
        std::vector<Machine> driven = run(path, fast, 0);
        Zenthorix::fast_waits = fast;
        for (int f = 0; f < FRAMES; ++f) {
            Zenthorix::execute_frame(ConsoleInput{});
            Machine m = state();
            // The driver's line clock is still the last line's.
            m.line_cycles = Zenthorix::line_cycles - Zenthorix::CYCLES_PER_LINE;
            ASSERT_TRUE(m == stepped[size_t(f)]) << (fast ? "with" : "without") << " the wait shortcuts: frame "
                                                 << f + 1 << " differs";
        }
        Zenthorix::fast_waits = true;
    }
}

// A wait keeps the loop it decoded; when the loop's code changes under it (code
// in RAM rewritten, PC elsewhere), the next wait must still end where the
// instructions would. Each case changes one byte after a first wait and then
// waits again from the loop's start and from its branch.
TEST(FastWaits, AKeptLoopWhoseCodeChangedIsDecodedAgain) {
    constexpr uint16_t LOOP = 0x1800;
    struct Change {
        const char* what;
        uint16_t at;
        uint8_t value;
    };
    const Change changes[] = {
        {"nothing", 0, 0},
        {"the register's high byte", LOOP + 2, 0x30},  // BIT $3028: no MSTAT
        {"the load", LOOP, 0xAD},                  // LDA $0028
        {"the branch", LOOP + 3, 0x30},            // BMI: falls through
        {"the branch offset", LOOP + 4, 0xF9},     // back past the load
        {"the register's low byte", LOOP + 1, 0x85},  // BIT $0085: no MSTAT
    };
    auto machine = [](uint32_t clock) {
        return std::vector<uint32_t>{clock, Cpu6502::a, Cpu6502::p, Cpu6502::pc, Cpu6502::opcode, Cpu6502::cycles};
    };
    for (const Change& c : changes)
        for (uint16_t from : {LOOP, uint16_t(LOOP + 3)}) {
            std::vector<uint32_t> result[2];
            for (bool fast : {false, true}) {
                Cartridge::release();
                Memory::reset();
                const uint8_t code[] = {0x2C, 0x28, 0x00, 0x10, 0xFB, 0xEA, 0xEA, 0xEA};  // BIT MSTAT, BPL back
                std::copy(std::begin(code), std::end(code), Memory::ram_array + LOOP);
                Memory::ram_array[0x28] = 0x00;
                Cpu6502::a = 0x5A;
                Cpu6502::p = Cpu6502::FLAG_U;
                Cpu6502::pc = LOOP;
                Cpu6502::wait(0, 300);  // keeps the loop
                if (c.at) Memory::ram_array[c.at] = c.value;
                Cpu6502::pc = from;
                Cpu6502::p = Cpu6502::FLAG_U;
                uint32_t clock = 300;
                if (fast) clock = Cpu6502::wait(clock, 700);
                clock = Cpu6502::run(clock, 700, false);
                result[fast] = machine(clock);
            }
            EXPECT_EQ(result[0], result[1]) << "changed " << c.what << ", from " << std::hex << from;
        }
}
