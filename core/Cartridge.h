#pragma once
// The one loaded cartridge: ROM bytes, description, digest, and its mapping.
#include <cstdint>
#include <string>

enum CartType : uint8_t {
    CART_LINEAR = 0,
    CART_BANKED = 1,
    CART_BANKED_EXTRA = 2,
    CART_BANKED_RAM = 3,
    CART_BANKED_ROM6 = 4,
    CART_LOW_BANKED = 5,
    CART_HIGH_BANKED = 6,
    // Boards the header and the database name beyond the first seven.
    CART_BANKED_RAM_PAIR = 7,   // SuperGame + two 16K RAM banks at 0x4000, picked by bit 5
    CART_MIRROR_RAM = 8,        // linear + 16K RAM at 0x4000 whose A8 is not wired
    CART_BANKED_MIRROR_RAM = 9, // SuperGame + that RAM
    CART_BANKSET = 10,          // two SuperGame halves: the CPU's, and MARIA's
    CART_BANKSET_RAM = 11,      // the same + 16K RAM at 0x4000 for the CPU
};

namespace Cartridge {

constexpr uint32_t HEADER_SIZE = 128;
constexpr uint32_t BANK_SIZE = 16384;

// Timing flags.
constexpr uint32_t FLAG_DMA_CHARGED = 0x01;   // kept as records set it; DMA is always charged now
constexpr uint32_t FLAG_WSYNC_RUNS_ON = 0x02; // a pending WSYNC does not halt the CPU
constexpr uint32_t FLAG_WSYNC_IGNORED = 0x80; // CPU writes to WSYNC are dropped
// Save devices a database record asks for, as the header's byte 58 does.
constexpr uint32_t FLAG_HSC = 0x100;
constexpr uint32_t FLAG_SAVEKEY = 0x200;

extern std::string title;
extern std::string digest;
extern std::string filename;
extern uint8_t type;
extern uint8_t region;
// Where the cartridge's POKEYs sit: bits of pokey (1 alone is the classic one at 0x4000).
constexpr uint8_t POKEY_AT_4000 = 0x01;
constexpr uint8_t POKEY_AT_0450 = 0x02;
constexpr uint8_t POKEY_AT_0440 = 0x04;
constexpr uint8_t POKEY_AT_0800 = 0x08;
extern uint8_t pokey;
// The POKEYs (same bits) whose timer interrupts reach the 6502's IRQ line.
extern uint8_t pokey_irq;
extern uint8_t controller1, controller2;
// The save devices the header asks for.
constexpr uint8_t SAVE_HSC = 0x01;
constexpr uint8_t SAVE_SAVEKEY = 0x02;
extern uint8_t save_devices;
extern uint8_t bank;      // image bank in the switched window (per half, for banksets)
extern uint8_t ram_bank;  // RAM bank at 0x4000 of the banked-RAM board
extern uint32_t flags;
// What the header or the database record asks to have plugged in.
inline bool wants_hsc() { return (save_devices & SAVE_HSC) || (flags & FLAG_HSC); }
inline bool wants_savekey() { return (save_devices & SAVE_SAVEKEY) || (flags & FLAG_SAVEKEY); }
extern uint8_t* data;
extern uint32_t size;

bool load_file(const std::string& filename);
bool load_buffer(const uint8_t* bytes, uint32_t length);
bool read_image(const uint8_t* bytes, uint32_t length);
bool is_loaded();
void release();

// Mapping into the address space.
void store();
void select_bank(uint8_t index);
void write(uint16_t address, uint8_t value);

// What a save state keeps of the board beyond the bank registers.
constexpr uint32_t RAM_BANK_SIZE = 0x4000;
extern uint8_t ram_banks[2][RAM_BANK_SIZE];  // both RAM banks of the banked-RAM board
bool has_ram_at_4000();   // the memory at 0x4000-0x7FFF is the cartridge's own RAM
bool has_banked_ram();
void save_ram_bank();     // the RAM bank on show, into ram_banks
void restore_mapping();   // the windows again from bank, ram_bank and ram_banks

}  // namespace Cartridge
