// Placeholder until MARIA lands.
#include "core/Maria.h"
#include <cstring>
namespace Maria {
alignas(4) uint8_t frame_buffer[FRAME_WIDTH * FRAME_HEIGHT];
alignas(4) uint8_t line_ram[LINE_RAM_SIZE];
uint16_t scanline = 1;
uint32_t dma_cycles;
uint16_t dll_pointer, dl_pointer, gfx_pointer;
int8_t zone_offset;
bool holey8, holey16;
uint8_t palette_bits, hpos, write_mode;
uint32_t render_scanline() { return 0; }
void reset() { scanline = 1; clear(); }
void clear() { std::memset(frame_buffer, 0, sizeof frame_buffer); }
}
