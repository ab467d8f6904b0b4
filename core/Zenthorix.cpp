#include "core/Zenthorix.h"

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

// Runs the CPU from clock towards limit with the timer brought up to date lazily.
// The run stops at the timer's next event, so that the event falls at the end of
// the instruction that makes it, as when the timer was stepped after each.
// try_wait false: the caller has just found no wait at this clock.
inline uint32_t run_cpu(uint32_t clock, uint32_t limit, bool waits, bool try_wait = true) {
    uint32_t cap = limit;
    if (Riot::running) {
        const uint32_t to_event = Riot::clocks_to_event();
        if (to_event < limit - clock) cap = clock + to_event;
    }
    Riot::lazy = true;
    Riot::synced_clock = clock;
    // Phases often end inside a polling loop; the next one goes on with it here.
    const uint32_t waited = waits && try_wait ? Cpu6502::wait(clock, cap) : clock;
    clock = waited >= cap ? waited : Cpu6502::run(clock, cap, waits);
    Riot::catch_up(clock);
    Riot::lazy = false;
    return clock;
}

// A WSYNC write halts the CPU after the instruction to the end of the line:
// true when it did.
inline bool wsync_ends_line(uint32_t& clock, uint32_t flags) {
    uint8_t* ram = Memory::ram_array;
    if (!wsync_halts(ram, flags)) return false;
    if (clock < CYCLES_PER_LINE) halt(CYCLES_PER_LINE - clock);
    clock = CYCLES_PER_LINE;
    ram[WSYNC] = 0;
    return true;
}

// Runs one instruction; false when a WSYNC halt ends the current phase.
// Every opcode takes time, a jammed CPU's included (it goes on executing the
// jam), so a frame always ends and a stray run of padding is simply decoded.
inline bool step_instruction(uint32_t& clock, uint32_t flags) {
    clock = run_cpu(clock, clock + 1, false);
    return !wsync_ends_line(clock, flags);
}

// The frame loop's state that a run's hooks share, kept together so that each
// hook reaches it from one base.
struct LineState {
    // The current line's flags, and the sound's clock at its start, for a run that
    // does the line's end.
    uint32_t flags;
    uint32_t sound;
    uint32_t dma;         // the DMA's clocks, when a run has done it (dma_done)
    bool phase_waited;    // a phase was the wait alone: the CPU is on the kept polling loop
    bool moved;           // a run went on into a later line, whose start it did (line_end_in_run)
    bool dma_done;
};
LineState state;
constexpr bool& phase_waited = state.phase_waited;
constexpr bool& line_moved = state.moved;
constexpr uint32_t& line_flags = state.flags;
constexpr uint32_t& line_sound = state.sound;
constexpr bool& dma_done = state.dma_done;
constexpr uint32_t& line_dma = state.dma;

// A line's start: MARIA's line, MSTAT at the top and the bottom of the display.
inline void start_line(uint32_t n, uint32_t top, uint32_t bottom) {
    Maria::scanline = uint16_t(n);
    line_start += CYCLES_PER_LINE;
    // A MSTAT change is a write: the kept loop is looked at again after it.
    if (n == top) {
        Memory::ram_array[MSTAT] = 0x00;
        phase_waited = false;
    } else if (n == bottom) {
        Memory::ram_array[MSTAT] = 0x80;
        phase_waited = false;
    }
}

// The samples due at a line's end, the sound's clock moved on past them: a line
// is just short of two samples' time, so one or two fall in it (the second taken
// as a shift of the sample's clocks, not a product).
inline uint32_t samples_due(uint32_t& sound) {
    sound += CYCLES_PER_LINE;
    const uint32_t second = sound >= 2 * Region::CLOCKS_PER_SAMPLE;
    sound -= Region::CLOCKS_PER_SAMPLE << second;
    return 1 + second;
}

// A line's end.
inline uint32_t end_line(uint32_t sound) {
    const uint32_t due = samples_due(sound);
    Tia::queue(due);
    if (Cartridge::pokey) Pokey::queue(due);
    return sound;
}

