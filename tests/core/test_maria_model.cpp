// A second MARIA written the plain way, pixel by pixel with no tables, run line
// by line beside the real one on generated display lists. The real one is tuned
// hard; any change in what it does shows up here as the first line on which the
// two disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Region.h"

namespace {

constexpr uint16_t BACKGRND = 0x20;
constexpr uint16_t DPPH = 0x2C;
constexpr uint16_t DPPL = 0x30;
constexpr uint16_t CHARBASE = 0x34;
constexpr uint16_t CTRL = 0x3C;

constexpr uint16_t TOP = 16, BOTTOM = 258;                 // display area
constexpr uint16_t VISIBLE_TOP = 26, VISIBLE_BOTTOM = 248;
constexpr uint32_t DMA_CUTOFF = 454 - 28;                  // no header or byte starts past this
constexpr uint32_t WIDTH = 320, HEIGHT = 242, LINE = 160;

uint8_t* const ram = Memory::ram_array;
uint8_t peek(uint32_t address) { return ram[address & 0xFFFF]; }

// Hex for addresses and colours; a negative zone offset in decimal.
std::string hex(int64_t v) {
    if (v < 0) return std::to_string(v);
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// What the scenes reached. A generator that stops producing some combination
// fails the test instead of quietly testing less.
struct Coverage {
    uint32_t objects[2][2][2][2][2][4] = {};  // write mode, kangaroo, wide, H8, H16, read mode
    uint32_t indirect[2][2] = {};             // write mode, wide
    uint32_t holes[2][2] = {};                // hidden bytes by write mode, kangaroo
    uint32_t clipped = 0;                     // pixels at positions 160-255
    uint32_t wrapped = 0;                     // bytes drawn after their object passed 255
    uint32_t bounded = 0;                     // walks cut short at the line's end
    uint32_t nmis = 0, dma_off = 0, lines = 0;
    uint32_t reused = 0;                      // lines the real one took from their row's copy
};

// MARIA the plain way: each step in turn, one pixel at a time.
struct Model {
    uint8_t line_ram[LINE];
    uint8_t frame[WIDTH * HEIGHT];
    uint32_t dma_cycles;
    uint16_t dll_pointer, dl_pointer;
    int8_t zone_offset;
    bool holey8, holey16;
    uint16_t gfx_pointer;
    uint8_t palette_bits, hpos, write_mode;
    bool dma_on, nmi_pending;

    Coverage* coverage;
    uint8_t object_start;  // where the object being drawn began, to see it wrap

    void copy_real() {
        for (uint32_t i = 0; i < LINE; ++i) line_ram[i] = uint8_t(Maria::built_line()[i] / Maria::LINE_VALUE_SCALE);
        std::memcpy(frame, Maria::frame_buffer, sizeof frame);
        dma_cycles = Maria::dma_cycles;
        dll_pointer = Maria::dll_pointer;
        dl_pointer = Maria::dl_pointer;
        zone_offset = Maria::zone_offset;
        holey8 = Maria::holey8;
        holey16 = Maria::holey16;
        gfx_pointer = Maria::gfx_pointer;
        palette_bits = Maria::palette_bits;
        hpos = Maria::hpos;
        write_mode = Maria::write_mode;
        dma_on = Maria::dma_on;
        nmi_pending = false;
    }

    uint32_t render_scanline(uint16_t scanline) {
        dma_cycles = 0;
        nmi_pending = false;
        if (scanline < TOP || scanline > BOTTOM) return 0;
        // The line before is shown now, in the colours of now.
        const uint16_t shown = uint16_t(scanline - 1);
        if (scanline > TOP && shown >= VISIBLE_TOP && shown <= VISIBLE_BOTTOM) output_line(shown - TOP);
        if (scanline == BOTTOM) return 0;
        if ((ram[CTRL] & 0x60) == 0x40) dma_on = true;
        if ((ram[CTRL] & 0x60) == 0x60) dma_on = false;
        if (!dma_on) {
            ++coverage->dma_off;
            for (uint8_t& b : line_ram) b = 0;
            return 0;
        }
        dma_cycles = 16;
        if (scanline == TOP) {
            dll_pointer = uint16_t(ram[DPPH] * 256 + ram[DPPL]);
            if (load_entry() & 0x80) nmi();
        }

        ++coverage->lines;
        dl_pointer = uint16_t(peek(dll_pointer + 1) * 256 + peek(dll_pointer + 2));
        for (uint8_t& b : line_ram) b = 0;
        for (;;) {
            if (dma_cycles >= DMA_CUTOFF) {
                ++coverage->bounded;
                break;
            }
            const Step step = header_step();
            if (step == Step::END) break;
            if (step == Step::CUT) {
                ++coverage->bounded;
                break;
            }
        }
        if (scanline != TOP) {
            zone_offset = int8_t(zone_offset - 1);
            if (zone_offset < 0) {
                dll_pointer = uint16_t(dll_pointer + 3);
                dma_cycles += 6;
                if (load_entry() & 0x80) {
                    dma_cycles += 17;
                    nmi();
                }
            }
        }
        return dma_cycles;
    }

    uint8_t load_entry() {
        const uint8_t e = peek(dll_pointer);
        holey8 = (e & 0x20) != 0;
        holey16 = (e & 0x40) != 0;
        zone_offset = int8_t(e & 0x0F);
        return e;
    }

    void nmi() {
        ++coverage->nmis;
        nmi_pending = true;
    }

    bool hole(uint16_t address) const {
        return address >= 0x8000 && ((holey16 && (address & 0x1000)) || (holey8 && (address & 0x0800)));
    }

    // One header at dl_pointer. Every fetch of a graphics byte or a character
    // starts only while the line has time left; fetches from holes cost nothing.
    enum class Step { NEXT, END, CUT };
    Step header_step() {
        uint16_t h = dl_pointer;
        const uint8_t m = peek(h + 1);
        if ((m & 0x5F) == 0) return Step::END;
        gfx_pointer = uint16_t(peek(h + 2) * 256 + peek(h));
        uint32_t n;
        bool indirect = false;
        if (m & 0x1F) {
            palette_bits = uint8_t((m & 0xE0) >> 3);
            hpos = peek(h + 3);
            n = 32 - (m & 0x1F);
            h = uint16_t(h + 4);
            dma_cycles += 8;
        } else {
            const uint8_t p = peek(h + 3);
            palette_bits = uint8_t((p & 0xE0) >> 3);
            hpos = peek(h + 4);
            write_mode = m & 0x80;
            n = 32 - (p & 0x1F);
            h = uint16_t(h + 5);
            dma_cycles += 10;
            indirect = (m & 0x20) != 0;
        }
        const uint8_t ctrl = ram[CTRL];
        const bool wide = (ctrl & 0x10) != 0;
        ++coverage->objects[write_mode != 0][(ctrl & 0x04) != 0][wide][holey8][holey16][ctrl & 3];
        object_start = hpos;
        dl_pointer = h;
        if (!indirect) {
            const uint8_t high = uint8_t((gfx_pointer >> 8) + zone_offset);
            gfx_pointer = uint16_t(high * 256 + (gfx_pointer & 0xFF));
            for (uint32_t k = 0; k < n; ++k) {
                if (dma_cycles >= DMA_CUTOFF) return Step::CUT;
                if (!hole(gfx_pointer)) dma_cycles += 3;
                build_object_byte();
            }
        } else {
            ++coverage->indirect[write_mode != 0][wide];
            const uint16_t list = gfx_pointer;
            for (uint32_t j = 0; j < n; ++j) {
                if (dma_cycles >= DMA_CUTOFF) return Step::CUT;
                const uint8_t page = uint8_t(ram[CHARBASE] + zone_offset);
                gfx_pointer = uint16_t(page * 256 + peek(list + j));
                if (!hole(gfx_pointer)) dma_cycles += wide ? 9 : 6;
                build_object_byte();
                if (wide) build_object_byte();
            }
        }
        return Step::NEXT;
    }

    // A pixel is transparent when its two low bits are 0 (in the two-pixel mode
    // values 4, 8 and 12 too).
    void put_pixel(uint32_t position, uint8_t value, uint8_t colour_bits, bool kangaroo) {
        if (position >= 256) ++coverage->wrapped;
        position &= 0xFF;
        if (position >= LINE) {
            ++coverage->clipped;
            return;
        }
        if (value & 3) line_ram[position] = uint8_t(colour_bits | value);
        else if (kangaroo) line_ram[position] = 0;
    }

    void build_object_byte() {
        uint8_t b = peek(gfx_pointer);
        const bool kangaroo = (ram[CTRL] & 0x04) != 0;
        if (hole(gfx_pointer)) {
            ++coverage->holes[write_mode != 0][kangaroo];
            b = 0;
        }
        // Position relative to the object's start, so a byte past 255 is seen as wrapped.
        const uint32_t at = object_start + uint8_t(hpos - object_start);
        if (write_mode == 0) {
            for (uint32_t k = 0; k < 4; ++k) put_pixel(at + k, (b >> (6 - 2 * k)) & 3, palette_bits, kangaroo);
            hpos = uint8_t(hpos + 4);
        } else {
            const uint8_t left = uint8_t(((b >> 6) & 3) | (b & 0x0C));
            const uint8_t right = uint8_t(((b >> 4) & 3) | ((b & 3) << 2));
            put_pixel(at, left, palette_bits & 0x10, kangaroo);
            put_pixel(at + 1, right, palette_bits & 0x10, kangaroo);
            hpos = uint8_t(hpos + 2);
        }
        gfx_pointer = uint16_t(gfx_pointer + 1);
    }

    // CTRL bit 7, colour kill, leaves a colour's luminance only.
    static uint8_t colour(uint8_t c) {
        const uint8_t value = (c & 3) ? ram[BACKGRND + c] : ram[BACKGRND];
        return (ram[CTRL] & 0x80) ? value & 0x0F : value;
    }

    void output_line(uint32_t row) {
        const uint8_t mode = ram[CTRL] & 3;
        if (mode == 1) return;
        uint8_t* out = frame + row * WIDTH;
        for (uint32_t i = 0; i < LINE; ++i) {
            const uint8_t v = line_ram[i];
            const uint8_t bit3 = (v >> 3) & 1;
            uint8_t left, right;
            if (mode == 0) {
                left = right = colour(v);
            } else if (mode == 2) {
                left = colour(uint8_t((v & 0x10) | (v & 0x02) | bit3));
                right = colour(uint8_t((v & 0x10) | ((v & 1) << 1) | ((v >> 2) & 1)));
            } else {
                left = colour(uint8_t((v & 0x1C) | (v & 0x02)));
                right = colour(uint8_t((v & 0x1C) | ((v & 1) << 1)));
            }
            out[2 * i] = left;
            out[2 * i + 1] = right;
        }
    }
};

// Drives the real MARIA and the model through the same lines and reports the
// first thing on which they differ.
class SideBySide {
public:
    Model model{};
    Coverage coverage;
    bool real_nmi = false;  // whether the real MARIA raised an NMI on the last line
    bool frame_kept = true;  // FrameBuffer written line by line, so checked after each

    SideBySide() { model.coverage = &coverage; }

    // Both start from the real one's walk state, line buffer and picture.
    void sync() { model.copy_real(); }

    // One scanline through both; "" when they agree.
    std::string line(uint16_t n) {
        Maria::nmi_pending = false;
        Maria::scanline = n;
        const uint32_t got = Maria::render_scanline();
        real_nmi = Maria::nmi_pending;
        const uint32_t want = model.render_scanline(n);

        if (got != want) return "render_scanline returned " + hex(got) + ", model " + hex(want);
        const struct {
            const char* name;
            int64_t real, model;
        } fields[] = {
            {"dma_cycles", Maria::dma_cycles, model.dma_cycles},
            {"dll_pointer", Maria::dll_pointer, model.dll_pointer},
            {"dl_pointer", Maria::dl_pointer, model.dl_pointer},
            {"zone_offset", Maria::zone_offset, model.zone_offset},
            {"holey8", Maria::holey8, model.holey8},
            {"holey16", Maria::holey16, model.holey16},
            {"gfx_pointer", Maria::gfx_pointer, model.gfx_pointer},
            {"palette_bits", Maria::palette_bits, model.palette_bits},
            {"hpos", Maria::hpos, model.hpos},
            {"write_mode", Maria::write_mode, model.write_mode},
            {"dma_on", Maria::dma_on, model.dma_on},
            {"NMI raised", real_nmi, model.nmi_pending},
        };
        for (const auto& f : fields)
            if (f.real != f.model) return std::string(f.name) + ": real " + hex(f.real) + ", model " + hex(f.model);
        const uint8_t* built = Maria::built_line();
        if (built != Maria::line_ram) ++coverage.reused;
        for (uint32_t i = 0; i < LINE; ++i)
            if (built[i] != model.line_ram[i] * Maria::LINE_VALUE_SCALE)
                return "line_ram[" + std::to_string(i) + "]: real " + hex(built[i] / Maria::LINE_VALUE_SCALE) +
                       ", model " + hex(model.line_ram[i]);
        if (frame_kept && n > TOP && uint32_t(n - 1 - TOP) < HEIGHT) return frame_rows(n - 1 - TOP, n - TOP + 0u);
        return "";
    }

    // FrameBuffer rows [first, last) against the model's.
    std::string frame_rows(uint32_t first = 0, uint32_t last = HEIGHT) const {
        for (uint32_t i = first * WIDTH; i < last * WIDTH; ++i)
            if (Maria::frame_buffer[i] != model.frame[i])
                return "FrameBuffer row " + std::to_string(i / WIDTH) + " column " + std::to_string(i % WIDTH) +
                       ": real " + hex(Maria::frame_buffer[i]) + ", model " + hex(model.frame[i]);
        return "";
    }

};

// Scene memory: two DLLs, display lists behind them, graphics and character
// codes everywhere from 0x4000 up.
constexpr uint16_t DLL_A = 0x1800, DLL_B = 0x1C00;
constexpr uint16_t LIST_AREA = 0x2200, LIST_END = 0x4000;
constexpr uint16_t RAM_GRAPHICS = 0x2000;  // up to LIST_AREA: graphics and codes in RAM
constexpr uint16_t EMPTY_LIST = 0x0300;  // zero memory: an end header

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    uint32_t below(uint32_t n) { return uint32_t(rng_() % n); }
    bool chance(uint32_t percent) { return below(100) < percent; }
    uint8_t byte() { return uint8_t(rng_()); }

    void build_scene() {
        Memory::reset();
        for (uint32_t a = 0x4000; a < 0x10000; ++a) ram[a] = chance(12) ? 0 : byte();
        for (uint16_t r = BACKGRND; r < 0x40; ++r) ram[r] = byte();
        ram[CHARBASE] = random_page();
        ram[CTRL] = random_ctrl(0);

        arena_ = LIST_AREA;
        lists_.clear();
        const uint32_t count = 12 + below(16);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t size = below(100);
            lists_.push_back(make_list(size < 60 ? below(7) : size < 90 ? 7 + below(8) : 15 + below(26), true));
        }
        // Enough headers that the line's end cuts every walk of it.
        if (chance(15)) lists_.push_back(make_list(170, false));
        make_dll(DLL_A);
        make_dll(DLL_B);

        // The walk starts where some earlier program could have left it.
        Maria::dll_pointer = uint16_t(DLL_A + 3 * below(30));
        Maria::dl_pointer = lists_[below(uint32_t(lists_.size()))];
        Maria::zone_offset = int8_t(below(16));
        Maria::holey8 = chance(50);
        Maria::holey16 = chance(50);
        Maria::gfx_pointer = uint16_t(rng_());
        Maria::palette_bits = uint8_t(below(8) * 4);
        Maria::hpos = byte();
        Maria::write_mode = chance(50) ? 0x80 : 0;
        Maria::dma_on = chance(50);
        Maria::clear();
        for (uint32_t i = 0; i < Maria::LINE_RAM_SIZE; ++i) Maria::line_ram[i] = uint8_t((byte() & 0x1F) * Maria::LINE_VALUE_SCALE);
    }

