#pragma once
// MARIA: builds one scanline per call from the display lists in memory.
#include <cstdint>

namespace Maria {

constexpr uint32_t FRAME_WIDTH = 320;
constexpr uint32_t FRAME_HEIGHT = 292;  // a row for each DMA line of the longer, PAL frame (16-307)
constexpr uint32_t LINE_RAM_SIZE = 160;

alignas(4) extern uint8_t frame_buffer[FRAME_WIDTH * FRAME_HEIGHT];  // FrameBuffer
alignas(4) extern uint8_t line_ram[LINE_RAM_SIZE];

// FrameBuffer belongs to MARIA: a row is rewritten only when what it is made of
// changed, so code that writes FrameBuffer itself says so with frame_buffer_changed().
void frame_buffer_changed();

// Host colours: a front end that shows the picture as 16-bit pixels can have each
// row written in those colours too as it is output, one lookup per pixel pair,
// instead of converting the whole FrameBuffer again. host_frame is laid out like
// FrameBuffer and always holds colours[FrameBuffer byte] while it is on.
alignas(4) extern uint16_t host_frame[FRAME_WIDTH * FRAME_HEIGHT];
void set_host_palette(const uint16_t* colours);  // 256 entries, copied; nullptr turns it off
bool host_colours_on();

// Counts the writes of each FrameBuffer row (and of host_frame's): a row whose count
// is what it was has not changed since.
extern uint32_t row_versions[FRAME_HEIGHT];

// Walk state.
extern uint16_t scanline;
extern uint32_t dma_cycles;
extern uint16_t dll_pointer;
extern uint16_t dl_pointer;
extern int8_t zone_offset;
extern bool holey8, holey16;
extern uint16_t gfx_pointer;
extern uint8_t palette_bits;
extern uint8_t hpos;
extern uint8_t write_mode;
extern bool dma_on;       // CTRL's DMA bits 10 set it, 11 clear it
extern bool nmi_pending;  // a display-list interrupt waits for the CPU to take it

// MARIA's work at the DMA start of line `scanline`: shows the line built on the line
// before (in FrameBuffer's row of that line), then builds this one. Returns the
// clocks the DMA took; a walk cut short for want of time returns DMA_CUTOFF or more.
constexpr uint32_t DMA_CUTOFF = 454 - 28;
uint32_t render_scanline();
void reset();  // scanline = 0, DMA off, FrameBuffer cleared
void clear();  // FrameBuffer cleared

}  // namespace Maria
