// Placeholder until the CPU lands.
#include "core/Cpu6502.h"
#include "core/Memory.h"
namespace Cpu6502 {
uint8_t a, x, y, p, s;
uint16_t pc;
uint8_t opcode;
uint32_t cycles;
uint16_t address;
const uint8_t CYCLE_TABLE[256] = {};
uint32_t reset() { p = 0x26; pc = Memory::ram_array[0xFFFC] | (Memory::ram_array[0xFFFD] << 8); return 6; }
uint32_t execute_instruction() { pc++; return 2; }
uint32_t nmi() { return 7; }
uint32_t irq() { return 7; }
}