    void start_frame() {
        set_dll(chance(85) ? (chance(50) ? DLL_A : DLL_B) : uint16_t(DLL_A + 3 * below(40)));
        if (chance(60)) ram[CTRL] = random_ctrl(5);
        // Now and then MARIA is switched on late, resuming the walk left off.
        enable_line_ = 0;
        if (chance(20)) {
            ram[CTRL] |= 0x60;
            enable_line_ = uint16_t(17 + below(230));
        }
    }

    // A few bytes of the lists and the graphics changed, as a game moves a sprite
    // or rewrites a character between frames while the rest stays. The graphics
    // lie in read-only memory, which changes only as a bank switch or a cheat
    // changes it.
    void touch() {
        for (uint32_t i = below(4); i > 0; --i) ram[LIST_AREA + below(LIST_END - LIST_AREA)] = byte();
        for (uint32_t i = below(8); i > 0; --i) ram[RAM_GRAPHICS + below(LIST_AREA - RAM_GRAPHICS)] = byte();
        if (chance(50))
            for (uint32_t i = below(40); i > 0; --i) Memory::poke(uint16_t(0x4000 + below(0xC000)), byte());
        if (chance(10)) {  // a bank switched: a block laid over others
            uint8_t bank[0x400];
            for (uint8_t& b : bank) b = chance(12) ? 0 : byte();
            Memory::store(uint16_t(0x4000 + 0x100 * below(0xBC)), sizeof bank, bank);
        }
    }

