#include "core/Riot.h"

#include "core/Cpu6502.h"
#include "core/Memory.h"
#include "core/SaveKey.h"

const char* const CONSOLE_CONTROL_NAMES[CONSOLE_INPUT_SIZE] = {
    "J1 RIGHT", "J1 LEFT", "J1 DOWN", "J1 UP", "J1 FIRE1", "J1 FIRE2",
    "J2 RIGHT", "J2 LEFT", "J2 DOWN", "J2 UP", "J2 FIRE1", "J2 FIRE2",
    "RESET", "SELECT", "PAUSE", "LDIFF", "RDIFF"};

namespace Riot {

bool running;
bool elapsed;
int32_t timer_count;
uint16_t timer_interval;
uint8_t swcha_output, ctlswa, swchb_output, ctlswb;
bool lazy;
uint32_t synced_clock;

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

// The joysticks' lines on SWCHA and the fire buttons, as the last frame's input left them.
uint8_t stick_lines = 0xFF;
uint8_t fire_buttons;  // bits 0-3: J1 FIRE1, J1 FIRE2, J2 FIRE1, J2 FIRE2

constexpr uint8_t SWITCH_BITS = 0xCB;
constexpr uint8_t TWO_BUTTON_1 = 0x04, TWO_BUTTON_2 = 0x10;

bool two_button(uint8_t bit) { return (ctlswb & bit) && !(swchb_output & bit); }

// The single-button lines: either button, only in one-button mode.
void update_fire_lines() {
    put_bit(INPT0 + 4, 0x80, two_button(TWO_BUTTON_1) || !(fire_buttons & 0x03));
    put_bit(INPT0 + 5, 0x80, two_button(TWO_BUTTON_2) || !(fire_buttons & 0x0C));
}

// The SWCHB byte: driven bits from the output register; the switches where undriven.
// Undriven bits that are no switch read 0.
void update_swchb() {
    uint8_t* ram = Memory::ram();
    const uint8_t switches = ram[SWCHB] & SWITCH_BITS;
    ram[SWCHB] = uint8_t((ram[SWCHB] & ~(ctlswb | SWITCH_BITS)) | (switches & ~ctlswb) | (swchb_output & ctlswb));
}

// The lines the EEPROM sees: driven ones as the outputs say, the others pulled up.
void drive_savekey() {
    if (!SaveKey::attached) return;
    const bool scl = !(ctlswa & SaveKey::SCL_BIT) || (swcha_output & SaveKey::SCL_BIT);
    const bool sda = !(ctlswa & SaveKey::SDA_BIT) || (swcha_output & SaveKey::SDA_BIT);
    SaveKey::drive(scl, sda);
}

}  // namespace

uint8_t read_swcha() {
    uint8_t lines = stick_lines;
    // The SaveKey takes port 2: its clock and the unused lines are pulled up.
    if (SaveKey::attached) lines = uint8_t((lines & 0xF0) | 0x0B | (SaveKey::data_out() ? SaveKey::SDA_BIT : 0));
    const uint8_t value = uint8_t((swcha_output & ctlswa) | (lines & ~ctlswa));
    Memory::ram()[SWCHA] = value;
    return value;
}

void update_ports(const ConsoleInput& input) {
    uint8_t* ram = Memory::ram();
    const uint8_t swchb_before = ram[SWCHB];
    for (int i = 0; i < CONSOLE_INPUT_SIZE; ++i) {
        if (ACTIVE_LOW[i].mask) put_bit(ACTIVE_LOW[i].address, ACTIVE_LOW[i].mask, input[i] == 0);
    }
    stick_lines = ram[SWCHA];
    // Bits the program drives keep the program's value.
    ram[SWCHB] = uint8_t((ram[SWCHB] & ~ctlswb) | (swchb_before & ctlswb));
    read_swcha();
    // Each button separately on INPT0-3; the two buttons of a stick share INPT4/INPT5.
    put_bit(INPT0 + 0, 0x80, input[INPUT_J1_FIRE1] != 0);
    put_bit(INPT0 + 1, 0x80, input[INPUT_J1_FIRE2] != 0);
    put_bit(INPT0 + 2, 0x80, input[INPUT_J2_FIRE1] != 0);
    put_bit(INPT0 + 3, 0x80, input[INPUT_J2_FIRE2] != 0);
    fire_buttons = uint8_t((input[INPUT_J1_FIRE1] ? 1 : 0) | (input[INPUT_J1_FIRE2] ? 2 : 0) |
                           (input[INPUT_J2_FIRE1] ? 4 : 0) | (input[INPUT_J2_FIRE2] ? 8 : 0));
    update_fire_lines();
}

void write_port(uint16_t address, uint8_t value) {
    uint8_t* ram = Memory::ram();
    switch (address) {
    case SWCHA: swcha_output = value; break;
    case CTLSWA: ctlswa = ram[CTLSWA] = value; break;
    case SWCHB: swchb_output = value; break;
    default: {
        // A bit let go reads as nobody drives it: a switch, or 0.
        const uint8_t released = uint8_t(ctlswb & ~value & ~SWITCH_BITS);
        ram[SWCHB] &= uint8_t(~released);
        ctlswb = ram[CTLSWB] = value;
        break;
    }
    }
    if (address <= CTLSWA) {
        drive_savekey();
        read_swcha();
    } else {
        update_swchb();
        update_fire_lines();
    }
}

void refresh_ports() {
    Memory::ram()[CTLSWA] = ctlswa;
    Memory::ram()[CTLSWB] = ctlswb;
    update_swchb();
    update_fire_lines();
    read_swcha();
}

void bring_up_to_date() {
    if (lazy) catch_up(Cpu6502::instruction_clock);
}

// The instruction that writes counts against the new count in full.
void set_timer(uint16_t reg, uint8_t value) {
    bring_up_to_date();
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

void update_timer_elapsing(uint32_t cycles) {
    timer_count -= int32_t(cycles);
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

void reset() {
    swcha_output = ctlswa = swchb_output = ctlswb = 0;
}

}  // namespace Riot
