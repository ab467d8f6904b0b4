#pragma once
// The 6502's 64 KB address space: one flat array holding RAM, mapped ROM and
// every memory-mapped chip register, plus a map of the read-only (cartridge) bytes.
#include <cstdint>

namespace Cartridge {
void write(uint16_t address, uint8_t value);
}

namespace Memory {

constexpr uint32_t MEMORY_SIZE = 0x10000;

// Two bytes past the end copy 0x0000 and 0x0001 while the CPU runs, so that an
// instruction's operand bytes are fetched without wrapping the address.
constexpr uint32_t FETCH_GUARD = 2;

// The array with the tables that say how each access to it goes, laid out just
// below it: code holding the array's address reaches them at small negative offsets
// from it, with no register of their own.
struct AddressSpace {
    // Per zero-page byte, for the CPU's run: 1 when a write goes straight to the
    // array and its mirror (0x40 up, unless a read-only byte lies in the page).
    uint8_t zero_page_plain[0x100];
    // Pages whose reads can have side effects: the RIOT's, and those where a POKEY
    // answers. One lookup keeps every other read a plain array access. Pages 0 and 1
    // never have any, so the CPU reads zero page and the stack straight from the array.
    uint8_t read_hook[MEMORY_SIZE >> 8];
    // What a write to each page needs (PageKind below).
    uint8_t write_kind[MEMORY_SIZE >> 8];
    alignas(4) uint8_t ram[MEMORY_SIZE + FETCH_GUARD];
    // The CPU's run reads its next opcode before it tests PC, which a branch may
    // have taken this far past either end of the array (the byte read is not used).
    uint8_t beyond[0x80];
};
alignas(4) extern AddressSpace space;
inline constexpr auto& ram_array = space.ram;
inline constexpr auto& read_hook = space.read_hook;
inline constexpr auto& zero_page_plain = space.zero_page_plain;
// The tables' distances below the array.
constexpr int32_t ZERO_PAGE_PLAIN_BELOW = 0x300, READ_HOOK_BELOW = 0x200, WRITE_KIND_BELOW = 0x100;
extern uint8_t read_only[MEMORY_SIZE];

// What a write to each page needs, kept by reset, store, clear and mark_read_only
// from the read-only map: a plain page takes the byte as it is; the zero-page and
// stack pages (and their copies 0x2000 up) mirror it, unless a read-only byte lies
// in them; every other page (the RIOT's, any holding a read-only byte) is decoded
// byte by byte. A new kind of storage gets a kind of its own.
enum PageKind : uint8_t { PAGE_PLAIN = 0, PAGE_MIRRORED = 1, PAGE_DECODED = 2 };
inline constexpr auto& write_kind = space.write_kind;
// Kept with it for the CPU's run: stack pushes go straight to the array when the
// stack page is mirrored.
extern bool stack_mirrored;

// When each page's bytes last changed, counted by stamp_clock, which every store,
// clear and mark moves on: a page wholly read-only changes only so (or by poke), and
// MARIA's line log leaves out what it reads there. A page holding any writable byte
// is NOT_FIXED.
constexpr uint32_t NOT_FIXED = 0xFFFFFFFF;
extern uint32_t page_stamp[MEMORY_SIZE >> 8];
extern uint32_t stamp_clock;
// MARIA's marks of the pages it has found settled; a change clears its page's.
extern uint8_t page_settled[MEMORY_SIZE >> 8];

// A byte set from outside the machine (a cheat), which may be a read-only one.
void poke(uint16_t address, uint8_t value);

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
// Marks first..last read-only without storing anything (a chip's registers).
void mark_read_only(uint16_t first, uint16_t last);

// Addresses with side effects: the page 0-2 registers, the RAM mirrors, the POKEYs.
uint8_t read_io(uint16_t address);
// Both return true when the CPU should stop after the instruction in progress:
// a WSYNC that halts it, a timer started anew, a write to INPTCTRL.
bool write_io(uint16_t address, uint8_t value);
bool write_decoded(uint16_t address, uint8_t value);

inline uint8_t read(uint16_t address) {
    if (read_hook[address >> 8]) return read_io(address);
    return ram_array[address];
}

inline void write(uint16_t address, uint8_t value) {
    if (write_kind[address >> 8] == PAGE_PLAIN) {
        ram_array[address] = value;
        return;
    }
    write_decoded(address, value);
}

}  // namespace Memory