    // What a DLI handler, or any CPU code, changes between two lines.
    void after_line(uint16_t n, bool dli) {
        if (n == enable_line_) ram[CTRL] = uint8_t((ram[CTRL] & 0x9F) | 0x40);
        if (!(dli ? chance(70) : chance(2))) return;
        const uint32_t what = below(100);
        if (what < 30) {
            ram[CTRL] = random_ctrl(8);
        } else if (what < 65) {
            const uint32_t c = below(32);
            ram[BACKGRND + ((c & 3) ? c : 0)] = byte();
        } else if (what < 80) {  // the zone's list rewritten between two of its lines
            const uint16_t entry = Maria::dll_pointer;
            const uint16_t list = uint16_t(ram[uint16_t(entry + 1)] << 8 | ram[uint16_t(entry + 2)]);
            if (list >= LIST_AREA && list < LIST_END) ram[uint16_t(list + below(24))] = byte();
        } else if (what < 90) {
            ram[CHARBASE] = random_page();
        } else {
            set_dll(uint16_t((chance(50) ? DLL_A : DLL_B) + 3 * below(20)));
        }
    }

private:
    std::mt19937 rng_;
    std::vector<uint16_t> lists_;
    uint16_t arena_ = LIST_AREA;
    uint16_t enable_line_ = 0;

