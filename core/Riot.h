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

constexpr uint16_t SWCHA = 0x0280, SWCHB = 0x0282, INTIM = 0x0284, TIMINT = 0x0285;
constexpr uint16_t INPT0 = 0x0008;

void update_ports(const ConsoleInput& input);
void set_timer(uint16_t reg, uint8_t value);  // reg is 0x0294..0x0297
bool timer_running();
void reset();  // the timer keeps its state across a console reset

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
