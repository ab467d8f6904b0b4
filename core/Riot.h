#pragma once
// Controller ports and the RIOT interval timer.
#include <array>
#include <cstdint>

#include "core/Memory.h"

constexpr int CONSOLE_INPUT_SIZE = 17;
// One byte per console control, non-zero meaning pressed or set.
using ConsoleInput = std::array<uint8_t, CONSOLE_INPUT_SIZE>;

enum ConsoleControl : int {
    INPUT_J1_RIGHT = 0, INPUT_J1_LEFT, INPUT_J1_DOWN, INPUT_J1_UP, INPUT_J1_FIRE1, INPUT_J1_FIRE2,
    INPUT_J2_RIGHT, INPUT_J2_LEFT, INPUT_J2_DOWN, INPUT_J2_UP, INPUT_J2_FIRE1, INPUT_J2_FIRE2,
    INPUT_RESET, INPUT_SELECT, INPUT_PAUSE, INPUT_LDIFF, INPUT_RDIFF
};

extern const char* const CONSOLE_CONTROL_NAMES[CONSOLE_INPUT_SIZE];

namespace Riot {

constexpr uint16_t SWCHA = 0x0280, CTLSWA = 0x0281, SWCHB = 0x0282, CTLSWB = 0x0283;
constexpr uint16_t INTIM = 0x0284, TIMINT = 0x0285;
constexpr uint16_t INPT0 = 0x0008;

void update_ports(const ConsoleInput& input);

// The port registers the program writes: the output bytes and the directions (a set
// bit drives that line). SWCHB bit 2 (port 1) and bit 4 (port 2) driven low put a
// joystick in two-button mode.
extern uint8_t swcha_output, ctlswa, swchb_output, ctlswb;
void write_port(uint16_t address, uint8_t value);  // 0x0280-0x0283
// SWCHA as the CPU reads it now: driven lines from the outputs, the others from the
// joysticks or the SaveKey.
uint8_t read_swcha();
// The port bytes again from the registers (after a state load).
void refresh_ports();
void set_timer(uint16_t reg, uint8_t value);  // reg is 0x0294..0x0297
bool timer_running();
void reset();  // the port registers power up; the timer keeps its state

// Timer state, visible for tests and inspection.
extern bool running;
extern bool elapsed;
extern int32_t timer_count;
extern uint16_t timer_interval;

// The count passing zero and the run-out afterwards.
void update_timer_elapsing(uint32_t cycles);

// Advances the timer by `cycles` as one step, the way the frame driver steps it
// after an instruction or a halt; INTIM is stored the way a CPU write would be.
inline void update_timer(uint32_t cycles) {
    if (!elapsed && timer_count > int32_t(cycles)) {
        timer_count -= int32_t(cycles);
        const uint8_t value = uint8_t((timer_count / timer_interval) & 0xFF);
        if (Memory::read_only[INTIM]) Cartridge::write(INTIM, value);
        else Memory::ram_array[INTIM] = value;
        return;
    }
    update_timer_elapsing(cycles);
}

// While the frame driver runs the CPU (`lazy`), the timer is not stepped after each
// instruction: it is brought up to date from `synced_clock`, a line clock, when the
// CPU reads or writes it and when the run ends. A run never goes past the timer's
// next event (passing zero, running out), so one step over the whole stretch ends
// where the steps of every instruction in it would have.
extern bool lazy;
extern uint32_t synced_clock;

// No time, no step: a step of nothing would show the count just after the
// timer passed zero, where the next instruction's step shows INTIM one less.
inline void catch_up(uint32_t clock) {
    if (running && clock != synced_clock) update_timer((clock - synced_clock) / 4);
    synced_clock = clock;
}

// For the CPU's accesses: up to the start of the instruction in progress.
void bring_up_to_date();

// Clocks from synced_clock to the end of the step that makes the next event; at
// least 1, so the step is the next instruction's.
// (At most 4 * 255 * 1024: 32 bits hold it.)
inline uint32_t clocks_to_event() {
    if (!elapsed) return timer_count > 0 ? 4 * uint32_t(timer_count) : 1;
    return 4 * uint32_t(timer_count + 256);
}

}  // namespace Riot
