#pragma once
// PaletteTable: RGB of each of the 256 MARIA colour values.
#include <cstdint>
#include <string>

namespace Palette {

constexpr uint32_t PALETTE_SIZE = 768;

extern uint8_t table[PALETTE_SIZE];  // PaletteTable
extern std::string filename;
extern const uint8_t NTSC_PALETTE[PALETTE_SIZE];

void set_table(const uint8_t* colours);  // copies 768 bytes
bool load_file(const std::string& filename);

}  // namespace Palette
