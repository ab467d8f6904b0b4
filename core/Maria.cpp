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

// A graphics byte's pixels as line-buffer lanes in memory order, with a mask of
// the lanes whose pixel is not transparent: one table lookup replaces the
// per-pixel decoding and branching.
struct Lanes {
    uint32_t pixels;
    uint32_t mask;
};

constexpr uint32_t lane(uint32_t value, int k) {
    return LITTLE_ENDIAN_HOST ? value << (8 * k) : value << (24 - 8 * k);
}

// Write mode 0: four 2-bit pixels, bits 7-6 first.
constexpr Lanes lanes_four(uint8_t b) {
    Lanes l{0, 0};
    for (int k = 0; k < 4; ++k) {
        const uint32_t c = (b >> (6 - 2 * k)) & 3;
        l.pixels |= lane(c, k);
        if (c) l.mask |= lane(0xFF, k);
    }
    return l;
}

// Write mode 0x80: two 4-bit pixels, the low bits from bits 7-6 / 5-4, the high
// bits from bits 3-2 / 1-0.
constexpr Lanes lanes_two(uint8_t b) {
    Lanes l{0, 0};
    const uint32_t v0 = uint32_t((b >> 6) | (b & 0x0C));
    const uint32_t v1 = uint32_t(((b >> 4) & 3) | ((b << 2) & 0x0C));
    l.pixels = lane(v0, 0) | lane(v1, 1);
    l.mask = (v0 ? lane(0xFF, 0) : 0) | (v1 ? lane(0xFF, 1) : 0);
    return l;
}

struct LaneTables {
    Lanes four[256];
    Lanes two[256];
};

constexpr LaneTables make_lane_tables() {
    LaneTables t{};
    for (int b = 0; b < 256; ++b) {
        t.four[b] = lanes_four(uint8_t(b));
        t.two[b] = lanes_two(uint8_t(b));
    }
    return t;
}

constexpr LaneTables LANES = make_lane_tables();

inline uint8_t lane_byte(uint32_t word, int k) {
    return uint8_t(LITTLE_ENDIAN_HOST ? word >> (8 * k) : word >> (24 - 8 * k));
}

// The line buffer is read and written a word at a time through memcpy, which
// stays correct for any alignment on hosts that cannot load unaligned words.
template <int BYTES, bool KANGAROO>
inline void merge(uint8_t* at, uint32_t pixels, uint32_t mask) {
    uint32_t word = 0;
    if (KANGAROO) {
        word = pixels & mask;
    } else {
        std::memcpy(&word, at, BYTES);
        word = (word & ~mask) | (pixels & mask);
    }
    std::memcpy(at, &word, BYTES);
}

// One byte of an object known to lie wholly on the line: no edge tests.
template <bool FOUR, bool KANGAROO>
inline void put_on_line(uint8_t b, uint8_t pos, uint32_t palette) {
    // A transparent byte merges as a no-op: cheaper than a branch on every byte.
    const Lanes& l = FOUR ? LANES.four[b] : LANES.two[b];
    merge<FOUR ? 4 : 2, KANGAROO>(line_ram + pos, l.pixels | palette, l.mask);
}

inline bool holey(const Object& o, uint16_t gfx) { return (gfx & 0x8000) && (gfx & o.holes); }

