#pragma once
// The High Score Cartridge: 2 KB of battery RAM at 0x1000-0x17FF and a 4 KB ROM page
// at 0x3000-0x3FFF, plugged in between the console and the game. One device for every
// game, so its RAM lives in one file.
#include <cstdint>
#include <string>

namespace HighScore {

constexpr uint16_t RAM_ADDRESS = 0x1000;
constexpr uint16_t RAM_SIZE = 0x0800;
constexpr uint16_t ROM_ADDRESS = 0x3000;
constexpr uint16_t ROM_SIZE = 0x1000;

// Whether it is plugged in: 0 as the cartridge asks, 1 always, 2 never. The choice
// takes effect at the next console reset.
enum Setting : int { DEVICE_AUTO = 0, DEVICE_ON = 1, DEVICE_OFF = 2 };
extern int setting;
bool wanted();  // by the setting and the loaded cartridge
// Plugged in since the last reset: its windows are mapped.
extern bool mapped;

// Reads the RAM file (a missing one is a fresh device, all 0xFF) and the ROM image
// (without one, a page of our own). A RAM file that is there but cannot be read is
// never written over. Paths are the front end's; empty ones mean no file.
void open(const std::string& ram_path, const std::string& rom_path);
// The RAM as the running game left it, into the device (before the memory is reset).
void capture();
// The windows into the address space, when the setting and the cartridge want them.
void map();
// Writes the RAM to its file when it changed; false when the write failed (the old
// file stays, and the RAM is tried again next time).
bool save();

extern uint8_t ram[RAM_SIZE];
extern uint8_t rom[ROM_SIZE];

}  // namespace HighScore
