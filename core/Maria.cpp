#include "core/Maria.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/Memory.h"
#include "core/Region.h"

namespace Maria {

alignas(4) uint8_t frame_buffer[FRAME_WIDTH * FRAME_HEIGHT];
namespace {
// The line buffer and each row's copy of its line: a changed line becomes its
// row's copy by trading places with it, instead of being copied.
alignas(4) uint8_t lines[FRAME_HEIGHT + 1][LINE_RAM_SIZE];
}  // namespace
uint8_t* line_ram = lines[FRAME_HEIGHT];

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
bool dma_on;
bool nmi_pending;

namespace {

constexpr uint16_t BACKGRND = 0x20;
constexpr uint16_t DPPH = 0x2C;
constexpr uint16_t DPPL = 0x30;
constexpr uint16_t CHARBASE = 0x34;
constexpr uint16_t CTRL = 0x3C;

constexpr uint8_t CTRL_COLOUR_KILL = 0x80;
constexpr uint8_t CTRL_DMA_MASK = 0x60;
constexpr uint8_t CTRL_DMA_ON = 0x40;
constexpr uint8_t CTRL_WIDE_CHARS = 0x10;
constexpr uint8_t CTRL_KANGAROO = 0x04;
constexpr uint8_t CTRL_READ_MODE = 0x03;

constexpr uint8_t ENTRY_DLI = 0x80;
constexpr uint8_t ENTRY_H16 = 0x40;
constexpr uint8_t ENTRY_H8 = 0x20;
constexpr uint8_t ENTRY_OFFSET = 0x0F;

constexpr uint32_t LINE_CLOCKS = 16;
constexpr uint32_t NORMAL_HEADER_CLOCKS = 8;
constexpr uint32_t EXTENDED_HEADER_CLOCKS = 10;
constexpr uint32_t DIRECT_BYTE_CLOCKS = 3;
constexpr uint32_t CHAR_CLOCKS = 6;
constexpr uint32_t WIDE_CHAR_CLOCKS = 9;
constexpr uint32_t ZONE_END_CLOCKS = 6;  // fetching the next DLL entry
constexpr uint32_t DLI_CLOCKS = 17;      // more again when that entry asks for an interrupt
// A line's DMA starts 28 clocks in and has the rest of the 454 to itself: a walk
// that reaches DMA_CUTOFF clocks stops. That also ends lists that lack an end header.

constexpr bool LITTLE_ENDIAN_HOST = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// A graphics byte's pixels as line-buffer lanes in memory order, palette bits
// included, with the lanes of transparent pixels 0. Beside each table, the mask
// of the lanes a byte leaves as they are. One lookup and two logic operations
// replace the per-pixel decoding, branching and palette merging.
constexpr uint32_t lane(uint32_t value, int k) {
    return LITTLE_ENDIAN_HOST ? value << (8 * k) : value << (24 - 8 * k);
}

struct LaneTables {
    uint32_t four[8][256];  // write mode 0: [palette >> 2][byte], four 2-bit pixels
    uint32_t four_keep[256];
    uint32_t two[2][256];   // write mode 0x80: [palette bit 4][byte], two 4-bit pixels
    uint32_t two_keep[256];
};

constexpr LaneTables make_lane_tables() {
    LaneTables t{};
    for (int b = 0; b < 256; ++b) {
        uint32_t keep = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t c = uint32_t(b >> (6 - 2 * k)) & 3;
            if (c == 0) keep |= lane(0xFF, k);
            for (uint32_t p = 0; p < 8; ++p)
                if (c) t.four[p][b] |= lane(((p << 2) | c) * LINE_VALUE_SCALE, k);
        }
        t.four_keep[b] = keep;
        // Pixel 0 takes bits 7-6 as its low and 3-2 as its high bits, pixel 1 bits 5-4 and
        // 1-0. The low bits alone decide transparency: values 4, 8 and 12 are holes too.
        const uint32_t v[2] = {uint32_t((b >> 6) | (b & 0x0C)), uint32_t(((b >> 4) & 3) | ((b << 2) & 0x0C))};
        keep = 0;
        for (int k = 0; k < 2; ++k) {
            const bool clear = (v[k] & 3) == 0;
            if (clear) keep |= lane(0xFF, k);
            for (uint32_t p = 0; p < 2; ++p)
                if (!clear) t.two[p][b] |= lane(((p << 4) | v[k]) * LINE_VALUE_SCALE, k);
        }
        t.two_keep[b] = keep;
    }
    return t;
}

constexpr LaneTables LANES = make_lane_tables();

inline uint8_t lane_byte(uint32_t word, uint32_t k) {
    return uint8_t(LITTLE_ENDIAN_HOST ? word >> (8 * k) : word >> (24 - 8 * k));
}

// Pixels per graphics byte: four in write mode 0, two in write mode 0x80.
template <bool FOUR>
constexpr uint32_t COUNT = FOUR ? 4 : 2;

// The pixels of one write mode in one palette, and the lanes each byte keeps.
template <bool FOUR>
inline const uint32_t* pen(uint8_t palette) {
    return FOUR ? LANES.four[palette >> 2] : LANES.two[(palette >> 4) & 1];
}

template <bool FOUR>
constexpr const uint32_t* KEEP = FOUR ? LANES.four_keep : LANES.two_keep;

// Unaligned, aliasing-safe views of line-buffer lanes: the compiler loads and
// stores them in place (lwl/lwr and swl/swr where there are no unaligned loads)
// instead of going through a temporary on the stack.
struct __attribute__((packed, may_alias)) Lanes4 {
    uint32_t v;
};
struct __attribute__((packed, may_alias)) Lanes2 {
    uint16_t v;
};

// Aligned words of the line buffer, row sources and pictures.
typedef uint32_t __attribute__((may_alias)) Word;
typedef uint16_t __attribute__((may_alias)) Half;

// One byte wholly on the line. A store through the lane views may alias anything,
// so whatever the loops need lives in locals and parameters, never behind a pointer
// or a reference. A transparent byte merges as a no-op: cheaper than a branch on
// every byte.
// ALIGNED: `at` is a multiple of 4, so four lanes take a plain load and store.
template <bool FOUR, bool KANGAROO, bool ALIGNED = false>
inline void put(uint8_t* at, uint8_t b, const uint32_t* pixels) {
    uint32_t word = pixels[b];
    if (FOUR && ALIGNED) {
        Word* lanes = reinterpret_cast<Word*>(at);
        if (!KANGAROO) word |= *lanes & KEEP<FOUR>[b];
        *lanes = word;
    } else if (FOUR) {
        Lanes4* lanes = reinterpret_cast<Lanes4*>(at);
        if (!KANGAROO) word |= lanes->v & KEEP<FOUR>[b];
        lanes->v = word;
    } else {
        // The two lanes are the word's first two bytes in memory.
        constexpr int SHIFT = LITTLE_ENDIAN_HOST ? 0 : 16;
        Lanes2* lanes = reinterpret_cast<Lanes2*>(at);
        if (!KANGAROO) word |= (uint32_t(lanes->v) << SHIFT) & KEEP<FOUR>[b];
        lanes->v = uint16_t(word >> SHIFT);
    }
}

// One byte across the right edge or round from 255 to 0, pixel by pixel.
template <bool FOUR, bool KANGAROO>
inline void put_at_edge(uint8_t* line, uint32_t pos, uint8_t b, const uint32_t* pixels) {
    const uint32_t word = pixels[b];
    const uint32_t keep = KEEP<FOUR>[b];
    for (uint32_t k = 0; k < COUNT<FOUR>; ++k) {
        const uint8_t at = uint8_t(pos + k);
        if (at >= LINE_RAM_SIZE) continue;
        if (!lane_byte(keep, k)) line[at] = lane_byte(word, k);
        else if (KANGAROO) line[at] = 0;
    }
}

// A byte fetched from 0x8000 and up counts as transparent when its address has a
// bit of the zone's holey DMA set (A11 for 8 lines, A12 for 16).
__attribute__((always_inline)) inline uint8_t fetch(const uint8_t* ram, uint16_t gfx, uint16_t holes) {
    return ((gfx & 0x8000) && (gfx & holes)) ? 0 : ram[gfx];
}

// An object's bytes or characters go in runs: those wholly on the line, those
// wholly off it (positions 160-255, skipped without fetching anything), and a
// single one across the right edge or round from 255 to 0.
enum class RunKind { ON_LINE, OFF_LINE, EDGE };
struct Run {
    RunKind kind;
    uint32_t pos;    // line position of the run's first step
    uint32_t count;  // steps in it, at most `left`
};

template <uint32_t STEP>
inline Run next_run(uint32_t start, uint32_t j, uint32_t left) {
    const uint32_t pos = (start + j * STEP) & 0xFF;
    uint32_t count;
    RunKind kind;
    if (pos + STEP <= LINE_RAM_SIZE) {
        kind = RunKind::ON_LINE;
        count = (LINE_RAM_SIZE - pos) / STEP;
    } else if (pos >= LINE_RAM_SIZE && pos + STEP <= 256) {
        kind = RunKind::OFF_LINE;
        count = (256 - pos) / STEP;
    } else {
        kind = RunKind::EDGE;
        count = 1;
    }
    return Run{kind, pos, count < left ? count : left};
}

// The common direct object: wholly on the line, no holey DMA, no address running
// past 0xFFFF. Drawn in place by the walk; every other object by the run walkers
// below, kept out of line so that the walk's own loop stays in registers.
template <bool FOUR, bool KANGAROO>
__attribute__((always_inline)) inline void draw_plain(const uint8_t* src, uint8_t* at, uint32_t n, const uint32_t* pixels) {
    const uint8_t* const end = src + n;
    if (n & 1) {
        put<FOUR, KANGAROO>(at, *src++, pixels);
        at += COUNT<FOUR>;
    }
    for (; src != end; src += 2, at += 2 * COUNT<FOUR>) {  // two at a time: half the loop's own count
        put<FOUR, KANGAROO>(at, src[0], pixels);
        put<FOUR, KANGAROO>(at + COUNT<FOUR>, src[1], pixels);
    }
}

// n graphics bytes of a direct object.
template <bool FOUR, bool KANGAROO>
__attribute__((noinline)) void draw_direct(uint8_t* line, const uint8_t* ram, uint16_t gfx, uint32_t start,
                                           uint32_t n, uint8_t palette, uint16_t holes) {
    const uint32_t* const pixels = pen<FOUR>(palette);
    // Without holes and without wrapping past 0xFFFF the bytes are read straight.
    const bool plain = holes == 0 && gfx + n <= 0x10000;
    const uint32_t end = start + n * COUNT<FOUR>;
    if (plain && start < LINE_RAM_SIZE && end <= 256) {
        // Across the right edge only: the bytes wholly on the line, then one across.
        uint32_t on = (LINE_RAM_SIZE - start) / COUNT<FOUR>;
        if (on > n) on = n;
        draw_plain<FOUR, KANGAROO>(ram + gfx, line + start, on, pixels);
        const uint32_t at = start + on * COUNT<FOUR>;
        if (on < n && at < LINE_RAM_SIZE) put_at_edge<FOUR, KANGAROO>(line, at, ram[gfx + on], pixels);
        return;
    }
    if (plain && start >= LINE_RAM_SIZE) {
        // Round from 255 to 0: the bytes wholly off the line, one across 0, the rest
        // on it (31 bytes reach no further than 128).
        uint32_t j = (256 - start) / COUNT<FOUR>;
        uint32_t at = start + j * COUNT<FOUR>;
        if (at < 256) {
            put_at_edge<FOUR, KANGAROO>(line, at, ram[gfx + j], pixels);
            ++j;
            at += COUNT<FOUR>;
        }
        if (j < n) draw_plain<FOUR, KANGAROO>(ram + gfx + j, line + (at & 0xFF), n - j, pixels);
        return;
    }
    for (uint32_t j = 0; j < n;) {
        const Run run = next_run<COUNT<FOUR>>(start, j, n - j);
        if (run.kind == RunKind::ON_LINE) {
            uint8_t* at = line + run.pos;
            if (plain) {
                draw_plain<FOUR, KANGAROO>(ram + gfx + j, at, run.count, pixels);
            } else {
                for (uint32_t k = 0; k < run.count; ++k, at += COUNT<FOUR>)
                    put<FOUR, KANGAROO>(at, fetch(ram, uint16_t(gfx + j + k), holes), pixels);
            }
        } else if (run.kind == RunKind::EDGE) {
            put_at_edge<FOUR, KANGAROO>(line, run.pos, fetch(ram, uint16_t(gfx + j), holes), pixels);
        }
        j += run.count;
    }
}

// n characters of an indirect object, one or two bytes each, codes at `list`.
template <bool FOUR, bool KANGAROO, bool WIDE>
__attribute__((noinline)) void draw_characters(uint8_t* line, const uint8_t* ram, uint16_t list, uint32_t start,
                                               uint32_t n, uint8_t page, uint8_t palette, uint16_t holes) {
    constexpr uint32_t STEP = COUNT<FOUR> * (WIDE ? 2 : 1);
    const uint32_t* const pixels = pen<FOUR>(palette);
    const uint16_t base = uint16_t(page << 8);
    for (uint32_t j = 0; j < n;) {
        const Run run = next_run<STEP>(start, j, n - j);
        if (run.kind == RunKind::ON_LINE) {
            uint8_t* at = line + run.pos;
            const uint32_t end = j + run.count;
            if (holes == 0 && page != 0xFF && list + end <= 0x10000) {
                // Codes and graphics read straight: no address can wrap past 0xFFFF.
                const uint8_t* codes = ram + list;
                const uint8_t* graphics = ram + base;
                // Four-pixel characters keep the first one's alignment all along the run.
                if (FOUR && (run.pos & 3) == 0) {
                    for (uint32_t k = j; k < end; ++k, at += STEP) {
                        const uint8_t* b = graphics + codes[k];
                        put<FOUR, KANGAROO, true>(at, b[0], pixels);
                        if (WIDE) put<FOUR, KANGAROO, true>(at + COUNT<FOUR>, b[1], pixels);
                    }
                } else {
                    for (uint32_t k = j; k < end; ++k, at += STEP) {
                        const uint8_t* b = graphics + codes[k];
                        put<FOUR, KANGAROO>(at, b[0], pixels);
                        if (WIDE) put<FOUR, KANGAROO>(at + COUNT<FOUR>, b[1], pixels);
                    }
                }
                j = end;
                continue;
            }
            for (uint32_t k = j; k < end; ++k, at += STEP) {
                const uint16_t gfx = uint16_t(base | ram[uint16_t(list + k)]);
                if (holes == 0) {
                    put<FOUR, KANGAROO>(at, ram[gfx], pixels);
                    if (WIDE) put<FOUR, KANGAROO>(at + COUNT<FOUR>, ram[uint16_t(gfx + 1)], pixels);
                } else {
                    put<FOUR, KANGAROO>(at, fetch(ram, gfx, holes), pixels);
                    if (WIDE) put<FOUR, KANGAROO>(at + COUNT<FOUR>, fetch(ram, uint16_t(gfx + 1), holes), pixels);
                }
            }
        } else if (run.kind == RunKind::EDGE) {
            const uint16_t gfx = uint16_t(base | ram[uint16_t(list + j)]);
            put_at_edge<FOUR, KANGAROO>(line, run.pos, fetch(ram, gfx, holes), pixels);
            if (WIDE) {
                const uint32_t second = (run.pos + COUNT<FOUR>) & 0xFF;
                const uint8_t b = fetch(ram, uint16_t(gfx + 1), holes);
                // The second byte may lie wholly on the line (after 255) or wholly off it.
                if (second + COUNT<FOUR> <= LINE_RAM_SIZE) put<FOUR, KANGAROO>(line + second, b, pixels);
                else put_at_edge<FOUR, KANGAROO>(line, second, b, pixels);
            }
        }
        j += run.count;
    }
}

template <bool KANGAROO>
__attribute__((always_inline)) inline void draw_indirect(uint8_t* line, const uint8_t* ram, bool four, bool wide, uint16_t list, uint32_t start,
                          uint32_t n, uint8_t page, uint8_t palette, uint16_t holes) {
    if (four) {
        if (wide) draw_characters<true, KANGAROO, true>(line, ram, list, start, n, page, palette, holes);
        else draw_characters<true, KANGAROO, false>(line, ram, list, start, n, page, palette, holes);
    } else {
        if (wide) draw_characters<false, KANGAROO, true>(line, ram, list, start, n, page, palette, holes);
        else draw_characters<false, KANGAROO, false>(line, ram, list, start, n, page, palette, holes);
    }
}


// How many of n fetches of `each` clocks start before the walk reaches the cut-off,
// when none of them is holey; adds their clocks.
__attribute__((always_inline)) inline uint32_t fit(uint32_t& cycles, uint32_t n, uint32_t each) {
    const uint32_t after = cycles + each * n;
    if (after < DMA_CUTOFF + each) {  // the usual case: the last starts in time; no division
        cycles = after;
        return n;
    }
    const uint32_t room = cycles < DMA_CUTOFF ? (DMA_CUTOFF - cycles + each - 1) / each : 0;
    const uint32_t k = n < room ? n : room;
    cycles += each * k;
    return k;
}

inline bool holey(uint16_t gfx, uint16_t holes) { return (gfx & 0x8000) && (gfx & holes); }

// The same where fetches from the holes are skipped at no cost: graphics bytes at
// gfx, gfx + 1, ... (direct), or characters whose codes are at `list` (indirect).
inline uint32_t fit_holey_direct(uint32_t& cycles, uint16_t gfx, uint32_t n, uint16_t holes) {
    uint32_t j = 0;
    for (; j < n && cycles < DMA_CUTOFF; ++j)
        if (!holey(uint16_t(gfx + j), holes)) cycles += DIRECT_BYTE_CLOCKS;
    return j;
}

inline uint32_t fit_holey_chars(const uint8_t* ram, uint32_t& cycles, uint16_t list, uint32_t n, uint8_t page,
                                uint16_t holes, uint32_t each) {
    uint32_t j = 0;
    for (; j < n && cycles < DMA_CUTOFF; ++j)
        if (!holey(uint16_t((page << 8) | ram[uint16_t(list + j)]), holes)) cycles += each;
    return j;
}

// The positions of line_ram the last build may have written: outside them it is 0.
// Clearing the line and comparing it with a row's source stay within them.
uint32_t span_lo = 0, span_hi = LINE_RAM_SIZE;

inline void clear_line() {
    const uint32_t lo = span_lo & ~3u;
#if UINTPTR_MAX == 0xFFFFFFFFu
    // On a 32-bit machine the word stores cost less than a call of memset.
    Word* w = reinterpret_cast<Word*>(line_ram + lo);
    Word* const end = reinterpret_cast<Word*>(line_ram + ((span_hi + 3) & ~3u));
    for (; w + 8 <= end; w += 8) {
        asm("" : "+r"(w));  // stores, not a call of memset
        w[0] = w[1] = w[2] = w[3] = w[4] = w[5] = w[6] = w[7] = 0;
    }
    for (; w < end; ++w) {
        asm("" : "+r"(w));
        *w = 0;
    }
#else
    if (lo < span_hi) std::memset(line_ram + lo, 0, ((span_hi + 3) & ~3u) - lo);
#endif
    span_lo = LINE_RAM_SIZE;
    span_hi = 0;
}

// Takes an object's bytes [pos, end) into the drawn span; one that wraps past the
// line's end may have drawn anywhere.
inline void widen_span(uint32_t pos, uint32_t end, uint32_t& lo, uint32_t& hi) {
    if (end <= LINE_RAM_SIZE) {
        lo = pos < lo ? pos : lo;
        hi = end > hi ? end : hi;
    } else if (pos < LINE_RAM_SIZE || end > 256) {
        lo = 0;
        hi = LINE_RAM_SIZE;
    }
}

// What each row's line was last built from: the walk's start, every header byte
// and every byte fetched, in the order read. Each read follows from those before,
// so a walk that reads the same bytes again builds the same line, and the row's
// copy of it can stand in for building it (`valid`: the row's copy is that line).
// n bytes from anywhere to an aligned copy, and compared with it, a word at a
// time (plain word loads where the list is aligned, as lists mostly are).
#if UINTPTR_MAX > 0xFFFFFFFFu
// A 64-bit host loads and stores eight bytes, aligned or not, as cheaply as four.
struct __attribute__((packed, may_alias)) Lanes8 {
    uint64_t v;
};
inline uint64_t load8(const uint8_t* p) { return reinterpret_cast<const Lanes8*>(p)->v; }
#endif

__attribute__((always_inline)) inline void copy_words(uint8_t* to, const uint8_t* from, uint32_t n) {
    uint32_t i = 0;
#if UINTPTR_MAX > 0xFFFFFFFFu
    for (; i + 16 <= n; i += 16) {
        const uint64_t a = load8(from + i), b = load8(from + i + 8);
        reinterpret_cast<Lanes8*>(to + i)->v = a;
        reinterpret_cast<Lanes8*>(to + i + 8)->v = b;
    }
    for (; i + 8 <= n; i += 8) reinterpret_cast<Lanes8*>(to + i)->v = load8(from + i);
    for (; i + 4 <= n; i += 4) *reinterpret_cast<Word*>(to + i) = reinterpret_cast<const Lanes4*>(from + i)->v;
#else
    if ((reinterpret_cast<uintptr_t>(from) & 3) == 0) {
        const Word* f = reinterpret_cast<const Word*>(from);
        Word* t = reinterpret_cast<Word*>(to);
        for (; i + 8 <= n; i += 8) {
            const uint32_t a = f[i / 4], b = f[i / 4 + 1];
            t[i / 4] = a;
            t[i / 4 + 1] = b;
        }
        for (; i + 4 <= n; i += 4) t[i / 4] = f[i / 4];
    } else {
        for (; i + 4 <= n; i += 4) *reinterpret_cast<Word*>(to + i) = reinterpret_cast<const Lanes4*>(from + i)->v;
    }
#endif
    for (; i < n; ++i) to[i] = from[i];
}

__attribute__((always_inline)) inline bool same_words(const uint8_t* a, const uint8_t* copy, uint32_t n) {
    uint32_t i = 0;
#if UINTPTR_MAX > 0xFFFFFFFFu
    for (; i + 16 <= n; i += 16)
        if (((load8(a + i) ^ load8(copy + i)) | (load8(a + i + 8) ^ load8(copy + i + 8))) != 0) return false;
    for (; i + 8 <= n; i += 8)
        if (load8(a + i) != load8(copy + i)) return false;
    for (; i + 4 <= n; i += 4)
        if (reinterpret_cast<const Lanes4*>(a + i)->v != *reinterpret_cast<const Word*>(copy + i)) return false;
#else
    if ((reinterpret_cast<uintptr_t>(a) & 3) == 0) {
        const Word* x = reinterpret_cast<const Word*>(a);
        const Word* y = reinterpret_cast<const Word*>(copy);
        for (; i + 8 <= n; i += 8)
            if (((x[i / 4] ^ y[i / 4]) | (x[i / 4 + 1] ^ y[i / 4 + 1])) != 0) return false;
        for (; i + 4 <= n; i += 4)
            if (x[i / 4] != y[i / 4]) return false;
    } else {
        for (; i + 4 <= n; i += 4)
            if (reinterpret_cast<const Lanes4*>(a + i)->v != *reinterpret_cast<const Word*>(copy + i)) return false;
    }
#endif
    for (; i < n; ++i)
        if (a[i] != copy[i]) return false;
    return true;
}

constexpr uint32_t LOG_SIZE = 512;
constexpr uint32_t OBJECT_LOG = 5 + 32 * 3;  // one header with its fetches at most
struct LineLog {
    uint32_t start[2];  // the walk's start
    uint32_t settled;   // pages stamped before this had stood a frame when it was recorded
    uint8_t bytes[LOG_SIZE];
    uint16_t length;
    bool valid;
    bool pending;  // the last build recorded a log: valid once the row holds its line
    uint8_t misses;  // comparisons in a row that found the line changed, up to 255
    // A walk that read nothing but its list's headers from anywhere unsettled is
    // also kept short: the list's bytes and where the walk ended. While no page's
    // stamp moves, the same list bytes mean the same walk.
    bool short_form;
    bool full;  // the byte log is there too (recorded by RECORD, not by SHORT)
    uint16_t list_length;
    uint32_t clock;  // Memory::stamp_clock when recorded
    uint32_t cycles_start;
    uint32_t cycles_end;
    uint16_t list_end, gfx_end;
    uint8_t mode_end, palette_end, hpos_end;
    bool any;
    alignas(4) uint8_t list[256];
};
LineLog line_logs[FRAME_HEIGHT];
uint32_t frames_built;  // paces the checks of rows that keep changing
// Pages whose stamp is below `settled` have stood unchanged since before the last
// frame began; a log leaves out the bytes read there. A page that changes every
// frame (a bank switched each frame) is logged byte by byte as any RAM.
uint32_t settled, frame_clock;
// Which pages are settled, a byte each: Memory's marks, which a change clears, or
// none on a bankset board, which shows MARIA bytes of its own.
const uint8_t NEVER_SETTLED[256] = {};
const uint8_t* settled_pages = NEVER_SETTLED;
uint32_t marked_settled;  // the `settled` the marks were made for
// Set by a comparison that found a page settled, or unsettled, since the log was
// recorded: the log is out of date, not the row changed.
bool form_changed;
bool built_clean;       // the last line built is its row's copy, not line_ram
uint32_t built_row;

// A zone's lines walk the same list, each with its own offset. Without holey DMA
// a walk's fits depend on its clocks alone, so a line that walks the list bytes
// the line before walked, from the same clocks, write mode and character width,
// meets the same headers with the same fetch counts: they are decoded once and
// replayed, the offset and the character page applied anew on each line. A direct
// object wholly off the line draws nothing and is left out, but for the walk
// state that the last object leaves.
constexpr uint8_t OBJECT_FOUR = 1, OBJECT_INDIRECT = 2, OBJECT_ON_LINE = 4;
struct WalkObject {
    uint16_t gfx;  // direct: the graphics before the offset; indirect: the codes
    uint8_t pos, palette;
    uint8_t n;      // fetches after the fit
    uint8_t flags;  // OBJECT_*
};
constexpr uint32_t WALK_OBJECTS = 64;  // a list of at most 256 bytes has no more headers
struct ZoneWalk {
    bool valid;
    const uint8_t* ram;
    uint16_t list_start, list_length;
    uint32_t cycles_start;
    uint8_t mode_start, ctrl;
    uint32_t count;
    bool any;          // a header other than the end's
    WalkObject last;   // the walk's last object, left out or not
    uint16_t list_end;
    uint32_t cycles_end;
    uint8_t mode_end;
    uint32_t end_bytes;
    uint32_t lo, hi;  // the span the objects draw
    alignas(4) uint8_t list[256];
    WalkObject objects[WALK_OBJECTS];
};
ZoneWalk zone_walk;

// The object just decoded, its graphics already kept: the rest of it, and the
// walk's last object so far.
inline void keep_object(uint32_t index, uint8_t pos, uint8_t palette, uint32_t n, uint8_t flags) {
    WalkObject& o = zone_walk.objects[index];
    o.pos = pos;
    o.palette = palette;
    o.n = uint8_t(n);
    o.flags = flags;
    zone_walk.last = o;
}

// Whether the pages of n bytes from `at` are settled (1) or not (0).
__attribute__((always_inline)) inline uint32_t bytes_settled(const uint8_t* pages, uint16_t at, uint32_t n) {
    return pages[at >> 8] & pages[uint16_t(at + n - 1) >> 8];
}

// The same for the character graphics: their page, and the next with two-byte characters.
__attribute__((always_inline)) inline uint32_t characters_settled(const uint8_t* pages, uint8_t page, bool wide) {
    return pages[page] & (wide ? pages[uint8_t(page + 1)] : 1);
}

// The walk's start as a log keeps it.
__attribute__((always_inline)) inline void walk_start(const uint8_t* ram, uint8_t ctrl, uint32_t start[2]) {
    const uint8_t offset = uint8_t(zone_offset);
    const uint16_t holes = uint16_t((holey16 ? 0x1000 : 0) | (holey8 ? 0x0800 : 0));
    start[0] = uint32_t(ctrl & (CTRL_WIDE_CHARS | CTRL_KANGAROO)) | uint32_t(offset) << 8 | uint32_t(holes >> 8) << 16 |
               uint32_t(uint8_t(ram[CHARBASE] + offset)) << 24;
    start[1] = uint32_t(write_mode) | uint32_t(dl_pointer) << 8;
}

// Walks the current display list into line_ram, adding its clocks to dma_cycles.
// COMPARE draws nothing: it answers whether the walk reads what the row's log
// holds, and only then leaves the walk state as drawing would. RECORD draws and
// also writes what the walk reads into the log; it answers false, having drawn
// nothing that clear_line would miss, when the walk reads too much to log. SHORT
// draws and keeps only the short form, answering false where it cannot.
enum class Pass { DRAW, COMPARE, RECORD, SHORT };

// The walk stops where its clocks reach the cut-off, before a header or a fetch:
// the line has no time left. Everything the loop needs lives in locals: a store
// into the line buffer may alias any byte, so values kept in memory would be read
// again after every one. The walk state is left as the last header left it.
template <bool KANGAROO, Pass PASS>
__attribute__((noinline)) bool build_line(const uint8_t* ram, uint8_t ctrl, LineLog& log) {
    constexpr bool LOGGING = PASS == Pass::COMPARE || PASS == Pass::RECORD;
    constexpr bool DRAWING = PASS != Pass::COMPARE;
    constexpr bool SHORTENING = PASS == Pass::RECORD || PASS == Pass::SHORT;
    if (DRAWING) clear_line();
    uint8_t* const line = line_ram;
    uint32_t lo = LINE_RAM_SIZE, hi = 0;  // the span drawn
    const bool wide = (ctrl & CTRL_WIDE_CHARS) != 0;
    const uint8_t offset = uint8_t(zone_offset);
    const uint8_t char_page = uint8_t(ram[CHARBASE] + offset);
    const uint16_t holes = uint16_t((holey16 ? 0x1000 : 0) | (holey8 ? 0x0800 : 0));
    uint8_t mode = write_mode;
    uint32_t cycles = dma_cycles;
    uint16_t h = dl_pointer;
    uint8_t* const logged = log.bytes;
    uint32_t k = 0;
    const uint16_t list_start = dl_pointer;
    uint32_t end_bytes = 0;  // an end header's bytes, read past h
    // RECORD, SHORT: the walk may be kept short while this stays 1. The marks of
    // every page read are and-ed in without a branch; an object that fetches
    // nothing may add the page before its start, which only errs on the safe side.
    uint32_t short_form = 1;
    // Reads from pages settled now are left out of a log; a comparison also needs
    // them to have been settled when the log was recorded, or they changed since.
    const uint8_t* const now_settled = settled_pages;
    const uint32_t* const page_stamps = Memory::page_stamp;
    const uint32_t logged_settled = log.settled;
    // NOTE(v): the next byte read is v. A comparison ends at the first difference.
#define NOTE(v)                                              \
    do {                                                     \
        const uint8_t noted = (v);                           \
        if (PASS == Pass::RECORD) logged[k] = noted;         \
        else if (logged[k] != noted) return false;           \
        ++k;                                                 \
    } while (0)
    if (LOGGING || SHORTENING) {
        uint32_t start[2];
        walk_start(ram, ctrl, start);
        if (SHORTENING) {
            log.start[0] = start[0];
            log.start[1] = start[1];
            log.settled = settled;
            log.full = PASS == Pass::RECORD;
        } else if (log.start[0] != start[0] || log.start[1] != start[1]) {
            return false;
        }
    }
    // The last object's values, for the walk state.
    uint16_t gfx = 0;
    uint8_t pos = 0, palette = 0;
    uint32_t n = 0;
    bool indirect = false;
    bool any = false;
    uint8_t wrapped[5];
    // DRAW and SHORT log no bytes: they may replay the line before's walk.
    constexpr bool REPLAYING = PASS == Pass::DRAW || PASS == Pass::SHORT;
    ZoneWalk& zw = zone_walk;
    const uint8_t walk_ctrl = uint8_t(ctrl & (CTRL_WIDE_CHARS | CTRL_KANGAROO));
    if (REPLAYING && holes == 0 && zw.valid && zw.list_start == list_start && zw.cycles_start == cycles &&
        zw.mode_start == mode && zw.ctrl == walk_ctrl && zw.ram == ram &&
        same_words(ram + list_start, zw.list, zw.list_length)) {
        for (uint32_t i = 0; i < zw.count; ++i) {
            const WalkObject& o = zw.objects[i];
            pos = o.pos;
            palette = o.palette;
            n = o.n;
            const bool four = (o.flags & OBJECT_FOUR) != 0;
            indirect = (o.flags & OBJECT_INDIRECT) != 0;
            if (!indirect) {
                gfx = uint16_t(o.gfx + (offset << 8));
                if (SHORTENING) short_form &= bytes_settled(now_settled, gfx, n);
                if ((o.flags & OBJECT_ON_LINE) && ((gfx + n) >> 16) == 0) {
                    if (four) draw_plain<true, KANGAROO>(ram + gfx, line + pos, n, pen<true>(palette));
                    else draw_plain<false, KANGAROO>(ram + gfx, line + pos, n, pen<false>(palette));
                } else if (four) {
                    draw_direct<true, KANGAROO>(line, ram, gfx, pos, n, palette, holes);
                } else {
                    draw_direct<false, KANGAROO>(line, ram, gfx, pos, n, palette, holes);
                }
            } else {
                gfx = o.gfx;
                if (PASS == Pass::SHORT)
                    short_form &=
                        (bytes_settled(now_settled, gfx, n) & characters_settled(now_settled, char_page, wide)) != 0;
                draw_indirect<KANGAROO>(line, ram, four, wide, gfx, pos, n, char_page, palette, holes);
            }
        }
        const WalkObject& last = zw.last;
        pos = last.pos;
        palette = last.palette;
        n = last.n;
        indirect = (last.flags & OBJECT_INDIRECT) != 0;
        gfx = indirect ? last.gfx : uint16_t(last.gfx + (offset << 8));
        any = zw.any;
        h = zw.list_end;
        cycles = zw.cycles_end;
        mode = zw.mode_end;
        end_bytes = zw.end_bytes;
        lo = zw.lo;
        hi = zw.hi;
    } else {
        // Kept for the zone's next line, when there is one.
        bool filling = REPLAYING && holes == 0 && offset != 0;
        uint32_t count = 0;
        while (cycles < DMA_CUTOFF) {
            if (LOGGING && k > LOG_SIZE - OBJECT_LOG) {
                if (PASS == Pass::RECORD) {  // too long to log: drawn every time
                    log.length = 0;
                    span_lo = lo;
                    span_hi = hi;
                }
                return false;
            }
            // A header's bytes, read straight unless the list runs past 0xFFFF.
            const uint8_t* header = ram + h;
            if (h > 0x10000 - sizeof wrapped) {
                for (uint32_t i = 0; i < sizeof wrapped; ++i) wrapped[i] = ram[uint16_t(h + i)];
                header = wrapped;
                short_form = 0;
                filling = false;
            }
            if (LOGGING) {
                // The header's first four bytes at once: past an end header two of
                // them are not read, and only make the log stricter.
                const uint32_t word = reinterpret_cast<const Lanes4*>(header)->v;
                Lanes4* at = reinterpret_cast<Lanes4*>(logged + k);
                if (PASS == Pass::RECORD) at->v = word;
                else if (at->v != word) return false;
                k += 4;
            }
            const uint8_t m = header[1];
            if ((m & 0x5F) == 0) {
                end_bytes = 4;
                break;
            }
            any = true;
            gfx = uint16_t((header[2] << 8) | header[0]);
            if (m & 0x1F) {
                palette = uint8_t((m & 0xE0) >> 3);
                pos = header[3];
                n = 32 - (m & 0x1F);
                h = uint16_t(h + 4);
                cycles += NORMAL_HEADER_CLOCKS;
                indirect = false;
            } else {
                const uint8_t p = header[3];
                if (LOGGING) NOTE(header[4]);
                palette = uint8_t((p & 0xE0) >> 3);
                pos = header[4];
                mode = m & 0x80;
                n = 32 - (p & 0x1F);
                h = uint16_t(h + 5);
                cycles += EXTENDED_HEADER_CLOCKS;
                indirect = (m & 0x20) != 0;
            }
            const bool four = mode == 0;
            const uint32_t whole = n;
            if (REPLAYING && filling) {
                if (count == WALK_OBJECTS) filling = false;
                else zone_walk.objects[count++].gfx = gfx;
            }
            if (!indirect) {
                gfx = uint16_t(gfx + (offset << 8));
                n = holes ? fit_holey_direct(cycles, gfx, n, holes) : fit(cycles, n, DIRECT_BYTE_CLOCKS);
                if (SHORTENING) short_form &= bytes_settled(now_settled, gfx, n);
                if (LOGGING) {
                    if (holes == 0 && gfx + n <= 0x10000) {
                        // Straight bytes, four at a time.
                        const uint8_t* src = ram + gfx;
                        uint32_t j = 0;
                        for (; j + 4 <= n; j += 4, k += 4) {
                            const uint32_t word = reinterpret_cast<const Lanes4*>(src + j)->v;
                            Lanes4* at = reinterpret_cast<Lanes4*>(logged + k);
                            if (PASS == Pass::RECORD) at->v = word;
                            else if (at->v != word) return false;
                        }
                        for (; j < n; ++j) NOTE(src[j]);
                    } else {
                        for (uint32_t j = 0; j < n; ++j) NOTE(fetch(ram, uint16_t(gfx + j), holes));
                    }
                    if (!DRAWING) {
                        if (n < whole) break;
                        continue;
                    }
                }
                const uint32_t end = pos + (n << (four ? 2 : 1));
                widen_span(pos, end, lo, hi);
                if (REPLAYING && filling) {
                    keep_object(count - 1, pos, palette, n,
                                uint8_t((four ? OBJECT_FOUR : 0) | (end <= LINE_RAM_SIZE ? OBJECT_ON_LINE : 0)));
                    // Nothing it fetches is shown, settled or not.
                    if (pos >= LINE_RAM_SIZE && end <= 256) --count;
                }
                if (holes == 0 && end <= LINE_RAM_SIZE && ((gfx + n) >> 16) == 0) {
                    if (four) draw_plain<true, KANGAROO>(ram + gfx, line + pos, n, pen<true>(palette));
                    else draw_plain<false, KANGAROO>(ram + gfx, line + pos, n, pen<false>(palette));
                } else if (pos >= LINE_RAM_SIZE && end <= 256) {
                    // wholly off the line
                } else if (four) {
                    draw_direct<true, KANGAROO>(line, ram, gfx, pos, n, palette, holes);
                } else {
                    draw_direct<false, KANGAROO>(line, ram, gfx, pos, n, palette, holes);
                }
            } else {
                const uint32_t each = wide ? WIDE_CHAR_CLOCKS : CHAR_CLOCKS;
                n = holes ? fit_holey_chars(ram, cycles, gfx, n, char_page, holes, each) : fit(cycles, n, each);
                if (PASS == Pass::SHORT)
                    short_form &=
                        (bytes_settled(now_settled, gfx, n) & characters_settled(now_settled, char_page, wide)) != 0;
                if (LOGGING && n != 0) {
                    // Bytes read from settled pages are left out: the bytes logged before
                    // them decide which they are. Which were left out is noted, and a
                    // comparison finds a page changed since as a different note.
                    const uint32_t codes_settled = bytes_settled(now_settled, gfx, n);
                    const uint32_t graphics_settled = characters_settled(now_settled, char_page, wide);
                    const uint8_t form = uint8_t(codes_settled | graphics_settled << 1);
                    if (PASS == Pass::RECORD) short_form &= form == 3;
                    if (PASS == Pass::RECORD) {
                        logged[k] = form;
                    } else if (logged[k] != form) {
                        form_changed = true;
                        return false;
                    }
                    ++k;
                    if (PASS == Pass::COMPARE && form != 0) {
                        const uint32_t c0 = page_stamps[gfx >> 8], c1 = page_stamps[uint16_t(gfx + n - 1) >> 8];
                        const uint32_t g0 = page_stamps[char_page], g1 = wide ? page_stamps[uint8_t(char_page + 1)] : 0;
                        if ((codes_settled && (c0 >= logged_settled || c1 >= logged_settled)) ||
                            (graphics_settled && (g0 >= logged_settled || g1 >= logged_settled)))
                            return false;
                    }
                    if (graphics_settled) {
                        if (!codes_settled)
                            for (uint32_t j = 0; j < n; ++j) NOTE(ram[uint16_t(gfx + j)]);
                    } else if (holes == 0 && char_page != 0xFF && gfx + n <= 0x10000) {
                        // Codes and graphics read straight: no address can wrap past 0xFFFF.
                        const uint8_t* codes = ram + gfx;
                        const uint8_t* graphics = ram + (char_page << 8);
                        for (uint32_t j = 0; j < n; ++j) {
                            const uint8_t code = codes[j];
                            NOTE(code);
                            NOTE(graphics[code]);
                            if (wide) NOTE(graphics[code + 1]);
                        }
                    } else {
                        for (uint32_t j = 0; j < n; ++j) {
                            const uint8_t code = ram[uint16_t(gfx + j)];
                            const uint16_t at = uint16_t((char_page << 8) | code);
                            NOTE(code);
                            NOTE(fetch(ram, at, holes));
                            if (wide) NOTE(fetch(ram, uint16_t(at + 1), holes));
                        }
                    }
                    if (!DRAWING) {
                        if (n < whole) break;
                        continue;
                    }
                }
                const uint32_t end = pos + (n << ((four ? 2 : 1) + (wide ? 1 : 0)));
                widen_span(pos, end, lo, hi);
                if (REPLAYING && filling)
                    keep_object(count - 1, pos, palette, n, uint8_t((four ? OBJECT_FOUR : 0) | OBJECT_INDIRECT));
                draw_indirect<KANGAROO>(line, ram, four, wide, gfx, pos, n, char_page, palette, holes);
            }
            if (n < whole) break;  // cut short
        }
        if (REPLAYING) {
            const uint32_t list_bytes = uint32_t(uint16_t(h - list_start)) + end_bytes;
            zw.valid = filling && list_bytes <= sizeof zw.list && list_start + list_bytes <= 0x10000;
            if (zw.valid) {
                copy_words(zw.list, ram + list_start, list_bytes);
                zw.list_length = uint16_t(list_bytes);
                zw.ram = ram;
                zw.list_start = list_start;
                zw.cycles_start = dma_cycles;
                zw.mode_start = write_mode;
                zw.ctrl = walk_ctrl;
                zw.count = count;
                zw.any = any;
                zw.list_end = h;
                zw.cycles_end = cycles;
                zw.mode_end = mode;
                zw.end_bytes = end_bytes;
                zw.lo = lo;
                zw.hi = hi;
            }
        }
    }
#undef NOTE
    if (SHORTENING) {
        log.length = uint16_t(k);
        // The list was read from list_start to h and on over an end header; a walk
        // that wrapped past 0xFFFF is not kept short.
        const uint32_t list_bytes = uint32_t(uint16_t(h - list_start)) + end_bytes;
        log.short_form = short_form && list_bytes <= sizeof log.list && list_start + list_bytes <= 0x10000;
        if (log.short_form) {
            copy_words(log.list, ram + list_start, list_bytes);
            log.list_length = uint16_t(list_bytes);
            log.clock = Memory::stamp_clock;
            log.cycles_start = dma_cycles;
        }
    }
    if (PASS == Pass::COMPARE) {
        if (k != log.length) return false;
    } else {
        span_lo = lo;
        span_hi = hi;
    }
    dl_pointer = h;
    dma_cycles = cycles;
    write_mode = mode;
    if (any) {
        // Where the last object leaves the graphics pointer and the position.
        palette_bits = palette;
        const uint32_t width = mode == 0 ? 4 : 2;
        if (!indirect || n == 0) {
            gfx_pointer = uint16_t(gfx + n);
            hpos = uint8_t(pos + width * n);
        } else {
            const uint32_t bytes = wide ? 2 : 1;
            // Past the last character's bytes.
            gfx_pointer = uint16_t(((char_page << 8) | ram[uint16_t(gfx + n - 1)]) + bytes);
            hpos = uint8_t(pos + width * bytes * n);
        }
    }
    if (SHORTENING && log.short_form) {
        log.cycles_end = cycles;
        log.list_end = h;
        log.mode_end = mode;
        log.any = any;
        log.palette_end = palette_bits;
        log.gfx_end = gfx_pointer;
        log.hpos_end = hpos;
    }
    return PASS != Pass::SHORT || log.short_form;
}

// A short log compared: 1 the walk is the logged one, 0 it is not, -1 the short
// form cannot tell (a page's stamp moved), and the whole log must.
__attribute__((always_inline)) inline int same_short(const uint8_t* ram, uint8_t ctrl, const LineLog& log) {
    if (!log.short_form || log.clock != Memory::stamp_clock || log.cycles_start != dma_cycles) {
        if (log.full) return -1;
        form_changed = true;  // a log kept short only: out of date
        return 0;
    }
    uint32_t start[2];
    walk_start(ram, ctrl, start);
    if (start[0] != log.start[0] || start[1] != log.start[1]) return 0;
    if (!same_words(ram + dl_pointer, log.list, log.list_length)) return 0;
    dl_pointer = log.list_end;
    dma_cycles = log.cycles_end;
    write_mode = log.mode_end;
    if (log.any) {
        palette_bits = log.palette_end;
        gfx_pointer = log.gfx_end;
        hpos = log.hpos_end;
    }
    return 1;
}

// Builds line `row` (counted from the display's top): from the row's copy when
// the walk reads what it read last time, else into line_ram. A row whose line
// changed is logged again at once; one that changed twice running, one frame in
// 64, so that one that keeps changing costs little more than drawing.
template <bool KANGAROO>
inline void build_row(const uint8_t* ram, uint8_t ctrl, uint32_t row) {
    LineLog& log = line_logs[row];
    built_clean = false;
    built_row = row;
    if (log.valid) {
        form_changed = false;
        const int same = same_short(ram, ctrl, log);
        built_clean = same >= 0 ? same == 1 : build_line<KANGAROO, Pass::COMPARE>(ram, ctrl, log);
        if (built_clean) log.misses = 0;
        else if (!form_changed) log.misses = uint8_t(log.misses + (log.misses < 255));
    }
    log.pending = built_clean;
    if (!built_clean) {
        if (log.misses < 2 || ((frames_built + row) & 63) == 0) {
            // A row last logged short, nothing having changed since, is again
            // (drawn whether or not it could be).
            if (log.short_form && log.clock == Memory::stamp_clock) {
                log.pending = build_line<KANGAROO, Pass::SHORT>(ram, ctrl, log);
            } else {
                log.pending = build_line<KANGAROO, Pass::RECORD>(ram, ctrl, log);
                if (!log.pending) build_line<KANGAROO, Pass::DRAW>(ram, ctrl, log);
            }
        } else {
            build_line<KANGAROO, Pass::DRAW>(ram, ctrl, log);
        }
    }
    log.valid = built_clean;
}

// A colour set: the 32 colour registers (from BACKGRND) and CTRL's read mode and
// colour kill, with the pixel pairs they turn each 5-bit line-buffer value into,
// in FrameBuffer bytes and in host colours. The sets a frame switches between are
// kept (in a table indexed by their contents), so a program changing colours on
// the same lines every frame has them built once; an id names one content for good.
struct Colours {
    alignas(4) uint8_t registers[32];
    int mode = -1;    // -1: unused
    uint32_t id = 0;  // 0 names no set
    uint32_t hash = 0;  // of the registers and mode: sets that differ in it differ
    uint32_t pairs[32];  // two bytes in the low half
    uint32_t host_pairs[32];
#if defined(__x86_64__)
    alignas(16) uint8_t host_planes[4][32];  // byte k of each host pair, for the vector writer
#endif
};

constexpr uint32_t COLOUR_SET_BITS = 6;
constexpr uint32_t COLOUR_SETS = 1u << COLOUR_SET_BITS;
Colours colour_sets[COLOUR_SETS];
Colours* colours = &colour_sets[0];  // the set of the line being output
uint32_t last_id;

uint16_t host_palette[256];
bool host_on;
HostTarget host;
bool host_aligned;  // the target takes 32-bit stores of pixel pairs
bool keep_frame = true;

// What each row was last made of. A row whose line buffer and colour set are what
// they were when it was last written is left alone: it would come out the same.
struct RowSource {
    uint8_t* line;  // 0 outside lo .. hi - 1
    alignas(4) uint8_t registers[32];
    uint8_t mode;
    uint8_t lo, hi;
    bool frame_stale;   // FrameBuffer's row is older than the source
    bool host_current;  // the host target's row shows the source
    uint32_t id;        // the colour set; 0: FrameBuffer's bytes are the row
    uint32_t hash;      // the set's hash
};
RowSource row_sources[FRAME_HEIGHT];

bool lines_given = [] {
    for (uint32_t row = 0; row < FRAME_HEIGHT; ++row) row_sources[row].line = lines[row];
    return true;
}();

inline bool same_registers(const uint8_t* a, const uint8_t* b) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    uint64_t d = 0;
    for (uint32_t i = 0; i < 32; i += 8) d |= load8(a + i) ^ load8(b + i);
#else
    const Word* x = reinterpret_cast<const Word*>(a);
    const Word* y = reinterpret_cast<const Word*>(b);
    uint32_t d = 0;
    for (uint32_t i = 0; i < 8; ++i) d |= x[i] ^ y[i];
#endif
    return d == 0;
}

