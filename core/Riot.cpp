#include "core/Riot.h"

#include "core/Memory.h"

const char* const CONSOLE_CONTROL_NAMES[CONSOLE_INPUT_SIZE] = {
    "J1 RIGHT", "J1 LEFT", "J1 DOWN", "J1 UP", "J1 FIRE1", "J1 FIRE2",
    "J2 RIGHT", "J2 LEFT", "J2 DOWN", "J2 UP", "J2 FIRE1", "J2 FIRE2",
    "RESET", "SELECT", "PAUSE", "LDIFF", "RDIFF"};

namespace Riot {

bool running;
bool elapsed;
int32_t timer_count;
uint16_t timer_interval;

namespace {

// Sets the bit when the condition holds, clears it otherwise.
inline void put_bit(uint16_t address, uint8_t mask, bool set) {
    uint8_t* ram = Memory::ram();
    ram[address] = set ? (ram[address] | mask) : (ram[address] & ~mask);
}

struct PortBit {
    uint16_t address;
    uint8_t mask;
};

// A pressed control pulls its line low.
constexpr PortBit ACTIVE_LOW[CONSOLE_INPUT_SIZE] = {
    {SWCHA, 0x80}, {SWCHA, 0x40}, {SWCHA, 0x20}, {SWCHA, 0x10}, {0, 0}, {0, 0},
    {SWCHA, 0x08}, {SWCHA, 0x04}, {SWCHA, 0x02}, {SWCHA, 0x01}, {0, 0}, {0, 0},
    {SWCHB, 0x01}, {SWCHB, 0x02}, {SWCHB, 0x08}, {SWCHB, 0x40}, {SWCHB, 0x80}};

}  // namespace

void update_ports(const ConsoleInput& input) {
    for (int i = 0; i < CONSOLE_INPUT_SIZE; ++i) {
        if (ACTIVE_LOW[i].mask) put_bit(ACTIVE_LOW[i].address, ACTIVE_LOW[i].mask, input[i] == 0);
    }
    // Each button separately on INPT0-3; the two buttons of a stick share INPT4/INPT5.
    put_bit(INPT0 + 0, 0x80, input[INPUT_J1_FIRE1] != 0);
    put_bit(INPT0 + 1, 0x80, input[INPUT_J1_FIRE2] != 0);
    put_bit(INPT0 + 2, 0x80, input[INPUT_J2_FIRE1] != 0);
    put_bit(INPT0 + 3, 0x80, input[INPUT_J2_FIRE2] != 0);
    put_bit(INPT0 + 4, 0x80, !input[INPUT_J1_FIRE1] && !input[INPUT_J1_FIRE2]);
    put_bit(INPT0 + 5, 0x80, !input[INPUT_J2_FIRE1] && !input[INPUT_J2_FIRE2]);
}

void set_timer(uint16_t reg, uint8_t value) {
    switch (reg) {
    case 0x0294: timer_interval = 1; break;
    case 0x0295: timer_interval = 8; break;
    case 0x0296: timer_interval = 64; break;
    default: timer_interval = 1024; break;
    }
    running = true;
    timer_count = int32_t(value) * timer_interval;
    elapsed = false;
}

void update_timer_elapsing(uint8_t cycles) {
    timer_count -= cycles;
    if (!elapsed) {
        if (timer_count > 0) {
            Memory::write(INTIM, uint8_t((timer_count / timer_interval) & 0xFF));
        } else {
            timer_count = timer_interval;
            Memory::write(INTIM, 0);
            elapsed = true;
            Memory::ram()[TIMINT] |= 0x80;
        }
    } else {
        if (timer_count >= -255) {
            Memory::write(INTIM, uint8_t(timer_count & 0xFF));
        } else {
            Memory::write(INTIM, 0);
            running = false;
        }
    }
}

bool timer_running() { return running; }

void reset() {}

}  // namespace Riot
