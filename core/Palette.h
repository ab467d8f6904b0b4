#pragma once
// PaletteTable: RGB of each of the 256 MARIA colour values.
#include <cstdint>
#include <string>

namespace Palette {

constexpr uint32_t PALETTE_SIZE = 768;

extern uint8_t table[PALETTE_SIZE];  // PaletteTable
extern std::string filename;
extern const uint8_t NTSC_PALETTE[PALETTE_SIZE];
// Counts the changes of the table, so a screen can tell when to build its colours again.
extern uint32_t generation;

// The PAL console's colours: the NTSC luminances with the hue rows moved by one
// (hue 1 is NTSC hue 14, hues 2-14 are NTSC 1-13, hue 15 is NTSC 14 again).
const uint8_t* pal_palette();

void set_table(const uint8_t* colours);  // copies 768 bytes
bool load_file(const std::string& filename);

}  // namespace Palette