// Both aligned: word copies, no call.
inline void copy_registers(uint8_t* to, const uint8_t* from) {
#if UINTPTR_MAX > 0xFFFFFFFFu
    for (uint32_t i = 0; i < 32; i += 8) reinterpret_cast<Lanes8*>(to + i)->v = load8(from + i);
#else
    Word* t = reinterpret_cast<Word*>(to);
    const Word* f = reinterpret_cast<const Word*>(from);
    for (uint32_t i = 0; i < 8; ++i) t[i] = f[i];
#endif
}

inline uint8_t colour(const uint8_t* registers, uint8_t c) { return (c & 3) ? registers[c] : registers[0]; }

// `mode` is CTRL's read mode and its colour kill (bit 7), which leaves only the
// luminance of each colour: the grey of hue 0.
void build_pairs(Colours& set) {
    const uint8_t* r = set.registers;
    const uint8_t kill = (set.mode & CTRL_COLOUR_KILL) ? 0x0F : 0xFF;
    for (uint8_t v = 0; v < 32; ++v) {
        uint8_t left, right;
        switch (set.mode & CTRL_READ_MODE) {
            case 2:
                // Each pixel of the pair takes one of bits 1-0 as its colour's bit 1 and
                // one of bits 3-2 as its bit 0: 320B's two 2-bit pixels, or 320D's
                // pixel bits beside the palette's bits 1 and 0.
                left = colour(r, uint8_t((v & 0x10) | (v & 0x02) | ((v >> 3) & 1)));
                right = colour(r, uint8_t((v & 0x10) | ((v & 1) << 1) | ((v >> 2) & 1)));
                break;
            case 3:
                left = colour(r, uint8_t((v & 0x1C) | (v & 0x02)));
                right = colour(r, uint8_t((v & 0x1C) | ((v & 1) << 1)));
                break;
            default:
                left = right = colour(r, v);
                break;
        }
        left &= kill;
        right &= kill;
        set.pairs[v] = LITTLE_ENDIAN_HOST ? uint16_t(left | (right << 8)) : uint16_t((left << 8) | right);
        const uint32_t l = host_palette[left], h = host_palette[right];
        set.host_pairs[v] = LITTLE_ENDIAN_HOST ? l | (h << 16) : (l << 16) | h;
#if defined(__x86_64__)
        for (uint32_t k = 0; k < 4; ++k) set.host_planes[k][v] = uint8_t(set.host_pairs[v] >> (8 * k));
#endif
    }
}

