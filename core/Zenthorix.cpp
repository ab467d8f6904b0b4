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
            if (!step_instruction(clock, flags)) break;
        }
        uint32_t dma = Maria::render_scanline();
        if (flags & Cartridge::FLAG_DMA_CHARGED) clock += dma;
        while (clock < CYCLES_PER_LINE) {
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
