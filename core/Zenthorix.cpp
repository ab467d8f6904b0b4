#include "core/Zenthorix.h"

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Riot.h"
#include "core/Tia.h"

namespace Zenthorix {

bool active;
bool paused;
uint32_t line_cycles;
bool fast_waits = true;

namespace {

constexpr uint16_t WSYNC = 0x0024;
constexpr uint16_t MSTAT = 0x0028;

// Runs one instruction; false when a WSYNC halt ends the current phase. The line
// clock is kept in a local for the length of a frame.
inline bool step_instruction(uint32_t& clock, uint32_t flags) {
    uint32_t c = Cpu6502::execute_instruction();
    clock += CLOCKS_PER_CPU_CYCLE * c;
    if (Riot::running) Riot::update_timer(uint8_t(c));
    uint8_t* ram = Memory::ram_array;
    if (ram[WSYNC] && !(flags & Cartridge::FLAG_WSYNC_RUNS_ON)) {
        clock = CYCLES_PER_LINE;
        ram[WSYNC] = 0;
        return false;
    }
    return true;
}

// A program polling MSTAT in a two-instruction loop ("BIT MSTAT" or "LDA MSTAT",
// then a branch back while the bit is unchanged) sees the same value until the
// next line starts, and nothing else can happen before the phase ends. So the rest
// of the phase is run here without decoding every instruction: the registers, the
// line clock and the timer steps come out exactly as if each had been executed.
inline bool wait_on_status(uint32_t& clock, uint32_t limit) {
    const uint8_t* ram = Memory::ram_array;
    const uint16_t start = Cpu6502::pc;
    if ((start & 0xFF00) == 0x0200) return false;  // code among the timer registers reads differently
    const uint8_t load = ram[start];
    uint16_t length;
    uint32_t load_cycles;
    switch (load) {
    case 0x24:  // BIT zero page
    case 0xA5:  // LDA zero page
        if (ram[uint16_t(start + 1)] != MSTAT) return false;
        length = 2;
        load_cycles = 3;
        break;
    case 0x2C:  // BIT absolute
    case 0xAD:  // LDA absolute
        if (ram[uint16_t(start + 1)] != MSTAT || ram[uint16_t(start + 2)] != 0) return false;
        length = 3;
        load_cycles = 4;
        break;
    default:
        return false;
    }
    const uint16_t branch = uint16_t(start + length);
    const uint8_t condition = ram[branch];
    if (condition != 0x10 && condition != 0x30) return false;  // BPL, BMI
    const uint16_t after = uint16_t(branch + 2);
    if (uint16_t(after + int8_t(ram[uint16_t(branch + 1)])) != start) return false;
    const uint8_t m = ram[MSTAT];
    if (bool(m & 0x80) != (condition == 0x30)) return false;  // it falls through at once

    using namespace Cpu6502;
    if (load == 0x24 || load == 0x2C) {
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

}  // namespace

void execute_frame(const ConsoleInput& input) {
    Riot::update_ports(input);
    const uint32_t lines = Region::scanlines;
    const uint32_t top = Region::display_area.top;
    const uint32_t bottom = Region::display_area.bottom;
    uint32_t clock = line_cycles;
    for (uint32_t n = 1; n <= lines; ++n) {
        Maria::scanline = uint16_t(n);
        if (n == top) Memory::ram_array[MSTAT] = 0x00;
        else if (n == bottom) Memory::ram_array[MSTAT] = 0x80;

        // The flags are read afresh on every line.
        const uint32_t flags = Cartridge::flags;
        clock %= CYCLES_PER_LINE;
        while (clock < HBLANK_CYCLES) {
            if (fast_waits && wait_on_status(clock, HBLANK_CYCLES)) break;
            if (!step_instruction(clock, flags)) break;
        }
        uint32_t dma = Maria::render_scanline();
        if (flags & Cartridge::FLAG_DMA_CHARGED) clock += dma;
        while (clock < CYCLES_PER_LINE) {
            if (fast_waits && wait_on_status(clock, CYCLES_PER_LINE)) break;
            if (!step_instruction(clock, flags)) break;
        }
        Tia::process(SAMPLES_PER_LINE);
        if (Cartridge::pokey) Pokey::process(SAMPLES_PER_LINE);
    }
    line_cycles = clock;
    Maria::scanline = uint16_t(lines + 1);
}

void reset() {
    if (!Cartridge::is_loaded()) return;
    paused = false;
    Region::reset();
    Tia::clear();
    Tia::reset();
    Pokey::clear();
    Pokey::reset();
    Memory::reset();
    Maria::clear();
    Maria::reset();
    Riot::reset();
    if (Bios::enabled) Bios::store();
    else Cartridge::store();
    line_cycles = Cpu6502::reset();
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
    Memory::reset();
    Tia::reset();
    Tia::clear();
}

}  // namespace Zenthorix