// The kept set with these registers and mode, or a new one in its place.
__attribute__((noinline)) Colours* select_colours(const uint8_t* registers, uint8_t mode) {
    const Word* w = reinterpret_cast<const Word*>(registers);
    uint32_t hash = mode;
    for (uint32_t i = 0; i < 8; ++i) hash = (hash ^ w[i]) * 0x01000193u;
    // Two ways: a content goes in either set of its pair, in place of the older.
    Colours* const pair = &colour_sets[((hash * 0x9E3779B1u) >> (32 - COLOUR_SET_BITS)) & ~1u];
    for (int k = 0; k < 2; ++k)
        if (pair[k].mode == mode && pair[k].hash == hash && same_registers(pair[k].registers, registers))
            return &pair[k];
    Colours& set = pair[0].id <= pair[1].id ? pair[0] : pair[1];
    std::memcpy(set.registers, registers, sizeof set.registers);
    set.mode = mode;
    set.id = ++last_id;
    set.hash = hash;
    build_pairs(set);
    return &set;
}

// The colours a row was made in: a kept set when it is still there, else built
// into `scratch` from the row's own copy of the registers.
const Colours& colours_of(const RowSource& s, Colours& scratch) {
    for (const Colours& set : colour_sets)
        if (set.id == s.id) return set;
    if (scratch.id != s.id) {
        std::memcpy(scratch.registers, s.registers, sizeof scratch.registers);
        scratch.mode = s.mode;
        scratch.id = s.id;
        build_pairs(scratch);
    }
    return scratch;
}