    void emit(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) ram[arena_++] = b;
    }

    // Random bits everywhere, DMA switched on but for off_percent of the time.
    uint8_t random_ctrl(uint32_t off_percent) {
        static constexpr uint8_t OFF[] = {0x00, 0x20, 0x60};
        return uint8_t((byte() & 0x9F) | (chance(off_percent) ? OFF[below(3)] : 0x40));
    }

    uint8_t random_page() {
        const uint32_t k = below(100);
        if (k < 70) return uint8_t(0x80 + below(0x80));  // where holes can hide bytes
        if (k < 95) return uint8_t(0x40 + below(0x40));
        if (k < 98) return uint8_t((RAM_GRAPHICS >> 8) + below((LIST_AREA - RAM_GRAPHICS) >> 8));
        return byte();
    }

    uint16_t random_gfx() {
        const uint32_t k = below(100);
        if (k < 35) return uint16_t(0x4000 + below(0x4000));
        if (k < 92) return uint16_t(0x8000 + below(0x8000));
        if (k < 97) return uint16_t(RAM_GRAPHICS + below(LIST_AREA - RAM_GRAPHICS));
        return uint16_t(below(0x4000));
    }

    uint8_t random_hpos() {
        const uint32_t k = below(100);
        if (k < 50) return byte();
        if (k < 70) return uint8_t(140 + below(36));  // across the right edge
        if (k < 85) return uint8_t(240 + below(16));  // round from 255 to 0
        return uint8_t(below(9));
    }

    // Normal headers 1-31 bytes wide, extended ones 1-32, small widths favoured.
    uint8_t width_bits(uint8_t lowest) {
        return uint8_t(chance(50) ? 24 + below(8) : lowest + below(32 - lowest));
    }

    void put_header() {
        const uint8_t palette = uint8_t(below(8) << 5);
        const uint8_t position = random_hpos();
        const uint32_t kind = below(100);
        if (kind < 45) {
            const uint16_t gfx = random_gfx();
            emit({uint8_t(gfx), uint8_t(palette | width_bits(1)), uint8_t(gfx >> 8), position});
        } else {
            const bool indirect = kind >= 72;
            // Character codes mostly in ROM, now and then in RAM that changes.
            const uint16_t address = !indirect ? random_gfx()
                                     : chance(10) ? uint16_t(RAM_GRAPHICS + below(LIST_AREA - RAM_GRAPHICS))
                                                  : uint16_t(0x4000 + below(0xC000));
            const uint8_t m = uint8_t(0x40 | (chance(50) ? 0x80 : 0) | (indirect ? 0x20 : 0));
            emit({uint8_t(address), m, uint8_t(address >> 8), uint8_t(palette | width_bits(0)), position});
        }
    }

    uint16_t make_list(uint32_t headers, bool end) {
        static constexpr uint8_t END_PATTERNS[] = {0x00, 0x80, 0x20, 0xA0};
        const uint16_t start = arena_;
        for (uint32_t k = 0; k < headers && arena_ < LIST_END - 8; ++k) put_header();
        if (end) emit({byte(), END_PATTERNS[below(4)]});
        return start;
    }

    // Zones for more than a frame. Most point at the lists above; some at an
    // empty list, some at random bytes read as headers.
    void make_dll(uint16_t at) {
        uint32_t lines = 0;
        for (uint16_t a = at; lines < 262 + 16; a = uint16_t(a + 3)) {
            uint8_t e = uint8_t(below(16));
            if (chance(15)) e |= 0x80;
            if (chance(35)) e |= 0x40;
            if (chance(35)) e |= 0x20;
            if (chance(20)) e |= 0x10;
            const uint32_t k = below(100);
            const uint16_t list = k < 88 ? lists_[below(uint32_t(lists_.size()))]
                                  : k < 94 ? EMPTY_LIST
                                           : uint16_t(0x4000 + below(0xC000));
            ram[a] = e;
            ram[a + 1] = uint8_t(list >> 8);
            ram[a + 2] = uint8_t(list);
            lines += (e & 0x0F) + 1u;
        }
    }

    void set_dll(uint16_t address) {
        ram[DPPH] = uint8_t(address >> 8);
        ram[DPPL] = uint8_t(address);
    }
};

