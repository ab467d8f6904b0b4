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
void update_timer_elapsing(uint8_t cycles);

// Runs after every instruction while the timer counts, so the usual case (still
// counting down, INTIM just follows) stays inline; INTIM is stored the way a CPU
// write would be.
inline void update_timer(uint8_t cycles) {
    if (!elapsed && timer_count > int32_t(cycles)) {
        timer_count -= cycles;
        const uint8_t value = uint8_t((timer_count / timer_interval) & 0xFF);
        if (Memory::read_only[INTIM]) Cartridge::write(INTIM, value);
        else Memory::ram_array[INTIM] = value;
        return;
    }
    update_timer_elapsing(cycles);
}

}  // namespace Riot
