#include "core/Zenthorix.h"

#include <array>
#include <utility>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/HighScore.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Riot.h"
#include "core/SaveKey.h"
#include "core/Tia.h"

namespace Zenthorix {

bool active;
bool paused;
uint32_t line_cycles;
uint64_t line_start;
uint32_t instruction_clock;
uint32_t sample_clocks;
bool fast_waits = true;

namespace {

constexpr uint16_t WSYNC = 0x0024;
constexpr uint16_t MSTAT = 0x0028;

// A WSYNC write halts the CPU after the instruction, unless the cartridge lets it run on.
inline bool wsync_halts(const uint8_t* ram, uint32_t flags) {
    return ram[WSYNC] && !(flags & Cartridge::FLAG_WSYNC_RUNS_ON);
}

// The RIOT counts the CPU's clock, which runs on while MARIA or WSYNC holds the
// CPU: halted time goes to the timer too, in whole cycles, the odd clocks of the
// half-cycle lines kept for the next halt.
uint32_t halted_clocks;

inline void halt(uint32_t clocks) {
    if (!Riot::running) return;
    halted_clocks += clocks;
    Riot::update_timer(uint8_t(halted_clocks / CLOCKS_PER_CPU_CYCLE));
    halted_clocks %= CLOCKS_PER_CPU_CYCLE;
}

// Runs one instruction; false when a WSYNC halt ends the current phase. The line
// clock is kept in a local for the length of a frame.
// Every opcode takes time, a jammed CPU's included (it goes on executing the
// jam), so a frame always ends and a stray run of padding is simply decoded.
inline bool step_instruction(uint32_t& clock, uint32_t flags) {
    instruction_clock = clock;
    uint32_t c = Cpu6502::execute_instruction();
    clock += CLOCKS_PER_CPU_CYCLE * c;
    if (Riot::running) Riot::update_timer(uint8_t(c));
    uint8_t* ram = Memory::ram_array;
    if (wsync_halts(ram, flags)) {
        if (clock < CYCLES_PER_LINE) halt(CYCLES_PER_LINE - clock);
        clock = CYCLES_PER_LINE;
        ram[WSYNC] = 0;
        return false;
    }
    return true;
}

// The loads a polling loop can start with: BIT and LDA, zero page and absolute.
constexpr bool make_poll_start(uint32_t opcode) {
    return opcode == 0x24 || opcode == 0xA5 || opcode == 0x2C || opcode == 0xAD;
}

template <uint32_t... N>
constexpr std::array<bool, sizeof...(N)> poll_starts(std::integer_sequence<uint32_t, N...>) {
    return {{make_poll_start(N)...}};
}

constexpr std::array<bool, 256> POLL_START = poll_starts(std::make_integer_sequence<uint32_t, 256>{});

// A program polling MSTAT in a two-instruction loop ("BIT MSTAT" or "LDA MSTAT",
// then a branch back while the bit is unchanged) sees the same value until the
// next line starts, and nothing else can happen before the phase ends. So the rest
// of the phase is run here without decoding every instruction: the registers, the
// line clock and the timer steps come out exactly as if each had been executed.
// Called only with one of the POLL_START loads at PC.
inline bool wait_on_status(uint32_t& clock, uint32_t limit, uint32_t flags) {
    const uint8_t* ram = Memory::ram_array;
    const uint16_t start = Cpu6502::pc;
    if ((start & 0xFF00) == 0x0200) return false;  // code among the timer registers reads differently
    // A WSYNC set from outside the CPU halts after the first load.
    if (wsync_halts(ram, flags)) return false;
    const uint8_t load = ram[start];
    const bool absolute = load & 0x08;  // 0x2C and 0xAD; 0x24 and 0xA5 are zero page
    if (ram[uint16_t(start + 1)] != MSTAT || (absolute && ram[uint16_t(start + 2)] != 0)) return false;
    const uint16_t length = absolute ? 3 : 2;
    const uint32_t load_cycles = absolute ? 4 : 3;
    const uint16_t branch = uint16_t(start + length);
    const uint8_t condition = ram[branch];
    if (condition != 0x10 && condition != 0x30) return false;  // BPL, BMI
    const uint16_t after = uint16_t(branch + 2);
    if (uint16_t(after + int8_t(ram[uint16_t(branch + 1)])) != start) return false;
    const uint8_t m = ram[MSTAT];
    if (bool(m & 0x80) != (condition == 0x30)) return false;  // it falls through at once

    using namespace Cpu6502;
    if (!(load & 0x80)) {  // BIT
        p = uint8_t((p & ~(FLAG_N | FLAG_V | FLAG_Z)) | (m & (FLAG_N | FLAG_V)) | ((a & m) ? 0 : FLAG_Z));
    } else {
        a = m;
        p = uint8_t((p & ~(FLAG_N | FLAG_Z)) | (m & FLAG_N) | (m ? 0 : FLAG_Z));
    }
    address = MSTAT;
    const uint32_t branch_cycles = ((start ^ after) & 0xFF00) ? 4 : 3;
    if (!Riot::running && clock < limit) {
        // Without the timer to step, whole passes are counted at once; the last,
        // partial one is run below.
        const uint32_t pass = CLOCKS_PER_CPU_CYCLE * (load_cycles + branch_cycles);
        clock += (limit - clock - 1) / pass * pass;
    }
    for (;;) {
        clock += CLOCKS_PER_CPU_CYCLE * load_cycles;
        if (Riot::running) Riot::update_timer(uint8_t(load_cycles));
        if (clock >= limit) {
            pc = branch;
            opcode = load;
            cycles = load_cycles;
            return true;
        }
        clock += CLOCKS_PER_CPU_CYCLE * branch_cycles;
        if (Riot::running) Riot::update_timer(uint8_t(branch_cycles));
        if (clock >= limit) {
            pc = start;
            opcode = condition;
            cycles = branch_cycles;
            return true;
        }
    }
}

// Instructions until the line clock reaches limit or a WSYNC halt ends the phase;
// returns the line clock. The opcode is looked up first so that the full test
// for a polling loop stays off every other instruction.
inline uint32_t run_phase(uint32_t clock, uint32_t limit, uint32_t flags, bool waits) {
    const uint8_t* ram = Memory::ram_array;
    while (clock < limit) {
        if (waits && POLL_START[ram[Cpu6502::pc]] && wait_on_status(clock, limit, flags)) break;
        if (!step_instruction(clock, flags)) break;
    }
    return clock;
}

// A cartridge whose POKEY may interrupt steps every instruction here, without
// the polling shortcut, so that the IRQ line is looked at where the 6502 looks at
// it: before the last cycle of each instruction. CLI and PLP change the I flag
// only after that look.
__attribute__((noinline)) uint32_t run_phase_with_irq(uint32_t clock, uint32_t limit, uint32_t flags) {
    using namespace Cpu6502;
    while (clock < limit) {
        const uint8_t i_before = p & FLAG_I;
        step_instruction(clock, flags);  // a WSYNC halt ends the phase
        const uint8_t i_seen = (opcode == 0x58 || opcode == 0x28) ? i_before : (p & FLAG_I);
        if (i_seen || (p & FLAG_I) || jammed) continue;
        if (!Pokey::irq_line(line_start + clock - CLOCKS_PER_CPU_CYCLE)) continue;
        const uint32_t c = irq();
        clock += CLOCKS_PER_CPU_CYCLE * c;
        if (Riot::running) Riot::update_timer(uint8_t(c));
    }
    return clock;
}

// The CPU takes a display-list interrupt when it runs again after the DMA.
inline void take_nmi(uint32_t& clock) {
    Maria::nmi_pending = false;
    const uint32_t c = Cpu6502::nmi();
    clock += CLOCKS_PER_CPU_CYCLE * c;
    if (Riot::running) Riot::update_timer(uint8_t(c));
}

static_assert(CYCLES_PER_LINE >= Region::CLOCKS_PER_SAMPLE && CYCLES_PER_LINE < 2 * Region::CLOCKS_PER_SAMPLE,
              "one or two samples a line");
static_assert(Tia::TIA_BUFFER_CAPACITY >= Region::MAX_SAMPLES_PER_FRAME &&
                  Pokey::POKEY_BUFFER_CAPACITY >= Region::MAX_SAMPLES_PER_FRAME,
              "a frame's samples fit");

// Samples whose time falls in this frame's lines: how many, with the remainder carried.
uint32_t samples_in(uint32_t lines, uint32_t carried) {
    return (carried + lines * CYCLES_PER_LINE) / Region::CLOCKS_PER_SAMPLE;
}

}  // namespace

void execute_frame(const ConsoleInput& input) {
    Riot::update_ports(input);
    const uint32_t lines = Region::scanlines;
    const uint32_t top = Region::display_area.top;
    const uint32_t bottom = Region::display_area.bottom;
    const bool waits = fast_waits;
    const bool irq = Pokey::irq_possible;
    // The sample buffers hold this frame's samples from their start.
    const uint32_t samples = samples_in(lines, sample_clocks);
    Tia::flush();
    Pokey::flush();
    Tia::tia_position = 0;
    Pokey::pokey_position = 0;
    Region::tia_samples_per_frame = samples;
    Region::pokey_samples_per_frame = samples;
    uint32_t sound = sample_clocks;
    uint32_t clock = line_cycles;
    for (uint32_t n = 0; n < lines; ++n) {
        Maria::scanline = uint16_t(n);
        line_start += CYCLES_PER_LINE;
        if (n == top) Memory::ram_array[MSTAT] = 0x00;
        else if (n == bottom) Memory::ram_array[MSTAT] = 0x80;

        // The flags are read afresh on every line.
        const uint32_t flags = Cartridge::flags;
        while (clock >= CYCLES_PER_LINE) clock -= CYCLES_PER_LINE;  // at most twice
        // One raised while WSYNC held the CPU is taken after the instruction
        // that the CPU was about to start when it was halted.
        if (Maria::nmi_pending) {
            step_instruction(clock, flags);
            take_nmi(clock);
        }
        clock = irq ? run_phase_with_irq(clock, HBLANK_CYCLES, flags)
                    : run_phase(clock, HBLANK_CYCLES, flags, waits);
        const bool held = clock >= CYCLES_PER_LINE;  // WSYNC: the DMA's time passes anyway
        const uint32_t dma = Maria::render_scanline();
        if (!held) {
            // A walk cut short holds the CPU to the end of the line: the line's
            // clocks from the DMA's start, the half cycle included.
            const uint32_t held_for = dma >= Maria::DMA_CUTOFF
                                          ? Maria::DMA_CUTOFF
                                          : (dma + CLOCKS_PER_CPU_CYCLE - 1) & ~(CLOCKS_PER_CPU_CYCLE - 1);
            clock += held_for;
            halt(held_for);
            if (Maria::nmi_pending) take_nmi(clock);
            clock = irq ? run_phase_with_irq(clock, CYCLES_PER_LINE, flags)
                        : run_phase(clock, CYCLES_PER_LINE, flags, waits);
        }
        // A line is just short of two samples' time: one or two fall in it.
        sound += CYCLES_PER_LINE;
        const uint32_t due = sound >= 2 * Region::CLOCKS_PER_SAMPLE ? 2 : 1;
        sound -= due * Region::CLOCKS_PER_SAMPLE;
        Tia::queue(due);
        if (Cartridge::pokey) Pokey::queue(due);
    }
    Tia::flush();
    Pokey::flush();
    sample_clocks = sound;
    line_cycles = clock;
    Maria::scanline = uint16_t(lines);
}

void reset() {
    if (!Cartridge::is_loaded()) return;
    paused = false;
    Region::reset(Region::choose(Cartridge::region, Region::setting));
    Tia::clear();
    Tia::reset();
    Pokey::clear();
    Pokey::reset();
    HighScore::capture();  // what the game wrote to the battery RAM outlives the reset
    Memory::reset();
    HighScore::map();
    SaveKey::connect();
    Pokey::attach(Cartridge::pokey, Cartridge::pokey_irq);
    Maria::clear();
    Maria::reset();
    Riot::reset();
    if (Bios::present()) Bios::store();
    else Cartridge::store();
    line_cycles = Cpu6502::reset();
    sample_clocks = 0;
    halted_clocks = 0;
    Memory::ram_array[MSTAT] = 0x80;  // the console starts in the vertical blank
    active = true;
}

bool is_active() { return active; }
bool is_paused() { return paused; }

void set_paused(bool value) {
    if (active) paused = value;
}

void close() {
    active = false;
    paused = false;
    Cartridge::release();
    Maria::reset();
    Maria::clear();
    HighScore::capture();  // kept for the save at exit
    HighScore::mapped = false;
    SaveKey::attached = false;
    Memory::reset();
    Pokey::attach(0, 0);
    Tia::reset();
    Tia::clear();
}

}  // namespace Zenthorix