constexpr uint32_t SCENES = 140;
constexpr int FRAMES_PER_SCENE = 3;
constexpr int QUIET_FRAMES = 4;  // then frames that change only a few bytes

// Scenes first .. last through both, with `end_of_frame` saying what else must
// hold after each frame ("" when it does).
void run_scenes(SideBySide& run, uint32_t first, uint32_t last, const std::function<std::string()>& end_of_frame) {
    for (uint32_t seed = first; seed <= last; ++seed) {
        Generator gen(seed);
        gen.build_scene();
        run.sync();
        for (int frame = 0; frame < FRAMES_PER_SCENE + QUIET_FRAMES; ++frame) {
            const bool quiet = frame >= FRAMES_PER_SCENE;
            if (quiet) gen.touch();
            else gen.start_frame();
            for (uint16_t n = 0; n <= 262; ++n) {
                const std::string diff = run.line(n);
                ASSERT_TRUE(diff.empty()) << "seed " << seed << " frame " << frame << " line " << n << ": " << diff;
                if (!quiet) gen.after_line(n, run.real_nmi);
            }
            std::string diff = end_of_frame();
            if (diff.empty()) diff = run.frame_rows();
            ASSERT_TRUE(diff.empty()) << "seed " << seed << " after frame " << frame << ": " << diff;
        }
    }
}