// The entry of a table of words that a line-buffer byte (a value times 4) names.
inline uint32_t entry(const uint32_t* table, uint8_t b) {
    return *reinterpret_cast<const Word*>(reinterpret_cast<const uint8_t*>(table) + b);
}

// Line-buffer positions from .. to - 1 of a row, as FrameBuffer bytes. Values are
// 5 bits by construction, so they stay within the tables.
void write_frame_row(const uint8_t* line, uint32_t row, uint32_t from, uint32_t to, const uint32_t* pairs) {
    Half* out = reinterpret_cast<Half*>(frame_buffer + row * FRAME_WIDTH);
    for (uint32_t i = from; i < to; ++i) out[i] = uint16_t(entry(pairs, line[i]));
}

// The same in host colours, into the target's row; from and to are clipped to the
// columns it shows.
template <bool ALIGNED>
void write_host_pairs(const uint8_t* line, uint16_t* pixels, uint32_t from, uint32_t to, const uint32_t* pairs) {
    if (ALIGNED) {
        Word* out = reinterpret_cast<Word*>(pixels);
        uint32_t i = from;
        for (; i + 8 <= to; i += 8) {  // eight at a time: the loop's own count is a tenth of the work
            out[i] = entry(pairs, line[i]);
            out[i + 1] = entry(pairs, line[i + 1]);
            out[i + 2] = entry(pairs, line[i + 2]);
            out[i + 3] = entry(pairs, line[i + 3]);
            out[i + 4] = entry(pairs, line[i + 4]);
            out[i + 5] = entry(pairs, line[i + 5]);
            out[i + 6] = entry(pairs, line[i + 6]);
            out[i + 7] = entry(pairs, line[i + 7]);
        }
        for (; i < to; ++i) out[i] = entry(pairs, line[i]);
    } else {
        for (uint32_t i = from; i < to; ++i) reinterpret_cast<Lanes4*>(pixels + 2 * i)->v = entry(pairs, line[i]);
    }
}