// Instructions until the line clock reaches limit or a WSYNC halt ends the phase;
// returns the line clock. A run of the CPU stops at the limit, after a write that
// halts it or starts the timer, and at the timer's events; the phase goes on
// from there.
// LINES: the frame loop that lets a run go on into the next line.
template <bool LINES>
inline uint32_t run_phase(uint32_t clock, uint32_t limit, uint32_t flags, bool waits) {
    // A WSYNC set from outside the CPU halts it after one instruction, which runs
    // with no hook (the frame loop sets its hook clock afresh for each phase). So
    // no hook finds WSYNC halting the CPU: a run's own write to it ends the run,
    // and the cartridge's flags stay as they are all frame.
    if (clock < limit && wsync_halts(Memory::ram_array, flags)) {
        Cpu6502::hook_clock = 0;
        step_instruction(clock, flags);
        return clock;
    }
    // A phase spent in a polling loop with the timer stopped is the wait alone:
    // what run_cpu does around it changes nothing then (the timer's synced clock
    // is set afresh before it is next read), and a wait writes nothing.
    bool tried = false;
    if (waits && !Riot::running && clock < limit) {
        const uint32_t waited = Cpu6502::wait(clock, limit);
        if (waited >= limit) {
            phase_waited = true;
            return waited;
        }
        tried = true;  // the same wait again, to the same cap, would find nothing
    }
    while (clock < limit) {
        clock = run_cpu(clock, limit, waits, !tried);
        tried = false;
        if (wsync_ends_line(clock, flags)) break;
        if (LINES && line_moved) break;  // the frame loop goes on in the line the run reached
    }
    return clock;
}

uint32_t line_end_in_run();

// A run reaching the DMA's start does it there when the CPU would only go on
// afterwards: the DMA takes no time (off, or a line without one), no interrupt
// waits, and the timer, which a halt would step, is stopped. Else the run ends
// and the frame loop goes on as after any run. (No hook finds WSYNC halting the
// CPU: see run_phase.) Each hook, answering, hands the run the other one for the
// next limit.
uint32_t dma_start_in_run() {
    if (Riot::running) return 0;
    line_dma = Maria::render_scanline();
    dma_done = true;
    if (line_dma != 0 || Maria::nmi_pending) return 0;
    Cpu6502::hook_clock = CYCLES_PER_LINE;
    Cpu6502::hook_shift = 0;
    Cpu6502::line_hook = line_end_in_run;
    return CYCLES_PER_LINE;
}

// The line's end and the next line's start, for a run going on into it.
template <bool POKEY>
inline uint32_t go_on_to(uint32_t next) {
    uint32_t sound = line_sound;
    const uint32_t due = samples_due(sound);
    line_sound = sound;
    Tia::queue(due);
    if (POKEY) Pokey::queue(due);
    start_line(next, Region::display_area.top, Region::display_area.bottom);
    dma_done = false;
    line_moved = true;
    Cpu6502::hook_clock = HBLANK_CYCLES;
    Cpu6502::hook_shift = CYCLES_PER_LINE;
    Cpu6502::line_hook = dma_start_in_run;
    return HBLANK_CYCLES;
}

// With a POKEY, whose queue may generate samples, out of the way: the call would
// make every line's end in a run save registers.
__attribute__((noinline)) uint32_t go_on_with_pokey(uint32_t next) { return go_on_to<true>(next); }

// A run reaching the line's end goes on into the next line on the same terms,
// when that line starts with no interrupt and the frame does not end: the frame
// loop's work between the two is the sound's queue and the next line's start,
// done here. (The cartridge's flags, which the frame loop reads on each line,
// change only between frames, when a cartridge is loaded.)
uint32_t line_end_in_run() {
    if (Riot::running) return 0;
    const uint32_t next = uint32_t(Maria::scanline) + 1;
    if (next >= Region::scanlines || Maria::nmi_pending) return 0;
    if (Cartridge::pokey) return go_on_with_pokey(next);
    return go_on_to<false>(next);
}

// The DMA alone, for the frame loop that keeps each run to its line.
uint32_t dma_in_run() {
    if (Riot::running) return 0;
    line_dma = Maria::render_scanline();
    dma_done = true;
    return line_dma == 0 && !Maria::nmi_pending ? CYCLES_PER_LINE : 0;
}

