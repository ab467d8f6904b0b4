#pragma once
// MARIA: builds one scanline per call from the display lists in memory.
#include <cstdint>

namespace Maria {

constexpr uint32_t FRAME_WIDTH = 320;
constexpr uint32_t FRAME_HEIGHT = 292;  // a row for each DMA line of the longer, PAL frame (16-307)
constexpr uint32_t LINE_RAM_SIZE = 160;

alignas(4) extern uint8_t frame_buffer[FRAME_WIDTH * FRAME_HEIGHT];  // FrameBuffer
// A line-buffer byte holds its pixel's 5-bit value times LINE_VALUE_SCALE: the
// byte offset of the value's entry in a table of 32-bit words, so that turning a
// line into pixels takes no arithmetic.
constexpr uint32_t LINE_VALUE_SCALE = 4;
// The line buffer, LINE_RAM_SIZE bytes (it moves: a changed line becomes its row's
// copy). Written from outside, clear() must follow.
extern uint8_t* line_ram;

// FrameBuffer belongs to MARIA: a row is rewritten only when what it is made of
// changed, so code that writes FrameBuffer itself says so with frame_buffer_changed()
// (after update_frame_buffer() when it changes only part of a picture MARIA made).
void frame_buffer_changed();

// MARIA writes each output row into FrameBuffer while keep_frame_buffer is on (the
// default). A front end that shows host colours turns it off and has FrameBuffer
// brought up to date only when it needs the bytes (thumbnails, PNGs, digests).
void keep_frame_buffer(bool on);
void update_frame_buffer();

// Host colours: each changed row is written as 16-bit pixels straight into a front
// end's screen as it is output, one lookup per pixel pair.
struct HostTarget {
    uint16_t* pixels;    // where FrameBuffer row first_row, column left lands
    uint32_t pitch;      // pixels from one screen row to the next
    uint32_t first_row;  // the FrameBuffer rows shown: first_row .. first_row + rows - 1
    uint32_t rows;
    uint32_t left;   // the columns shown: left .. left + width - 1, both even
    uint32_t width;
};
void set_host_palette(const uint16_t* colours);  // 256 entries, copied
void set_host_target(const HostTarget* target);  // nullptr turns it off
bool same_host_target(const HostTarget& target);
// Writes the target's rows first .. first + count - 1 (counted from first_row) again,
// and every row MARIA has not written there since it last changed or was set: the
// front end calls it after drawing over the picture and before showing a frame.
void repaint_host(uint32_t first, uint32_t count);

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
// The line render_scanline built last: line_ram, or the row's own copy of it when
// the walk read nothing it had not read for that row before.
const uint8_t* built_line();
void reset();  // scanline = 0, DMA off, FrameBuffer cleared
void clear();  // FrameBuffer cleared, line_ram cleared before its next use

}  // namespace Maria