#if defined(__x86_64__)
// Thirty-two positions at a time with byte shuffles: each byte of a pair is a
// lookup of the 5-bit value in a 32-entry plane, made of two 16-entry halves.
// Returns where it stopped; the rest is left to the plain loop.
__attribute__((target("avx2"))) uint32_t write_host_vectors(const uint8_t* line, uint16_t* pixels, uint32_t from,
                                                            uint32_t to, const Colours& set) {
    __m256i low[4], high[4];
    for (int k = 0; k < 4; ++k) {
        const __m128i* plane = reinterpret_cast<const __m128i*>(set.host_planes[k]);
        low[k] = _mm256_broadcastsi128_si256(_mm_load_si128(plane));
        high[k] = _mm256_broadcastsi128_si256(_mm_load_si128(plane + 1));
    }
    // A value below 16 takes the low half: +0x70 keeps its index and clears bit 7,
    // which 16-31 set (a shuffle gives 0 for an index with bit 7); -0x10 the reverse.
    const __m256i to_low = _mm256_set1_epi8(0x70), to_high = _mm256_set1_epi8(0x10);
    uint32_t i = from;
    for (; i + 32 <= to; i += 32) {
        // The bytes are values times 4, below 128: a 16-bit shift takes none of one
        // byte's bits into the other.
        const __m256i v = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + i)), 2);
        const __m256i lo = _mm256_add_epi8(v, to_low), hi = _mm256_sub_epi8(v, to_high);
        __m256i p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = _mm256_or_si256(_mm256_shuffle_epi8(low[k], lo), _mm256_shuffle_epi8(high[k], hi));
        // Planes to pairs; each 128-bit half holds positions 0-15 and 16-31 of the 32.
        const __m256i b01l = _mm256_unpacklo_epi8(p[0], p[1]), b01h = _mm256_unpackhi_epi8(p[0], p[1]);
        const __m256i b23l = _mm256_unpacklo_epi8(p[2], p[3]), b23h = _mm256_unpackhi_epi8(p[2], p[3]);
        const __m256i w0 = _mm256_unpacklo_epi16(b01l, b23l), w1 = _mm256_unpackhi_epi16(b01l, b23l);
        const __m256i w2 = _mm256_unpacklo_epi16(b01h, b23h), w3 = _mm256_unpackhi_epi16(b01h, b23h);
        __m256i* out = reinterpret_cast<__m256i*>(pixels + 2 * i);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(w0, w1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(w2, w3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(w0, w1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(w2, w3, 0x31));
    }
    return i;
}