// Places one byte at line position pos (0-255 + count, not yet wrapped), choosing
// the cheapest way: wholly on the line, wholly off it, or across an edge.
// FOUR is write mode 0 (four 2-bit pixels), otherwise write mode 0x80 (two 4-bit pixels).
template <bool FOUR, bool KANGAROO>
inline void build_object_byte(uint8_t b, uint32_t pos, uint32_t palette, uint8_t raw_palette) {
    constexpr uint32_t COUNT = FOUR ? 4 : 2;
    pos &= 0xFF;
    if (pos + COUNT <= LINE_RAM_SIZE) {
        put_on_line<FOUR, KANGAROO>(b, uint8_t(pos), palette);
        return;
    }
    if (pos >= LINE_RAM_SIZE && pos + COUNT <= 256) return;  // off the line
    // Across the right edge or round from 255 to 0: pixel by pixel.
    const Lanes& l = FOUR ? LANES.four[b] : LANES.two[b];
    const uint32_t pixels = l.pixels | ((FOUR ? raw_palette : (raw_palette & 0x10)) * 0x01010101u);
    for (uint32_t k = 0; k < COUNT; ++k) {
        const uint8_t at = uint8_t(pos + k);
        if (at >= LINE_RAM_SIZE) continue;
        if (lane_byte(l.mask, int(k))) line_ram[at] = lane_byte(pixels, int(k));
        else if (KANGAROO) line_ram[at] = 0;
    }
}

// n graphics bytes of one object.
template <bool FOUR, bool KANGAROO>
inline void build_direct(const uint8_t* ram, Object& o, uint32_t n) {
    constexpr uint32_t COUNT = FOUR ? 4 : 2;
    const uint32_t start = o.pos;
    uint16_t gfx = o.gfx;
    o.gfx = uint16_t(gfx + n);
    o.pos = uint8_t(start + n * COUNT);
    if (start >= LINE_RAM_SIZE && start + n * COUNT <= 256) return;  // wholly off the line
    const uint32_t palette = (FOUR ? o.palette : (o.palette & 0x10)) * 0x01010101u;
    uint32_t pos = start;
    if (o.holes) {
        for (uint32_t k = 0; k < n; ++k, ++gfx, pos += COUNT)
            build_object_byte<FOUR, KANGAROO>(holey(o, gfx) ? 0 : ram[gfx], pos, palette, o.palette);
    } else if (start + n * COUNT <= LINE_RAM_SIZE) {
        for (uint32_t k = 0; k < n; ++k, ++gfx, pos += COUNT)
            put_on_line<FOUR, KANGAROO>(ram[gfx], uint8_t(pos), palette);
    } else {
        for (uint32_t k = 0; k < n; ++k, ++gfx, pos += COUNT)
            build_object_byte<FOUR, KANGAROO>(ram[gfx], pos, palette, o.palette);
    }
}

// n characters of an indirect object, one or two bytes each.
template <bool FOUR, bool KANGAROO, bool WIDE, bool HOLES, bool ON_LINE>
inline void build_characters(const uint8_t* ram, const Object& o, uint32_t n, uint16_t list,
                             uint8_t page, uint32_t palette) {
    constexpr uint32_t COUNT = FOUR ? 4 : 2;
    uint32_t pos = o.pos;
    const uint16_t base = uint16_t(page << 8);
    for (uint32_t j = 0; j < n; ++j) {
        uint16_t gfx = uint16_t(base | ram[uint16_t(list + j)]);
        for (uint32_t k = 0; k < (WIDE ? 2u : 1u); ++k, ++gfx, pos += COUNT) {
            const uint8_t b = (HOLES && holey(o, gfx)) ? 0 : ram[gfx];
            if (ON_LINE) put_on_line<FOUR, KANGAROO>(b, uint8_t(pos), palette);
            else build_object_byte<FOUR, KANGAROO>(b, pos, palette, o.palette);
        }
    }
}

