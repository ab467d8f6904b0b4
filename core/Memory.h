#pragma once
// The 6502's 64 KB address space: one flat array holding RAM, mapped ROM and
// every memory-mapped chip register, plus a map of the read-only (cartridge) bytes.
#include <cstdint>

namespace Cartridge {
void write(uint16_t address, uint8_t value);
}

namespace Memory {

constexpr uint32_t MEMORY_SIZE = 0x10000;

alignas(4) extern uint8_t ram_array[MEMORY_SIZE];
extern uint8_t read_only[MEMORY_SIZE];

// The array itself, for code that pokes RAM without routing (cheats, RAM search).
inline uint8_t* ram() { return ram_array; }

void reset();
void store(uint16_t address, uint16_t size, const uint8_t* data);
void clear(uint16_t address, uint16_t size);

// Addresses with side effects: the page 0-2 registers and the RAM mirrors.
uint8_t read_timer(uint16_t address);
void write_io(uint16_t address, uint8_t value);

inline uint8_t read(uint16_t address) {
    if ((address & 0xFFFC) == 0x0284) return read_timer(address);
    return ram_array[address];
}

inline void write(uint16_t address, uint8_t value) {
    if (read_only[address]) {
        Cartridge::write(address, value);
        return;
    }
    // 0x0000-0x02FF holds the registers and the low mirrors, 0x2000-0x21FF the high mirrors.
    if (address < 0x0300 || (address >= 0x2000 && address < 0x2200)) {
        write_io(address, value);
        return;
    }
    ram_array[address] = value;
}

}  // namespace Memory