const bool host_vectors = [] {
    __builtin_cpu_init();  // this runs as a constructor: the features may not be read yet
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void write_host_row(const uint8_t* line, uint32_t row, uint32_t from, uint32_t to, const Colours& set) {
    const uint32_t first = host.left / 2;
    const uint32_t last = host.left + host.width < FRAME_WIDTH ? (host.left + host.width) / 2 : LINE_RAM_SIZE;
    if (from < first) from = first;
    if (to > last) to = last;
    if (from >= to) return;
    // Position i lands at the target's column 2i - left.
    uint16_t* pixels = host.pixels + (row - host.first_row) * host.pitch - host.left;
#if defined(__x86_64__)
    if (host_vectors) from = write_host_vectors(line, pixels, from, to, set);
#endif
    if (host_aligned) write_host_pairs<true>(line, pixels, from, to, set.host_pairs);
    else write_host_pairs<false>(line, pixels, from, to, set.host_pairs);
}

inline bool in_host(uint32_t row) { return host_on && row - host.first_row < host.rows; }

// Compares words from .. to - 1 of two line buffers.
inline bool same_line(const uint8_t* a, const uint8_t* b, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; i += 4)
        if (*reinterpret_cast<const Word*>(a + i) != *reinterpret_cast<const Word*>(b + i)) return false;
    return true;
}