template <bool FOUR, bool KANGAROO, bool WIDE>
inline void build_indirect(const uint8_t* ram, Object& o, uint32_t n, uint16_t list, uint8_t page) {
    constexpr uint32_t COUNT = FOUR ? 4 : 2;
    constexpr uint32_t BYTES = WIDE ? 2 : 1;
    const uint32_t start = o.pos;
    const uint32_t end = start + n * BYTES * COUNT;
    if (n == 0) return;
    const uint32_t palette = (FOUR ? o.palette : (o.palette & 0x10)) * 0x01010101u;
    if (!(start >= LINE_RAM_SIZE && end <= 256)) {  // not wholly off the line
        if (o.holes) build_characters<FOUR, KANGAROO, WIDE, true, false>(ram, o, n, list, page, palette);
        else if (end <= LINE_RAM_SIZE)
            build_characters<FOUR, KANGAROO, WIDE, false, true>(ram, o, n, list, page, palette);
        else build_characters<FOUR, KANGAROO, WIDE, false, false>(ram, o, n, list, page, palette);
    }
    // The graphics pointer ends past the last character's bytes.
    o.gfx = uint16_t(((page << 8) | ram[uint16_t(list + n - 1)]) + BYTES);
    o.pos = uint8_t(end);
}

// Each object is drawn by the variant made for its write mode, kangaroo mode and
// character width, picked from these tables: small functions, no tests per byte.
using DirectBuilder = void (*)(const uint8_t*, Object&, uint32_t);
using IndirectBuilder = void (*)(const uint8_t*, Object&, uint32_t, uint16_t, uint8_t);

constexpr DirectBuilder DIRECT_BUILDERS[2][2] = {  // [four][kangaroo]
    {build_direct<false, false>, build_direct<false, true>},
    {build_direct<true, false>, build_direct<true, true>}};

constexpr IndirectBuilder INDIRECT_BUILDERS[2][2][2] = {  // [four][kangaroo][wide]
    {{build_indirect<false, false, false>, build_indirect<false, false, true>},
     {build_indirect<false, true, false>, build_indirect<false, true, true>}},
    {{build_indirect<true, false, false>, build_indirect<true, false, true>},
     {build_indirect<true, true, false>, build_indirect<true, true, true>}}};

inline uint8_t colour(const uint8_t* ram, uint8_t c) {
    return (c & 3) ? ram[BACKGRND + c] : ram[BACKGRND];
}

inline uint32_t pack(uint16_t first, uint16_t second) {
    return LITTLE_ENDIAN_HOST ? uint32_t(first) | (uint32_t(second) << 16)
                              : (uint32_t(first) << 16) | uint32_t(second);
}

// Line buffer to one FrameBuffer row. Every line-buffer value is 5 bits, so a
// 32-entry table of pixel pairs per line turns the conversion into lookups.
inline void build_pairs(const uint8_t* ram, uint8_t read_mode);

// The table is rebuilt only when the colour registers or the read mode changed
// since the line before, which on most lines they have not.
uint16_t pairs[32];
uint8_t pairs_registers[32];
int pairs_read_mode = -1;

inline void output_line(const uint8_t* ram, uint8_t* row, uint8_t read_mode) {
    if (read_mode != pairs_read_mode || std::memcmp(pairs_registers, ram + BACKGRND, 32) != 0) {
        pairs_read_mode = read_mode;
        std::memcpy(pairs_registers, ram + BACKGRND, 32);
        build_pairs(ram, read_mode);
    }
    uint8_t* out = static_cast<uint8_t*>(__builtin_assume_aligned(row, 4));
    const uint8_t* lr = line_ram;
    // Line-buffer values are 5 bits by construction, so they index the table as they are.
    for (uint32_t i = 0; i < LINE_RAM_SIZE; i += 4, out += 8) {
        const uint32_t w0 = pack(pairs[lr[i]], pairs[lr[i + 1]]);
        const uint32_t w1 = pack(pairs[lr[i + 2]], pairs[lr[i + 3]]);
        std::memcpy(out, &w0, 4);
        std::memcpy(out + 4, &w1, 4);
    }
}

inline void build_pairs(const uint8_t* ram, uint8_t read_mode) {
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
            DIRECT_BUILDERS[o.mode == 0][o.kangaroo](ram, o, n);
            cycles += DIRECT_BYTE_CLOCKS * n;
        } else {
            INDIRECT_BUILDERS[o.mode == 0][o.kangaroo][wide](ram, o, n, o.gfx, char_page);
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
