#include "core/Maria.h"

#include <cstring>

#include "core/Cpu6502.h"
#include "core/Memory.h"
#include "core/Region.h"
#include "core/Zenthorix.h"

namespace Maria {

alignas(4) uint8_t frame_buffer[FRAME_WIDTH * FRAME_HEIGHT];
alignas(4) uint8_t line_ram[LINE_RAM_SIZE];

uint16_t scanline = 1;
uint32_t dma_cycles;
uint16_t dll_pointer;
uint16_t dl_pointer;
int8_t zone_offset;
bool holey8, holey16;
uint16_t gfx_pointer;
uint8_t palette_bits;
uint8_t hpos;
uint8_t write_mode;

namespace {

constexpr uint16_t BACKGRND = 0x20;
constexpr uint16_t DPPH = 0x2C;
constexpr uint16_t DPPL = 0x30;
constexpr uint16_t CHARBASE = 0x34;
constexpr uint16_t CTRL = 0x3C;

constexpr uint8_t CTRL_DMA_MASK = 0x60;
constexpr uint8_t CTRL_DMA_ON = 0x40;
constexpr uint8_t CTRL_WIDE_CHARS = 0x10;
constexpr uint8_t CTRL_KANGAROO = 0x04;
constexpr uint8_t CTRL_READ_MODE = 0x03;

constexpr uint8_t ENTRY_DLI = 0x80;
constexpr uint8_t ENTRY_H16 = 0x40;
constexpr uint8_t ENTRY_H8 = 0x20;
constexpr uint8_t ENTRY_OFFSET = 0x0F;

constexpr uint32_t LINE_CLOCKS = 31;
constexpr uint32_t FIRST_LINE_CLOCKS = 38;
constexpr uint32_t NORMAL_HEADER_CLOCKS = 8;
constexpr uint32_t EXTENDED_HEADER_CLOCKS = 10;
constexpr uint32_t DIRECT_BYTE_CLOCKS = 3;
constexpr uint32_t CHAR_CLOCKS = 9;
constexpr uint32_t WIDE_CHAR_CLOCKS = 12;

// Ends lists that lack an end header. A real list fits in one line's 456 clocks;
// four lines' worth leaves room for our cost model without cutting any of them.
constexpr uint32_t DMA_LIMIT = 4 * Zenthorix::CYCLES_PER_LINE;

constexpr bool LITTLE_ENDIAN_HOST = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The object being drawn, kept in locals so the walk does not reload globals
// after every store into the line buffer.
struct Object {
    uint16_t gfx;
    uint16_t holes;   // address bits that make a byte above 0x8000 transparent
    uint8_t pos;
    uint8_t palette;
    uint8_t mode;
    bool kangaroo;
};

inline void put(uint8_t* lr, uint8_t pos, uint8_t value, bool kangaroo) {
    if (pos >= LINE_RAM_SIZE) return;
    if (value) lr[pos] = value;
    else if (kangaroo) lr[pos] = 0;
}

inline void build_object_byte(const uint8_t* ram, Object& o) {
    uint8_t b = ram[o.gfx];
    if ((o.gfx & 0x8000) && (o.gfx & o.holes)) b = 0;
    o.gfx = uint16_t(o.gfx + 1);
    uint8_t* lr = line_ram;
    const uint8_t p = o.pos;
    if (o.mode == 0) {
        o.pos = uint8_t(p + 4);
        if (b == 0 && !o.kangaroo) return;  // nothing to draw, the common sprite edge
        const uint8_t pal = o.palette;
        const uint8_t c0 = b >> 6, c1 = (b >> 4) & 3, c2 = (b >> 2) & 3, c3 = b & 3;
        if (p <= LINE_RAM_SIZE - 4) {
            if (c0) lr[p] = pal | c0; else if (o.kangaroo) lr[p] = 0;
            if (c1) lr[p + 1] = pal | c1; else if (o.kangaroo) lr[p + 1] = 0;
            if (c2) lr[p + 2] = pal | c2; else if (o.kangaroo) lr[p + 2] = 0;
            if (c3) lr[p + 3] = pal | c3; else if (o.kangaroo) lr[p + 3] = 0;
            return;
        }
        // Near or past the right edge, or wrapping round to 0.
        put(lr, p, c0 ? pal | c0 : 0, o.kangaroo);
        put(lr, uint8_t(p + 1), c1 ? pal | c1 : 0, o.kangaroo);
        put(lr, uint8_t(p + 2), c2 ? pal | c2 : 0, o.kangaroo);
        put(lr, uint8_t(p + 3), c3 ? pal | c3 : 0, o.kangaroo);
    } else {
        o.pos = uint8_t(p + 2);
        if (b == 0 && !o.kangaroo) return;
        const uint8_t top = o.palette & 0x10;
        const uint8_t v0 = uint8_t((b >> 6) | (b & 0x0C));
        const uint8_t v1 = uint8_t(((b >> 4) & 3) | ((b << 2) & 0x0C));
        put(lr, p, v0 ? top | v0 : 0, o.kangaroo);
        put(lr, uint8_t(p + 1), v1 ? top | v1 : 0, o.kangaroo);
    }
}

inline uint8_t colour(const uint8_t* ram, uint8_t c) {
    return (c & 3) ? ram[BACKGRND + c] : ram[BACKGRND];
}

inline uint32_t pack(uint16_t first, uint16_t second) {
    return LITTLE_ENDIAN_HOST ? uint32_t(first) | (uint32_t(second) << 16)
                              : (uint32_t(first) << 16) | uint32_t(second);
}

// Line buffer to one FrameBuffer row. Every line-buffer value is 5 bits, so a
// 32-entry table of pixel pairs per line turns the conversion into lookups.
inline void output_line(const uint8_t* ram, uint8_t* row, uint8_t read_mode) {
    uint16_t pairs[32];
    for (uint8_t v = 0; v < 32; ++v) {
        uint8_t left, right;
        switch (read_mode) {
            case 2: {
                const uint8_t shared = uint8_t((v & 0x10) | ((v >> 3) & 1));
                left = colour(ram, uint8_t(shared | (v & 0x02)));
                right = colour(ram, uint8_t(shared | ((v & 1) << 1)));
                break;
            }
            case 3:
                left = colour(ram, uint8_t((v & 0x1C) | (v & 0x02)));
                right = colour(ram, uint8_t((v & 0x1C) | ((v & 1) << 1)));
                break;
            default:
                left = right = colour(ram, v);
                break;
        }
        pairs[v] = LITTLE_ENDIAN_HOST ? uint16_t(left | (right << 8)) : uint16_t((left << 8) | right);
    }
    uint8_t* out = static_cast<uint8_t*>(__builtin_assume_aligned(row, 4));
    const uint8_t* lr = line_ram;
    for (uint32_t i = 0; i < LINE_RAM_SIZE; i += 4, out += 8) {
        const uint32_t w0 = pack(pairs[lr[i] & 31], pairs[lr[i + 1] & 31]);
        const uint32_t w1 = pack(pairs[lr[i + 2] & 31], pairs[lr[i + 3] & 31]);
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
    }
}

inline uint8_t load_entry(const uint8_t* ram) {
    const uint8_t e = ram[dll_pointer];
    holey8 = (e & ENTRY_H8) != 0;
    holey16 = (e & ENTRY_H16) != 0;
    zone_offset = int8_t(e & ENTRY_OFFSET);
    return e;
}

// Walks the current display list into line_ram, adding its clocks to dma_cycles.
inline void build_line(const uint8_t* ram) {
    std::memset(line_ram, 0, sizeof line_ram);
    const uint8_t ctrl = ram[CTRL];
    const bool wide = (ctrl & CTRL_WIDE_CHARS) != 0;
    const uint8_t offset = uint8_t(zone_offset);
    const uint8_t char_page = uint8_t(ram[CHARBASE] + offset);
    Object o;
    o.gfx = gfx_pointer;
    o.holes = uint16_t((holey16 ? 0x1000 : 0) | (holey8 ? 0x0800 : 0));
    o.pos = hpos;
    o.palette = palette_bits;
    o.mode = write_mode;
    o.kangaroo = (ctrl & CTRL_KANGAROO) != 0;
    uint32_t cycles = dma_cycles;
    uint16_t h = dl_pointer;
    while (cycles < DMA_LIMIT) {
        const uint8_t m = ram[uint16_t(h + 1)];
        if ((m & 0x5F) == 0) break;
        o.gfx = uint16_t((ram[uint16_t(h + 2)] << 8) | ram[h]);
        uint32_t n;
        bool indirect = false;
        if (m & 0x1F) {
            o.palette = uint8_t((m & 0xE0) >> 3);
            o.pos = ram[uint16_t(h + 3)];
            n = 32 - (m & 0x1F);
            h = uint16_t(h + 4);
            cycles += NORMAL_HEADER_CLOCKS;
        } else {
            const uint8_t p = ram[uint16_t(h + 3)];
            o.palette = uint8_t((p & 0xE0) >> 3);
            o.pos = ram[uint16_t(h + 4)];
            o.mode = m & 0x80;
            n = 32 - (p & 0x1F);
            h = uint16_t(h + 5);
            cycles += EXTENDED_HEADER_CLOCKS;
            indirect = (m & 0x20) != 0;
        }
        if (!indirect) {
            o.gfx = uint16_t(o.gfx + (offset << 8));
            for (uint32_t k = 0; k < n; ++k) build_object_byte(ram, o);
            cycles += DIRECT_BYTE_CLOCKS * n;
        } else {
            const uint16_t list = o.gfx;
            for (uint32_t j = 0; j < n; ++j) {
                o.gfx = uint16_t((char_page << 8) | ram[uint16_t(list + j)]);
                build_object_byte(ram, o);
                if (wide) build_object_byte(ram, o);
            }
            cycles += (wide ? WIDE_CHAR_CLOCKS : CHAR_CLOCKS) * n;
        }
    }
    dl_pointer = h;
    dma_cycles = cycles;
    gfx_pointer = o.gfx;
    hpos = o.pos;
    palette_bits = o.palette;
    write_mode = o.mode;
}

}  // namespace

uint32_t render_scanline() {
    dma_cycles = 0;
    const uint8_t* ram = Memory::ram_array;
    if ((ram[CTRL] & CTRL_DMA_MASK) != CTRL_DMA_ON) return 0;
    const uint32_t top = Region::display_area.top;
    const uint32_t bottom = Region::display_area.bottom;
    const uint32_t line = scanline;
    if (line < top || line > bottom) return 0;
    dma_cycles = LINE_CLOCKS;

    if (line == top) {
        dll_pointer = uint16_t((ram[DPPH] << 8) | ram[DPPL]);
        const uint8_t e = load_entry(ram);
        dl_pointer = uint16_t((ram[uint16_t(dll_pointer + 1)] << 8) | ram[uint16_t(dll_pointer + 2)]);
        dma_cycles = FIRST_LINE_CLOCKS;
        if (e & ENTRY_DLI) Cpu6502::nmi();
    } else if (line >= Region::visible_area.top && line <= Region::visible_area.bottom) {
        const uint32_t row = line - top;
        const uint8_t read_mode = ram[CTRL] & CTRL_READ_MODE;
        // Read mode 1 leaves the row as it was.
        if (read_mode != 1 && row < FRAME_HEIGHT) output_line(ram, frame_buffer + row * FRAME_WIDTH, read_mode);
    }
    if (line == bottom) return dma_cycles;

    dl_pointer = uint16_t((ram[uint16_t(dll_pointer + 1)] << 8) | ram[uint16_t(dll_pointer + 2)]);
    build_line(ram);

    zone_offset = int8_t(zone_offset - 1);
    if (zone_offset < 0) {
        dll_pointer = uint16_t(dll_pointer + 3);
        if (load_entry(ram) & ENTRY_DLI) Cpu6502::nmi();
    }
    return dma_cycles;
}

void reset() {
    scanline = 1;
    clear();
}

void clear() { std::memset(frame_buffer, 0, sizeof frame_buffer); }

}  // namespace Maria