// `mode`: read mode and colour kill, as for build_pairs.
inline void output_line(const uint8_t* ram, uint32_t row, uint8_t mode) {
    if (colours->mode != mode || !same_registers(colours->registers, ram + BACKGRND))
        colours = select_colours(ram + BACKGRND, mode);
    RowSource& s = row_sources[row];
    LineLog& log = line_logs[row];
    log.valid = log.pending;  // the row's copy is about to be the line just built
    log.pending = false;
    bool same_colours = s.id == colours->id;
    if (!same_colours && s.id != 0 && s.hash == colours->hash && s.mode == mode &&
        same_registers(s.registers, colours->registers)) {
        s.id = colours->id;  // the same colours, in a set made again since
        same_colours = true;
    }
    if (built_clean && built_row == row) {
        // The row's copy is the line: only new colours need writing.
        if (same_colours) return;
        copy_registers(s.registers, colours->registers);
        s.mode = mode;
        s.id = colours->id;
        s.hash = colours->hash;
        if (keep_frame) write_frame_row(s.line, row, 0, LINE_RAM_SIZE, colours->pairs);
        s.frame_stale = !keep_frame;
        if (in_host(row)) write_host_row(s.line, row, 0, LINE_RAM_SIZE, *colours);
        s.host_current = in_host(row);
        return;
    }
    // Both lines are 0 outside their spans, so they can differ only within the two
    // together (in whole words).
    uint32_t from = 0, to = LINE_RAM_SIZE;
    if (s.id != 0) {
        from = (span_lo < s.lo ? span_lo : s.lo) & ~3u;
        to = span_hi > s.hi ? span_hi : s.hi;
        to = (to + 3) & ~3u;
        if (same_colours && same_line(s.line, line_ram, from, to)) return;
    }
    // The line becomes the row's copy; the old copy, 0 outside its span, is the next line buffer.
    uint8_t* const line = line_ram;
    line_ram = s.line;
    s.line = line;
    const uint32_t lo = span_lo, hi = span_hi;
    span_lo = s.lo;
    span_hi = s.hi;
    s.lo = uint8_t(lo);
    s.hi = uint8_t(hi);
    // With the same colours only what the lines differ in needs writing, where
    // the picture's row showed the source.
    if (!same_colours) {
        copy_registers(s.registers, colours->registers);
        s.mode = mode;
        s.id = colours->id;
        s.hash = colours->hash;
    }
    if (keep_frame) {
        if (same_colours && !s.frame_stale) write_frame_row(line, row, from, to, colours->pairs);
        else write_frame_row(line, row, 0, LINE_RAM_SIZE, colours->pairs);
        s.frame_stale = false;
    } else {
        s.frame_stale = true;
    }
    if (in_host(row)) {
        if (same_colours && s.host_current) write_host_row(line, row, from, to, *colours);
        else write_host_row(line, row, 0, LINE_RAM_SIZE, *colours);
        s.host_current = true;
    } else {
        s.host_current = false;
    }
}