TEST(MariaModel, GeneratedScenesMatchThePlainModel) {
    Region::reset();
    SideBySide run;
    run_scenes(run, 1, SCENES, [] { return std::string(); });

    // The scenes must have reached every combination, and reached it often.
    const Coverage& c = run.coverage;
    for (int mode = 0; mode < 2; ++mode)
        for (int kangaroo = 0; kangaroo < 2; ++kangaroo)
            for (int wide = 0; wide < 2; ++wide)
                for (int h8 = 0; h8 < 2; ++h8)
                    for (int h16 = 0; h16 < 2; ++h16)
                        for (int read = 0; read < 4; ++read)
                            EXPECT_GE(c.objects[mode][kangaroo][wide][h8][h16][read], 300u)
                                << "write mode " << mode << " kangaroo " << kangaroo << " wide " << wide << " H8 "
                                << h8 << " H16 " << h16 << " read mode " << read;
    for (int mode = 0; mode < 2; ++mode)
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(c.indirect[mode][k], 1000u) << "indirect objects, write mode " << mode << " wide " << k;
            EXPECT_GE(c.holes[mode][k], 1000u) << "hidden bytes, write mode " << mode << " kangaroo " << k;
        }
    EXPECT_GE(c.clipped, 100000u);
    EXPECT_GE(c.wrapped, 10000u);
    EXPECT_GE(c.bounded, 1000u);
    EXPECT_GE(c.nmis, 1000u);
    EXPECT_GE(c.dma_off, 5000u);
    EXPECT_GE(c.reused, 5000u);
    std::printf("model: %u lines built, %u NMIs, %u bounded walks, %u lines with DMA off, %u reused\n", c.lines,
                c.nmis, c.bounded, c.dma_off, c.reused);
}

// The scenes as a front end shows them: each row MARIA changes written in host
// colours straight into a screen (only where it changed), FrameBuffer made from
// the rows' sources at the end of each frame.
TEST(MariaModel, GeneratedScenesOnAScreenMatchThePlainModel) {
    Region::reset();
    SideBySide run;
    run.frame_kept = false;
    uint16_t palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = uint16_t((i * 0x0101) ^ 0x5A3C);
    // Two screens taking turns, as a front end's target may move: the rows must be
    // written whole into the new one, even those whose colours stayed.
    std::vector<uint16_t> screens[2] = {std::vector<uint16_t>(WIDTH * HEIGHT, 0),
                                        std::vector<uint16_t>(WIDTH * HEIGHT, 0)};
    uint32_t frames = 0, current = 0;
    Maria::HostTarget target{screens[0].data(), WIDTH, 0, HEIGHT, 0, WIDTH};
    Maria::set_host_palette(palette);
    Maria::set_host_target(&target);
    Maria::keep_frame_buffer(false);
    run_scenes(run, 1, SCENES / 2, [&] {
        Maria::repaint_host(0, 0);  // the rows nothing wrote since the scene cleared them
        Maria::update_frame_buffer();
        const std::vector<uint16_t>& screen = screens[current];
        for (uint32_t i = 0; i < WIDTH * HEIGHT; ++i)
            if (screen[i] != palette[run.model.frame[i]])
                return "screen row " + std::to_string(i / WIDTH) + " column " + std::to_string(i % WIDTH) + ": " +
                       hex(screen[i]) + ", model " + hex(palette[run.model.frame[i]]);
        if (++frames % 3 == 0) {
            current ^= 1;
            target.pixels = screens[current].data();
            Maria::set_host_target(&target);
        }
        return std::string();
    });
    Maria::set_host_target(nullptr);
    Maria::keep_frame_buffer(true);
}

// Hand-made scenes for corners the generator does not reach: 16-bit address
// wraps, both ends of the clock bound, two DLIs on one line. Each runs beside
// the model and also checks what the case is about.
struct HandCase {
    const char* name;
    std::function<void()> setup;
    uint16_t lines;  // run lines 1..lines
    std::function<void(const SideBySide&)> check;
};

void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) ram[address++] = b;
}

// Zone entries from 0x1800 on, then one-line empty zones for the rest of the frame.
void zones(std::initializer_list<std::initializer_list<uint8_t>> entries) {
    uint16_t a = 0x1800;
    for (const auto& e : entries) {
        poke(a, e);
        a = uint16_t(a + 3);
    }
    for (int i = 0; i < 250; ++i, a = uint16_t(a + 3)) poke(a, {0x00, EMPTY_LIST >> 8, EMPTY_LIST & 0xFF});
}

// n normal headers of 31 bytes (8 + 93 clocks each) at address.
uint16_t wide_headers(uint16_t address, int n) {
    for (int i = 0; i < n; ++i, address = uint16_t(address + 4)) poke(address, {0x00, 0x01, 0xA0, 0});
    return address;
}

