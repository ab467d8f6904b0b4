#pragma once
// The machine: console reset and the frame step, and save states.
#include <cstdint>
#include <string>

#include "core/Cpu6502.h"
#include "core/Riot.h"

namespace Zenthorix {

// Time in a line is counted in MARIA's clocks. A line is 113.5 CPU cycles, so
// lines start alternately on a whole and a half cycle.
constexpr uint32_t CYCLES_PER_LINE = 454;
constexpr uint32_t HBLANK_CYCLES = 28;  // when MARIA's DMA starts
constexpr uint32_t CLOCKS_PER_CPU_CYCLE = 4;
constexpr uint32_t NMI_CYCLES = 7;

// Sizes of the first state layout, which still loads.
constexpr uint32_t STATE_SIZE = 16445;
constexpr uint32_t STATE_SIZE_WITH_RAM = 32829;
// The layout states are written in: a version word after the signature.
constexpr uint16_t STATE_VERSION = 4;

extern bool active;
extern bool paused;
extern uint32_t line_cycles;
// The machine's time in clocks, for chips that keep time with the CPU: clock 0
// of the line being run, and the line clock where the instruction in progress began.
extern uint64_t line_start;
using Cpu6502::instruction_clock;
// Clocks towards the next sound sample, carried from frame to frame: the chips
// sample on their own clock, so a frame holds 523 or 524 samples.
extern uint32_t sample_clocks;
// Runs the loops in which a program only waits (polling MSTAT or TIMINT's flag,
// a jammed CPU) without decoding each instruction, and lets a run of the CPU go
// on through a DMA that takes no time, with the same results.
extern bool fast_waits;

void reset();
void execute_frame(const ConsoleInput& input);
bool is_active();
bool is_paused();
void set_paused(bool paused);
void close();

bool save_state(const std::string& filename, bool compress);
bool load_state(const std::string& filename);
uint32_t state_size();  // of a state saved now, for the loaded cartridge
// The digest of the cartridge a state file was saved from; empty when it is no state.
std::string state_digest(const std::string& filename);

}  // namespace Zenthorix