// A phase from where one that was the wait alone left the CPU, with nothing run
// or written since (kept), goes on with the same loop without looking at its
// code again.
template <bool LINES = false>
inline uint32_t next_phase(uint32_t clock, uint32_t limit, bool kept, uint32_t flags, bool waits) {
    if (kept && clock < limit) {
        const uint32_t waited = Cpu6502::wait_on_kept_loop(clock, limit);
        if (waited >= limit) return waited;
    }
    phase_waited = false;
    return run_phase<LINES>(clock, limit, flags, waits);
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

// A line's first phase is about to run: the clock brought into the line, and an
// interrupt raised while WSYNC held the CPU taken after the instruction that the
// CPU was about to start when it was halted. True when nothing has run or been
// written since the last line's phase (the kept loop still holds).
__attribute__((always_inline)) inline bool open_line(uint32_t& clock, uint32_t flags) {
    while (clock >= CYCLES_PER_LINE) clock -= CYCLES_PER_LINE;  // at most twice
    bool kept = phase_waited;
    if (Maria::nmi_pending) {
        step_instruction(clock, flags);
        take_nmi(clock);
        kept = false;
    }
    dma_done = false;
    return kept;
}

// The line from the DMA's start: the CPU held for the DMA's time, then the phase
// to the line's end, in which a run may go on into the next line (LINES).
template <bool LINES>
__attribute__((always_inline)) inline uint32_t after_dma(uint32_t clock, uint32_t flags, bool waits, bool irq) {
    const bool held = clock >= CYCLES_PER_LINE;  // WSYNC: the DMA's time passes anyway
    const uint32_t dma = dma_done ? line_dma : Maria::render_scanline();
    if (!held) {
        // A walk cut short holds the CPU to the end of the line: the line's
        // clocks from the DMA's start, the half cycle included.
        const uint32_t held_for = dma >= Maria::DMA_CUTOFF
                                      ? Maria::DMA_CUTOFF
                                      : (dma + CLOCKS_PER_CPU_CYCLE - 1) & ~(CLOCKS_PER_CPU_CYCLE - 1);
        clock += held_for;
        halt(held_for);
        const bool nmi = Maria::nmi_pending;
        if (nmi) take_nmi(clock);
        // The DMA writes no RAM: without an interrupt, the CPU is where the
        // phase before left it.
        if (irq) return run_phase_with_irq(clock, CYCLES_PER_LINE, flags);
        if (LINES) {
            Cpu6502::hook_clock = waits ? CYCLES_PER_LINE : 0;
            Cpu6502::line_hook = line_end_in_run;
        }
        clock = next_phase<LINES>(clock, CYCLES_PER_LINE, phase_waited && !nmi, flags, waits);
        if (LINES) Cpu6502::hook_clock = 0;
    }
    return clock;
}

// A run went on into later lines, their starts done (waits on, no interrupts
// from the POKEY): the line it ended in goes on from there as the phase it ended
// in would have, to the line's end, whose sound is left to the frame loop.
__attribute__((noinline)) uint32_t finish_moved_line(uint32_t clock) {
    while (line_moved) {
        line_moved = false;
        const uint32_t flags = line_flags;
        if (!dma_done) {
            Cpu6502::hook_clock = HBLANK_CYCLES;
            Cpu6502::line_hook = dma_start_in_run;
            clock = next_phase<true>(clock, HBLANK_CYCLES, false, flags, true);
            Cpu6502::hook_clock = 0;
            if (line_moved) continue;
        }
        clock = after_dma<true>(clock, flags, true, false);
    }
    return clock;
}

// The frame's lines with waits on and no interrupts from the POKEY, a run going
// on into the next line where it can (the hooks above); returns the clock, the
// sound's clock left in line_sound.
__attribute__((noinline)) uint32_t run_lines(uint32_t clock, uint32_t sound, uint32_t lines, uint32_t top,
                                             uint32_t bottom) {
    for (uint32_t n = 0; n < lines; ++n) {
        start_line(n, top, bottom);
        // The flags are read afresh on every line.
        const uint32_t flags = Cartridge::flags;
        line_flags = flags;
        line_sound = sound;
        const bool kept = open_line(clock, flags);
        Cpu6502::hook_clock = HBLANK_CYCLES;
        Cpu6502::line_hook = dma_start_in_run;
        clock = next_phase<true>(clock, HBLANK_CYCLES, kept, flags, true);
        Cpu6502::hook_clock = 0;
        if (!line_moved) clock = after_dma<true>(clock, flags, true, false);
        if (line_moved) {
            clock = finish_moved_line(clock);
            n = Maria::scanline;
            sound = line_sound;
        }
        sound = end_line(sound);
    }
    line_sound = sound;
    return clock;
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
    line_moved = false;
    phase_waited = false;  // the front end may have changed anything since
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
    // With MARIA's DMA off, a CPU-bound program runs on from line to line.
    if (!Maria::dma_on && waits && !irq) {
        clock = run_lines(clock, sound, lines, top, bottom);
        sound = line_sound;
    } else {
        Cpu6502::line_hook = dma_in_run;
        Cpu6502::hook_shift = 0;  // the DMA's hook keeps the line's clock
        for (uint32_t n = 0; n < lines; ++n) {
            start_line(n, top, bottom);
            // The flags are read afresh on every line.
            const uint32_t flags = Cartridge::flags;
            const bool kept = open_line(clock, flags);
            if (irq) {
                clock = run_phase_with_irq(clock, HBLANK_CYCLES, flags);
            } else {
                Cpu6502::hook_clock = waits ? HBLANK_CYCLES : 0;
                clock = next_phase(clock, HBLANK_CYCLES, kept, flags, waits);
                Cpu6502::hook_clock = 0;
            }
            clock = after_dma<false>(clock, flags, waits, irq);
            sound = end_line(sound);
        }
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