TEST(MariaModel, HandMadeCorners) {
    const HandCase cases[] = {
        {"a display list wraps from 0xFFFF to 0x0000",
         [] {
             zones({{0x00, 0xFF, 0xFD}});
             poke(0xFFFD, {0x00, 0x1F, 0xA0});  // hpos is the byte at 0x0000
             ram[0x0000] = 8;
             ram[0xA000] = 0xFF;
         },
         16,
         [](const SideBySide&) {
             EXPECT_EQ(Maria::dma_cycles, 16u + 8 + 3);
             EXPECT_EQ(Maria::dl_pointer, 0x0001);  // the end header found at 0x0001
             EXPECT_EQ(Maria::line_ram[8] / Maria::LINE_VALUE_SCALE, 0x03);
             EXPECT_EQ(Maria::line_ram[11] / Maria::LINE_VALUE_SCALE, 0x03);
         }},
        {"graphics wrap from 0xFFFF to 0x0000",
         [] {
             zones({{0x40, 0x19, 0x00}});
             poke(0x1900, {0xFE, 0x1C, 0xFF, 0, 0, 0});  // 4 bytes from 0xFFFE
             poke(0xFFFE, {0xFF, 0xFF});
             poke(0x0000, {0xFF, 0xFF});
         },
         16,
         [](const SideBySide&) {
             EXPECT_EQ(Maria::gfx_pointer, 0x0002);
             EXPECT_EQ(Maria::line_ram[7] / Maria::LINE_VALUE_SCALE, 0x00);  // 0xFFFF: A15 and A12, hidden by H16
             EXPECT_EQ(Maria::line_ram[8] / Maria::LINE_VALUE_SCALE, 0x03);  // 0x0000 is drawn
             EXPECT_EQ(Maria::line_ram[15] / Maria::LINE_VALUE_SCALE, 0x03);
         }},
        {"a character list wraps at 0xFFFF and a wide character crosses a page",
         [] {
             zones({{0x00, 0x19, 0x00}});
             poke(0x1900, {0xFF, 0x60, 0xFF, 0x1E, 0, 0, 0});  // two characters from 0xFFFF
             ram[0xFFFF] = 0xFF;
             ram[0x0000] = 0x10;
             poke(0xC0FF, {0xFF, 0x55});
             poke(0xC010, {0xAA, 0x00});
             ram[CHARBASE] = 0xC0;
             ram[CTRL] = 0x50;
         },
         16,
         [](const SideBySide&) {
             EXPECT_EQ(Maria::dma_cycles, 16u + 10 + 2 * 9);
             EXPECT_EQ(Maria::gfx_pointer, 0xC012);
             const uint8_t expected[16] = {3, 3, 3, 3, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0};
             for (int i = 0; i < 16; ++i) EXPECT_EQ(Maria::line_ram[i] / Maria::LINE_VALUE_SCALE, expected[i]) << "position " << i;
         }},
        {"the zone offset carries graphics and character pages past 0xFF",
         [] {
             zones({{0x0A, 0x19, 0x00}});
             // Direct from page 0xF8 at position 0, characters from CHARBASE 0xF8 at 8:
             // offset 10 turns both into page 0x02.
             poke(0x1900, {0x80, 0x1F, 0xF8, 0, 0x00, 0x60, 0x1A, 0x1F, 8, 0, 0});
             ram[0x1A00] = 0x90;
             ram[0x0280] = 0xFF;
             ram[0x0290] = 0x55;
             ram[CHARBASE] = 0xF8;
         },
         16,
         [](const SideBySide&) {
             EXPECT_EQ(Maria::line_ram[0] / Maria::LINE_VALUE_SCALE, 0x03);
             EXPECT_EQ(Maria::line_ram[8] / Maria::LINE_VALUE_SCALE, 0x01);
             EXPECT_EQ(Maria::gfx_pointer, 0x0291);
         }},
        {"the DLL wraps from 0xFFFF to 0x0000",
         [] {
             poke(0xFFFD, {0x00, EMPTY_LIST >> 8, EMPTY_LIST & 0xFF});
             ram[DPPH] = 0xFF;
             ram[DPPL] = 0xFD;
             ram[0x0000] = 0x81;  // the next entry: DLI, two lines; its list 0x0000 ends at once
         },
         17,  // line 16 does not count the zone down; line 17 ends it
         [](const SideBySide& run) {
             EXPECT_EQ(Maria::dll_pointer, 0x0000);
             EXPECT_EQ(Maria::zone_offset, 1);
             EXPECT_TRUE(run.real_nmi);
             EXPECT_EQ(Maria::dma_cycles, 16u + 6 + 17);
         }},
        {"DLIs on two lines in a row: the first entry's, and the one after its zone's extra line",
         [] { zones({{0x80, EMPTY_LIST >> 8, EMPTY_LIST & 0xFF}, {0x83, EMPTY_LIST >> 8, EMPTY_LIST & 0xFF}}); },
         17,
         [](const SideBySide& run) {
             EXPECT_TRUE(run.real_nmi);
             EXPECT_EQ(run.coverage.nmis, 2u);
             EXPECT_EQ(Maria::zone_offset, 3);
         }},
        {"a walk that reaches the line's end exactly starts no further header",
         [] {
             // 16 + (8 + 31 x 3) + 3 x (10 + 31 x 3) = 426, then a header that must not start.
             zones({{0x00, 0x19, 0x00}});
             const uint16_t a = wide_headers(0x1900, 1);
             for (int i = 0; i < 3; ++i) poke(uint16_t(a + 5 * i), {0x00, 0x40, 0xA0, 0x01, 0});
             poke(uint16_t(a + 15), {0x00, 0x1F, 0xA0, 0, 0, 0});
         },
         16,
         [](const SideBySide& run) {
             EXPECT_EQ(Maria::dma_cycles, 426u);
             EXPECT_EQ(Maria::dl_pointer, 0x1900 + 4 + 3 * 5);
             EXPECT_EQ(run.coverage.bounded, 1u);
         }},
        {"a walk three clocks short of the line's end starts a header but fetches none of its bytes",
         [] {
             zones({{0x00, 0x19, 0x00}});
             const uint16_t a = wide_headers(0x1900, 1);
             for (int i = 0; i < 3; ++i) poke(uint16_t(a + 5 * i), {0x00, 0x40, 0xA0, uint8_t(i == 2 ? 2 : 1), 0});
             poke(uint16_t(a + 15), {0x00, 0x1F, 0xA0, 100, 0, 0});
             ram[0xA000] = 0xFF;
         },
         16,
         [](const SideBySide&) {
             EXPECT_EQ(Maria::dma_cycles, 423u + 8);
             EXPECT_EQ(Maria::dl_pointer, 0x1900 + 4 + 3 * 5 + 4);
             EXPECT_EQ(Maria::line_ram[100] / Maria::LINE_VALUE_SCALE, 0);
         }},
    };
    Region::reset();
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Memory::reset();
        Maria::reset();
        Maria::write_mode = 0;
        for (uint16_t r = BACKGRND; r < 0x40; ++r) ram[r] = uint8_t(0x80 | r);
        ram[DPPH] = 0x18;
        ram[DPPL] = 0x00;
        ram[CHARBASE] = 0xA0;
        ram[CTRL] = 0x40;
        c.setup();
        SideBySide run;
        run.sync();
        for (uint16_t n = 0; n <= c.lines; ++n) {
            const std::string diff = run.line(n);
            ASSERT_TRUE(diff.empty()) << "line " << n << ": " << diff;
        }
        c.check(run);
    }
}

