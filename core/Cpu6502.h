#pragma once
// The console's NMOS 6502, one whole instruction at a time.
#include <cstdint>

namespace Cpu6502 {

// Registers; zero at program start. From reset on, P holds bit 5 set and B
// clear: those two exist only in the copies pushed on the stack.
extern uint8_t a, x, y, p, s;
extern uint16_t pc;

// Working values of the instruction in progress.
extern uint8_t opcode;
extern uint32_t cycles;
extern uint16_t address;

constexpr uint8_t FLAG_N = 0x80, FLAG_V = 0x40, FLAG_U = 0x20, FLAG_B = 0x10,
                  FLAG_D = 0x08, FLAG_I = 0x04, FLAG_Z = 0x02, FLAG_C = 0x01;

extern const uint8_t CYCLE_TABLE[256];

// Set by a JAM opcode: the chip stays on it, taking no interrupt, until reset.
extern bool jammed;

// The twelve JAM opcodes: x2 in the odd rows, 02 22 42 62 in the even ones.
constexpr bool is_jam(uint8_t op) { return (op & 0x0F) == 0x02 && ((op & 0x10) || op < 0x80); }

uint32_t reset();                // P = 0x26, PC from the reset vector, not jammed; returns 6
uint32_t execute_instruction();  // returns the instruction's cycles, penalties included
uint32_t nmi();                  // returns 7
uint32_t irq();                  // returns 7

}  // namespace Cpu6502
