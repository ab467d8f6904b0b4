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
// Pages whose reads can have side effects: the RIOT's, and those where a POKEY
// answers. One lookup keeps every other read a plain array access.
extern uint8_t read_hook[MEMORY_SIZE >> 8];

// The array itself, for code that pokes RAM without routing (cheats, RAM search).
inline uint8_t* ram() { return ram_array; }

// What MARIA's DMA reads. On a bankset board the cartridge shows MARIA other bytes at
// 0x4000-0xFFFF than the CPU sees, kept in dma_array; the low 16K are the CPU's.
alignas(4) extern uint8_t dma_array[MEMORY_SIZE];
extern bool dma_split;
void refresh_dma_low();
inline const uint8_t* dma_memory() {
    if (!dma_split) return ram_array;
    refresh_dma_low();
    return dma_array;
}

void reset();
void store(uint16_t address, uint16_t size, const uint8_t* data);
void clear(uint16_t address, uint16_t size);

// Addresses with side effects: the page 0-2 registers, the RAM mirrors, the POKEYs.
uint8_t read_io(uint16_t address);
void write_io(uint16_t address, uint8_t value);

inline uint8_t read(uint16_t address) {
    if (read_hook[address >> 8]) return read_io(address);
    return ram_array[address];
}

inline void write(uint16_t address, uint8_t value) {
    if (read_only[address]) {
        Cartridge::write(address, value);
        return;
    }
    // Most writes go to RAM: in pages 0x00, 0x01, 0x20 and 0x21 (zero page and the
    // stack) the bytes from 0x40 up are mirrored 0x2000 away; below 0x40 of those
    // pages and in page 2 lie the registers, which write_io sorts out.
    if ((address & 0xDE00) == 0) {
        if ((address & 0xFF) >= 0x40) {
            ram_array[address] = value;
            ram_array[address ^ 0x2000] = value;
            return;
        }
    } else if ((address & 0xFF00) != 0x0200) {
        ram_array[address] = value;
        return;
    }
    write_io(address, value);
}

}  // namespace Memory