// One scene, frame after frame, with one change at a time where its walk reads:
// the RAM list, graphics and codes in ROM through a cheat's poke and a bank
// switch, and the list pointed at RAM graphics and codes that change in turn.
// Each change shows in the next frame, beside the model, after frames of rest
// that let the rows' logs take their shortest form.
TEST(MariaModel, RowsFollowEachChangeOfWhatTheirWalkReads) {
    Region::reset();
    Memory::reset();
    Maria::reset();
    Maria::write_mode = 0;
    for (uint16_t r = BACKGRND; r < 0x40; ++r) ram[r] = uint8_t(0x80 | r);
    for (uint32_t a = 0x4000; a < 0x10000; ++a) ram[a] = uint8_t(a * 37 + (a >> 8));
    for (uint32_t a = RAM_GRAPHICS; a < 0x3100; ++a) ram[a] = uint8_t(a * 91 + 5);
    for (uint16_t i = 0; i < 8; ++i) ram[0xB000 + i] = uint8_t(2 * i);
    for (uint16_t a = 0x1800; a < 0x1800 + 3 * 17; a += 3) poke(a, {0x0F, 0x19, 0x00});  // 16-line zones
    // A direct object from ROM, characters with codes and graphics in ROM, the end.
    poke(0x1900, {0x00, 0x1C, 0xA0, 10, 0x00, 0x60, 0xB0, 0x18, 60, 0x00, 0x00});
    ram[DPPH] = 0x18;
    ram[DPPL] = 0x00;
    ram[CHARBASE] = 0xC0;
    ram[CTRL] = 0x40;
    uint8_t bank[0x1000];
    for (uint32_t i = 0; i < sizeof bank; ++i) bank[i] = uint8_t(i * 13 + 7);
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"the list moves the object", [] { ram[0x1903] = 30; }},
        {"a cheat changes ROM graphics", [] { Memory::poke(0xA501, uint8_t(ram[0xA501] ^ 0xFF)); }},
        {"a bank switch changes the characters' graphics", [&] { Memory::store(0xC000, sizeof bank, bank); }},
        {"the object's graphics move to RAM", [] { ram[0x1902] = RAM_GRAPHICS >> 8; }},
        {"the RAM graphics change", [] { ram[RAM_GRAPHICS + 0x501] ^= 0xFF; }},
        {"the object's graphics move back to ROM", [] { ram[0x1902] = 0xA0; }},
        {"the codes move to RAM", [] { ram[0x1906] = 0x30; }},
        {"a code in RAM changes", [] { ram[0x3002] = 0x40; }},
        {"the characters' graphics move to RAM", [] { ram[CHARBASE] = RAM_GRAPHICS >> 8; }},
        {"the characters' RAM graphics change", [] { ram[RAM_GRAPHICS + 0x500 + ram[0x3001]] ^= 0xFF; }},
    };
    SideBySide run;
    run.sync();
    const auto frame = [&](const char* what, int k) {
        for (uint16_t n = 0; n <= 262; ++n) {
            const std::string diff = run.line(n);
            ASSERT_TRUE(diff.empty()) << what << ", frame " << k << ", line " << n << ": " << diff;
        }
    };
    for (int k = 0; k < 4; ++k) frame("at rest", k);
    for (const auto& step : steps) {
        std::vector<uint8_t> before(Maria::frame_buffer, Maria::frame_buffer + WIDTH * HEIGHT);
        step.change();
        frame(step.name, 0);
        EXPECT_FALSE(std::equal(before.begin(), before.end(), Maria::frame_buffer)) << step.name << ": nothing changed";
        for (int k = 1; k < 4; ++k) frame(step.name, k);
    }
}

}  // namespace