// A line with the DMA off, and off before it, whose line shown is blank and whose
// row already shows that background: only the bookkeeping is left. A blank line
// is the background in every read mode but 1 (each value-0 pair is BACKGRND's
// colour twice), so a blank row whose kept colours give the same background in
// the same colour kill needs no writing: its source and colour set stay as they
// are, and still say what the row shows. False, having changed nothing, when the
// line needs the whole path.
inline bool blank_line() {
    const uint32_t top = Region::display_area.top;
    const uint32_t bottom = Region::display_area.bottom;
    const uint32_t line = scanline;
    const uint32_t row = line - top;  // this line's; the one shown is the row before
    if (row > bottom - top) {  // outside the display
        dma_cycles = 0;
        return true;
    }
    const uint8_t* regs = Memory::ram_array;
    const uint8_t ctrl = regs[CTRL];
    // Lines without DMA leave line_ram clear; one that had some is output whole.
    if ((ctrl & CTRL_DMA_MASK) == CTRL_DMA_ON || span_lo < span_hi) return false;
    LineLog* log = &line_logs[row];
    asm("" : "+r"(log));  // made once, not again for each use
    const uint32_t shown = line - 1;
    if (row - 1 < FRAME_HEIGHT && shown - Region::visible_area.top <= Region::visible_area.bottom -
                                                                      Region::visible_area.top &&
        (ctrl & CTRL_READ_MODE) != 1) {
        const RowSource* source = &row_sources[row - 1];
        asm("" : "+r"(source));
        const RowSource& s = *source;
        if (s.id == 0 || s.lo < s.hi) return false;  // FrameBuffer's bytes, or not blank
        // The same background in the same colour kill (else the whole path sees to it).
        const uint32_t kill = (ctrl & CTRL_COLOUR_KILL) ? 0x0F : 0xFF;
        if (((regs[BACKGRND] ^ s.registers[0]) & kill) | ((ctrl ^ s.mode) & CTRL_COLOUR_KILL)) return false;
        if (in_host(row - 1) && !s.host_current) return false;
        log[-1].valid = log[-1].pending;
        log[-1].pending = false;
    }
    dma_cycles = 0;
    if (line == bottom) return true;
    built_clean = false;
    log->valid = false;
    log->pending = false;
    return true;
}

inline uint8_t load_entry(const uint8_t* ram) {
    const uint8_t e = ram[dll_pointer];
    holey8 = (e & ENTRY_H8) != 0;
    holey16 = (e & ENTRY_H16) != 0;
    zone_offset = int8_t(e & ENTRY_OFFSET);
    return e;
}

// The line's whole work; out of line, so that a blank line pays for none of its set-up.
__attribute__((noinline)) uint32_t render_whole_line() {
    dma_cycles = 0;
    const uint8_t* regs = Memory::ram_array;
    const uint8_t ctrl = regs[CTRL];
    const uint32_t top = Region::display_area.top;
    const uint32_t bottom = Region::display_area.bottom;
    const uint32_t line = scanline;
    if (line < top || line > bottom) return 0;

    // The line built on the line before is shown during this one, in the colours
    // and read mode of now.
    const uint32_t shown = line - 1;
    if (line > top && shown >= Region::visible_area.top && shown <= Region::visible_area.bottom) {
        const uint32_t row = shown - top;
        // Read mode 1 leaves the row as it was.
        if ((ctrl & CTRL_READ_MODE) != 1 && row < FRAME_HEIGHT)
            output_line(regs, row, ctrl & (CTRL_COLOUR_KILL | CTRL_READ_MODE));
    }
    if (line == bottom) return 0;  // nothing is built on it

    // 10 turns DMA on, 11 off; 00 and 01 leave it as it was.
    if ((ctrl & CTRL_DMA_MASK) == CTRL_DMA_ON) dma_on = true;
    else if ((ctrl & CTRL_DMA_MASK) == CTRL_DMA_MASK) dma_on = false;
    if (!dma_on) {
        // Nothing built: the line shows the background. The walk waits where it is.
        if (span_lo < span_hi) clear_line();
        built_clean = false;
        line_logs[line - top].valid = false;
        line_logs[line - top].pending = false;
        return 0;
    }

    const uint8_t* ram = Memory::dma_memory();  // a bankset board shows MARIA its own half
    dma_cycles = LINE_CLOCKS;
    if (line == top) {
        // The frame's walk starts; this line does not count the zone down.
        dll_pointer = uint16_t((regs[DPPH] << 8) | regs[DPPL]);
        if (load_entry(ram) & ENTRY_DLI) nmi_pending = true;
    }
    dl_pointer = uint16_t((ram[uint16_t(dll_pointer + 1)] << 8) | ram[uint16_t(dll_pointer + 2)]);
    if (line == top) {
        ++frames_built;
        settled = frame_clock + 1;
        frame_clock = Memory::stamp_clock;
        // The marks stay right while `settled` stays: a page changed since was unmarked.
        if (settled != marked_settled) {
            for (uint32_t page = 0; page < 256; ++page) Memory::page_settled[page] = Memory::page_stamp[page] < settled;
            marked_settled = settled;
        }
        settled_pages = Memory::dma_split ? NEVER_SETTLED : Memory::page_settled;
    }
    if (ctrl & CTRL_KANGAROO) build_row<true>(ram, ctrl, line - top);
    else build_row<false>(ram, ctrl, line - top);

    if (line != top) {
        zone_offset = int8_t(zone_offset - 1);
        if (zone_offset < 0) {
            dll_pointer = uint16_t(dll_pointer + 3);
            dma_cycles += ZONE_END_CLOCKS;
            if (load_entry(ram) & ENTRY_DLI) {
                dma_cycles += DLI_CLOCKS;
                nmi_pending = true;
            }
        }
    }
    return dma_cycles;
}

}  // namespace

uint32_t render_scanline() {
    if (!dma_on && blank_line()) return 0;
    return render_whole_line();
}

const uint8_t* built_line() { return built_clean ? row_sources[built_row].line : line_ram; }

void set_host_palette(const uint16_t* palette) {
    std::memcpy(host_palette, palette, sizeof host_palette);
    for (Colours& set : colour_sets)
        if (set.mode >= 0) build_pairs(set);
    for (RowSource& s : row_sources) s.host_current = false;
}

void set_host_target(const HostTarget* target) {
    host_on = target != nullptr;
    if (host_on) {
        host = *target;
        host.left &= ~1u;
        host.width &= ~1u;
        host_aligned = (reinterpret_cast<uintptr_t>(host.pixels) & 3) == 0 && (host.pitch & 1) == 0;
    }
    for (RowSource& s : row_sources) s.host_current = false;
}

bool same_host_target(const HostTarget& t) {
    return host_on && t.pixels == host.pixels && t.pitch == host.pitch && t.first_row == host.first_row &&
           t.rows == host.rows && t.left == host.left && t.width == host.width;
}

void repaint_host(uint32_t first, uint32_t count) {
    if (!host_on) return;
    Colours scratch;
    for (uint32_t r = 0; r < host.rows; ++r) {
        const uint32_t row = host.first_row + r;
        if (row >= FRAME_HEIGHT) break;
        RowSource& s = row_sources[row];
        if (s.host_current && (r < first || r - first >= count)) continue;
        if (s.id != 0) {
            write_host_row(s.line, row, 0, LINE_RAM_SIZE, colours_of(s, scratch));
        } else {
            const uint8_t* bytes = frame_buffer + row * FRAME_WIDTH + host.left;
            uint16_t* pixels = host.pixels + r * host.pitch;
            const uint32_t width = host.left + host.width <= FRAME_WIDTH ? host.width : FRAME_WIDTH - host.left;
            for (uint32_t x = 0; x < width; ++x) pixels[x] = host_palette[bytes[x]];
        }
        s.host_current = true;
    }
}

void keep_frame_buffer(bool on) {
    if (on && !keep_frame) update_frame_buffer();
    keep_frame = on;
}

void update_frame_buffer() {
    Colours scratch;
    for (uint32_t row = 0; row < FRAME_HEIGHT; ++row) {
        RowSource& s = row_sources[row];
        if (!s.frame_stale) continue;
        write_frame_row(s.line, row, 0, LINE_RAM_SIZE, colours_of(s, scratch).pairs);
        s.frame_stale = false;
    }
}

void frame_buffer_changed() {
    // Every row is FrameBuffer's bytes now, to be shown as they are.
    for (RowSource& s : row_sources) {
        s.id = 0;
        s.frame_stale = false;
        s.host_current = false;
    }
}

void reset() {
    scanline = 0;
    dma_on = false;
    nmi_pending = false;
    clear();
}

void clear() {
    std::memset(frame_buffer, 0, sizeof frame_buffer);
    frame_buffer_changed();
    // Every line buffer 0, so each is 0 outside its span whatever was written into
    // line_ram before; the logs no longer describe the rows' copies.
    std::memset(lines, 0, sizeof lines);
    for (RowSource& r : row_sources) r.lo = r.hi = 0;
    for (LineLog& log : line_logs) {
        log.valid = log.pending = false;
        log.short_form = false;
        log.misses = 0;
    }
    span_lo = 0;  // what is written into line_ram from here on is output whole
    span_hi = LINE_RAM_SIZE;
    built_clean = false;
}

}  // namespace Maria
