#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_rom;

constexpr uint16_t BACKGRND = 0x20;
constexpr uint16_t DPPH = 0x2C;
constexpr uint16_t DPPL = 0x30;
constexpr uint16_t CHARBASE = 0x34;
constexpr uint16_t CTRL = 0x3C;

constexpr uint16_t DLL = 0x1800;
constexpr uint16_t EMPTY_DL = 0x1F00;  // just an end header
constexpr uint8_t BG = 0x40;

// Colour registers: BACKGRND = 0x40 and colour c (c & 3 != 0) = 0x80 | c, so a
// FrameBuffer byte names the line-buffer value it came from.
uint8_t colour_of(uint8_t c) { return (c & 3) ? uint8_t(0x80 | c) : BG; }

struct Zone {
    uint8_t flags;
    uint16_t list;
};

class MariaTest : public ::testing::Test {
protected:
    uint8_t* ram = Memory::ram_array;

    void SetUp() override {
        Memory::reset();
        Region::reset();
        Maria::reset();
        Maria::write_mode = 0;
        std::memset(Maria::line_ram, 0, Maria::LINE_RAM_SIZE);
        ram[BACKGRND] = BG;
        for (int c = 1; c < 32; ++c)
            if (c & 3) ram[BACKGRND + c] = uint8_t(0x80 | c);
        ram[DPPH] = DLL >> 8;
        ram[DPPL] = DLL & 0xFF;
        ram[CTRL] = 0x40;
    }

    void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) ram[address++] = b;
    }

    // The given zones, then enough empty 16-line zones for the rest of the frame.
    void dll(const std::vector<Zone>& zones) {
        uint16_t a = DLL;
        for (const Zone& z : zones) {
            poke(a, {z.flags, uint8_t(z.list >> 8), uint8_t(z.list)});
            a += 3;
        }
        for (int i = 0; i < 16; ++i, a += 3)
            poke(a, {0x0F, EMPTY_DL >> 8, EMPTY_DL & 0xFF});
    }

    uint32_t line(uint16_t n) {
        Maria::scanline = n;
        return Maria::render_scanline();
    }

    uint8_t* row(uint32_t r) { return Maria::frame_buffer + r * Maria::FRAME_WIDTH; }

    // Line-buffer positions that differ from 0, with their values.
    std::map<int, uint8_t> drawn() const {
        std::map<int, uint8_t> m;
        for (int i = 0; i < 160; ++i)
            if (Maria::line_ram[i]) m[i] = uint8_t(Maria::line_ram[i] / Maria::LINE_VALUE_SCALE);
        return m;
    }
};

// CTRL's DMA bits as each line's DMA starts: 10 turns DMA on, 11 off, 00 and 01
// leave it as it was. A line without DMA costs nothing, does not count the zone
// and shows the background; DMA back on goes on with the walk where it was.
TEST_F(MariaTest, CtrlDmaBitsTurnDmaOnAndOff) {
    dll({{0x80 | 0x02, 0x1900}, {0x80, 0x1900}});  // DLIs on both entries
    poke(0x1900, {0x00, 0x1F, 0xA0, 0, 0, 0});
    ram[0xA000] = 0xFF;
    ram[0xA100] = 0xFF;
    ram[0xA200] = 0xFF;
    ram[CTRL] = 0x00;  // DMA starts off after reset, and 00 leaves it so
    EXPECT_EQ(line(16), 0u);
    ram[CTRL] = 0x20;
    EXPECT_EQ(line(17), 0u);
    EXPECT_FALSE(Maria::nmi_pending);
    ram[CTRL] = 0x40;
    EXPECT_GT(line(18), 0u);  // on, though this frame's walk never started
    Maria::nmi_pending = false;
    // Start the frame's walk properly: zone 0 (offset 2) covers lines 16-19.
    EXPECT_EQ(line(16), 16u + 8 + 3);
    EXPECT_TRUE(Maria::nmi_pending);  // the first entry's DLI
    Maria::nmi_pending = false;
    EXPECT_EQ(line(17), 27u);
    EXPECT_EQ(Maria::zone_offset, 1);
    for (uint8_t ctrl : {0x00, 0x20}) {  // still on
        ram[CTRL] = ctrl;
        EXPECT_EQ(line(18), 27u) << int(ctrl);
        EXPECT_EQ(drawn().size(), 4u);
        Maria::zone_offset = 1;
    }
    ram[CTRL] = 0x60;  // off: no cost, no count, no DLI, a background line
    for (uint16_t n = 18; n < 40; ++n) EXPECT_EQ(line(n), 0u) << "line " << n;
    EXPECT_EQ(Maria::zone_offset, 1);
    EXPECT_TRUE(drawn().empty());
    EXPECT_FALSE(Maria::nmi_pending);
    std::memset(row(23), 0xAA, Maria::FRAME_WIDTH);
    ram[CTRL] = 0x00;  // still off
    EXPECT_EQ(line(40), 0u);
    for (uint32_t x = 0; x < Maria::FRAME_WIDTH; ++x) ASSERT_EQ(row(23)[x], BG) << "column " << x;
    ram[CTRL] = 0x40;  // on again: zone 0's last two lines, then zone 1's entry and DLI
    EXPECT_EQ(line(41), 27u);
    EXPECT_EQ(line(42), 27u + 6 + 17);
    EXPECT_TRUE(Maria::nmi_pending);
    EXPECT_EQ(Maria::dll_pointer, DLL + 3);
}

// With only end headers each display line costs its base clocks (and the DLL
// fetch at a zone's end), and exactly the visible rows 10-232 (lines 26-248),
// shown one line after they were built, are written.
TEST_F(MariaTest, FrameOfEmptyListsCostsBaseClocksAndWritesVisibleRows) {
    dll({});
    for (uint16_t n = 0; n <= 262; ++n) {
        // 16-line zones, the first with the extra line 16: they end on 32, 48, ... 256.
        const bool zone_end = n >= 32 && n <= 256 && n % 16 == 0;
        const uint32_t expected = n < 16 || n > 257 ? 0 : zone_end ? 16 + 6 : 16;
        EXPECT_EQ(line(n), expected) << "line " << n;
    }
    for (uint32_t r = 0; r < Maria::FRAME_HEIGHT; ++r) {
        uint8_t expected = (r >= 10 && r <= 232) ? BG : 0;
        for (uint32_t x = 0; x < Maria::FRAME_WIDTH; ++x)
            ASSERT_EQ(row(r)[x], expected) << "row " << r << " column " << x;
    }
}

TEST_F(MariaTest, LastDisplayLineBuildsNothing) {
    dll({});
    poke(EMPTY_DL, {0x00, 0x1F, 0xA0, 0, 0, 0});  // every zone now draws one byte
    ram[0xA000] = 0xFF;
    for (uint16_t n = 16; n < 258; ++n) line(n);
    const uint8_t mark = 0x11 * Maria::LINE_VALUE_SCALE;
    std::memset(Maria::line_ram, mark, Maria::LINE_RAM_SIZE);
    EXPECT_EQ(line(258), 0u);
    for (uint32_t i = 0; i < Maria::LINE_RAM_SIZE; ++i) ASSERT_EQ(Maria::line_ram[i], mark);
}

struct CostCase {
    const char* name;
    uint8_t ctrl;
    std::vector<uint8_t> list;
    uint32_t clocks;  // on line 16
    size_t pixels;    // line-buffer positions drawn (all graphics bytes are 0xFF)
};

TEST_F(MariaTest, HeaderWidthsAndClocks) {
    const CostCase cases[] = {
        // 16 + 8 + 3
        {"normal, 1 byte", 0x40, {0x00, 0x1F, 0xA0, 0, 0, 0}, 27, 4},
        // 16 + 8 + 31 x 3
        {"normal, 31 bytes", 0x40, {0x00, 0x01, 0xA0, 0, 0, 0}, 117, 124},
        // 16 + 10 + 32 x 3
        {"extended, width 0 is 32 bytes", 0x40, {0x00, 0x40, 0xA0, 0x00, 0, 0, 0}, 122, 128},
        // 16 + 10 + 3
        {"extended, 1 byte", 0x40, {0x00, 0x40, 0xA0, 0x1F, 0, 0, 0}, 29, 4},
        // 16 + (8 + 3) + (10 + 2 x 3)
        {"two headers", 0x40, {0x00, 0x1F, 0xA0, 0, 0x00, 0x40, 0xA0, 0x1E, 100, 0, 0}, 43, 12},
        // 0x80, 0x20 and 0xA0 all carry the end pattern in bits 6 and 4-0
        {"end pattern 0x80", 0x40, {0x00, 0x80, 0xA0, 0, 0x00, 0x1F, 0xA0, 0}, 16, 0},
        {"end pattern 0x20", 0x40, {0x00, 0x20, 0xA0, 0, 0x00, 0x1F, 0xA0, 0}, 16, 0},
        {"end pattern 0xA0", 0x40, {0x00, 0xA0, 0xA0, 0, 0x00, 0x1F, 0xA0, 0}, 16, 0},
        // 16 + 10 + 4 x 6, one byte per character
        {"indirect, 4 narrow characters", 0x40, {0x00, 0x60, 0x1A, 0x1C, 0, 0, 0}, 50, 16},
        // 16 + 10 + 4 x 9, two bytes per character
        {"indirect, 4 wide characters", 0x50, {0x00, 0x60, 0x1A, 0x1C, 0, 0, 0}, 62, 32},
        // Holey bytes and characters cost nothing: 16 + 8, and 16 + 10 (H16 below, 0xF0 pages)
        {"holey bytes", 0x40, {0x00, 0x1E, 0xF0, 0, 0, 0}, 24, 0},
        {"holey characters", 0x40, {0x00, 0x60, 0x1A, 0x1C, 0, 0, 0}, 26, 0},
        // Twenty 4-byte objects take 16 + 20 x 20 = 416 clocks; the 21st header
        // starts below 426, its first byte at 424, and nothing after that.
        {"cut at 426", 0x40, {}, 427, 16 + 4},
    };
    for (const CostCase& c : cases) {
        SetUp();
        const bool holes = std::string(c.name).find("holey") == 0;
        std::memset(ram + 0xA000, 0xFF, 0x100);
        std::memset(ram + 0xF000, 0xFF, 0x200);
        poke(0x1A00, {0x00, 0x02, 0x04, 0x06});  // character codes
        ram[CHARBASE] = holes ? 0xF0 : 0xA0;
        ram[CTRL] = c.ctrl;
        std::vector<uint8_t> list = c.list;
        if (list.empty()) {
            for (int i = 0; i < 45; ++i) list.insert(list.end(), {0x00, 0x1C, 0xA0, uint8_t(i < 20 ? 0 : 100)});
            list.insert(list.end(), {0, 0});
        }
        for (size_t i = 0; i < list.size(); ++i) ram[0x1900 + i] = list[i];
        dll({{uint8_t(holes ? 0x40 : 0x00), 0x1900}});
        EXPECT_EQ(line(16), c.clocks) << c.name;
        EXPECT_EQ(drawn().size(), c.pixels) << c.name;
        // The next line ends the one-line zone (with its extra line 16): the next
        // entry's fetch costs 6 more.
        EXPECT_EQ(line(17), c.clocks + 6) << c.name;
    }
}

struct ClipCase {
    uint8_t hpos;
    uint8_t mode;  // 0 or 0x80
    uint8_t width;
    std::map<int, uint8_t> expected;
};

TEST_F(MariaTest, ObjectsClipAtTheRightEdgeAndWrapAt256) {
    // Byte 0x1B holds the 2-bit colours 0,1,2,3; palette 1 gives values 4|c.
    // In the two-pixel mode 0xB4 gives 0x6 and 0x3, palette 5 adds bit 4.
    const ClipCase cases[] = {
        {156, 0x00, 1, {{157, 0x05}, {158, 0x06}, {159, 0x07}}},
        {158, 0x00, 1, {{159, 0x05}}},
        {254, 0x00, 1, {{0, 0x06}, {1, 0x07}}},
        {200, 0x00, 1, {}},
        {252, 0x00, 2, {{1, 0x05}, {2, 0x06}, {3, 0x07}}},
        {159, 0x80, 1, {{159, 0x16}}},
        {255, 0x80, 1, {{0, 0x13}}},
    };
    for (const ClipCase& c : cases) {
        SetUp();
        poke(0xA000, {0x1B, 0x1B});
        ram[0xA100] = 0xB4;
        if (c.mode == 0)
            poke(0x1900, {0x00, uint8_t(0x20 | (32 - c.width)), 0xA0, c.hpos, 0, 0});
        else
            poke(0x1900, {0x00, 0xC0, 0xA1, uint8_t(0xA0 | (32 - c.width)), c.hpos, 0, 0});
        dll({{0x00, 0x1900}});
        line(16);
        EXPECT_EQ(drawn(), c.expected) << "hpos " << int(c.hpos) << " mode " << int(c.mode);
    }
}

struct OverlapCase {
    uint8_t ctrl;
    std::vector<uint8_t> top;  // the second, overlapping header and its end
    uint8_t expected[4];
};

TEST_F(MariaTest, TransparentPixelsShowEarlierObjectsUnlessKangaroo) {
    // The first object paints positions 0-3 with palette 1 colour 3 (0x07); the
    // second uses palette 2 (0x08).
    const OverlapCase cases[] = {
        {0x40, {0x01, 0x5F, 0xA0, 0}, {0x07, 0x07, 0x07, 0x07}},  // byte 0x00
        {0x44, {0x01, 0x5F, 0xA0, 0}, {0x00, 0x00, 0x00, 0x00}},
        {0x40, {0x02, 0x5F, 0xA0, 0}, {0x07, 0x07, 0x0B, 0x07}},  // byte 0x0C: only pixel 2
        {0x44, {0x02, 0x5F, 0xA0, 0}, {0x00, 0x00, 0x0B, 0x00}},
        // Two-pixel mode, byte 0x03: pixel 0 clear, pixel 1 = 0xC, which has its low
        // bits clear and so is transparent too; positions 2-3 untouched
        {0x40, {0x03, 0xC0, 0xA0, 0x5F, 0}, {0x07, 0x07, 0x07, 0x07}},
        {0x44, {0x03, 0xC0, 0xA0, 0x5F, 0}, {0x00, 0x00, 0x07, 0x07}},
        // Byte 0x13: pixel 1 = 0xD
        {0x40, {0x04, 0xC0, 0xA0, 0x5F, 0}, {0x07, 0x0D, 0x07, 0x07}},
        {0x44, {0x04, 0xC0, 0xA0, 0x5F, 0}, {0x00, 0x0D, 0x07, 0x07}},
    };
    for (const OverlapCase& c : cases) {
        SetUp();
        poke(0xA000, {0xFF, 0x00, 0x0C, 0x03, 0x13});
        ram[CTRL] = c.ctrl;
        poke(0x1900, {0x00, 0x3F, 0xA0, 0});
        for (size_t i = 0; i < c.top.size(); ++i) ram[0x1904 + i] = c.top[i];
        poke(uint16_t(0x1904 + c.top.size()), {0, 0});
        dll({{0x00, 0x1900}});
        line(16);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Maria::line_ram[i] / Maria::LINE_VALUE_SCALE, c.expected[i]) << "ctrl " << int(c.ctrl) << " top " << int(c.top[0])
                                                          << " position " << i;
    }
}

struct PixelCase {
    uint8_t byte;
    uint8_t palette;
    uint8_t left, right;
};

TEST_F(MariaTest, TwoPixelWriteModeFormsFourBitColours) {
    // Pixel 0 takes bits 7-6 as its bits 1-0 and bits 3-2 as bits 3-2; pixel 1
    // bits 5-4 and 1-0. Only the palette's top bit (0x10 of palette x 4) is kept.
    // A pixel whose bits 1-0 are clear is transparent, whatever its bits 3-2.
    const PixelCase cases[] = {
        {0xB4, 5, 0x16, 0x13},  // 10 11 01 00: 01|10 = 6, 00|11 = 3
        {0xB4, 2, 0x06, 0x03},
        {0x0F, 4, 0x00, 0x00},  // 00 00 11 11: 0xC twice, both transparent
        {0x5F, 4, 0x1D, 0x1D},  // 01 01 11 11
        {0xC0, 7, 0x13, 0x00},  // pixel 1 is transparent
        {0x30, 0, 0x00, 0x03},
    };
    for (const PixelCase& c : cases) {
        SetUp();
        ram[0xA000] = c.byte;
        poke(0x1900, {0x00, 0xC0, 0xA0, uint8_t((c.palette << 5) | 0x1F), 10, 0, 0});
        dll({{0x00, 0x1900}});
        line(16);
        std::map<int, uint8_t> expected;
        if (c.left) expected[10] = c.left;
        if (c.right) expected[11] = c.right;
        EXPECT_EQ(drawn(), expected) << "byte " << int(c.byte) << " palette " << int(c.palette);
    }
}

TEST_F(MariaTest, WriteModeIsKeptAcrossHeadersAndLines) {
    ram[0xA000] = 0xFF;
    // Zone 0: extended header in the two-pixel mode, then a normal header.
    poke(0x1900, {0x00, 0xC0, 0xA0, 0x1F, 0, 0x00, 0x1F, 0xA0, 20, 0, 0});
    // Zone 1: a normal header alone, then an extended header back in mode 0.
    poke(0x1A00, {0x00, 0x1F, 0xA0, 40, 0x00, 0x40, 0xA0, 0x1F, 60, 0, 0});
    // Zone 2: a normal header alone again.
    poke(0x1B00, {0x00, 0x1F, 0xA0, 80, 0, 0});
    dll({{0x00, 0x1900}, {0x00, 0x1A00}, {0x00, 0x1B00}});

    // 0xFF in the two-pixel mode is 0xF twice; in mode 0 it is colour 3 four times.
    line(16);
    EXPECT_EQ(drawn(), (std::map<int, uint8_t>{{0, 0x0F}, {1, 0x0F}, {20, 0x0F}, {21, 0x0F}}));
    line(17);  // zone 0 again, its extra line, now all in the two-pixel mode
    EXPECT_EQ(drawn(), (std::map<int, uint8_t>{{0, 0x0F}, {1, 0x0F}, {20, 0x0F}, {21, 0x0F}}));
    line(18);
    EXPECT_EQ(drawn(), (std::map<int, uint8_t>{{40, 0x0F}, {41, 0x0F}, {60, 3}, {61, 3}, {62, 3}, {63, 3}}));
    line(19);
    EXPECT_EQ(drawn(), (std::map<int, uint8_t>{{80, 3}, {81, 3}, {82, 3}, {83, 3}}));
    EXPECT_EQ(Maria::write_mode, 0);

    // Reset leaves the write mode alone.
    Maria::write_mode = 0x80;
    Maria::reset();
    EXPECT_EQ(Maria::write_mode, 0x80);
    EXPECT_EQ(Maria::scanline, 0);
}

struct HoleCase {
    uint8_t flags;
    uint16_t address;
    uint8_t width;
    size_t pixels;  // positions drawn
};

TEST_F(MariaTest, HoleyDmaMakesBytesTransparent) {
    const HoleCase cases[] = {
        {0x40, 0x9000, 1, 0},  // 4K holes: A15 and A12
        {0x00, 0x9000, 1, 4},
        {0x40, 0x1000, 1, 4},  // below 0x8000 nothing is holey
        {0x20, 0x8800, 1, 0},  // 2K holes: A15 and A11
        {0x20, 0x9000, 1, 4},
        {0x40, 0x8800, 1, 4},
        {0x60, 0xF800, 1, 0},
        {0x20, 0x0800, 1, 4},
        {0x40, 0x8FFF, 2, 4},  // the second byte, at 0x9000, falls in the hole
    };
    for (const HoleCase& c : cases) {
        SetUp();
        ram[c.address] = 0xFF;
        ram[uint16_t(c.address + 1)] = 0xFF;
        poke(0x1900, {uint8_t(c.address), uint8_t(32 - c.width), uint8_t(c.address >> 8), 0, 0, 0});
        dll({{c.flags, 0x1900}});
        line(16);
        EXPECT_EQ(drawn().size(), c.pixels) << "flags " << int(c.flags) << " address " << c.address;
    }
}

TEST_F(MariaTest, HoleWithKangarooClearsEarlierPixels) {
    ram[0xA000] = 0xFF;
    ram[0x9000] = 0xFF;
    poke(0x1900, {0x00, 0x1F, 0xA0, 0, 0x00, 0x1F, 0x90, 0, 0, 0});
    dll({{0x40, 0x1900}});
    ram[CTRL] = 0x44;
    line(16);
    EXPECT_TRUE(drawn().empty());
    ram[CTRL] = 0x40;
    line(16);
    EXPECT_EQ(drawn().size(), 4u);
}

TEST_F(MariaTest, ZoneOffsetsCountDownTheGraphicsPage) {
    // Page 0xA0 + k holds byte k, which lands in positions 2 and 3 as k >> 2, k & 3.
    for (int k = 0; k < 16; ++k) ram[0xA000 + k * 0x100] = uint8_t(k);
    ram[0xB000] = 0xFF;
    poke(0x1900, {0x00, 0x1F, 0xA0, 0, 0, 0});
    poke(0x1A00, {0x00, 0x1F, 0xB0, 0, 0, 0});
    dll({{0x0F, 0x1900}, {0x00, 0x1A00}, {0x00, EMPTY_DL}});

    // Line 16 loads the zone and does not count it down, so offset 15 is built
    // on lines 16 and 17 and the zone covers lines 16-32.
    for (int n = 16; n <= 32; ++n) {
        EXPECT_EQ(line(uint16_t(n)), n == 32 ? 27u + 6 : 27u) << "line " << n;
        int k = (Maria::line_ram[2] * 4 + Maria::line_ram[3]) / int(Maria::LINE_VALUE_SCALE);
        EXPECT_EQ(k, n == 16 ? 15 : 32 - n) << "line " << n;
    }
    EXPECT_EQ(Maria::dll_pointer, DLL + 3);
    EXPECT_EQ(line(33), 27u + 6);  // the one-line zone
    EXPECT_EQ(drawn().size(), 4u);
    EXPECT_EQ(line(34), 16u + 6);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(MariaTest, IndirectCharactersOfBothWidths) {
    // Codes 0x00, 0x02, 0x10 at 0x1A00; CHARBASE 0xC0 and a zone offset of 1, so
    // the first built line reads page 0xC1 and the second page 0xC0. The code list
    // itself is not moved by the offset. Started on and off a word boundary.
    for (const uint8_t start : {8, 9, 10, 11}) {
        SCOPED_TRACE(int(start));
        Maria::reset();
        poke(0x1A00, {0x00, 0x02, 0x10});
        poke(0xC000, {0xC0, 0x03, 0x30, 0x0C});
        ram[0xC010] = 0xFF;
        ram[0xC011] = 0x55;
        poke(0xC100, {0x55, 0xAA, 0xAA, 0x55});
        ram[0xC110] = 0xFF;
        ram[0xC111] = 0xFF;
        ram[CHARBASE] = 0xC0;
        ram[CTRL] = 0x40;
        // Extended, indirect, palette 3 (0x0C), three characters at `start`.
        poke(0x1900, {0x00, 0x60, 0x1A, 0x7D, start, 0, 0});
        dll({{0x01, 0x1900}});

        // Expands bytes into the positions from `start` on, four 2-bit colours each.
        auto pixels = [start](std::initializer_list<uint8_t> bytes) {
            std::map<int, uint8_t> m;
            int pos = start;
            for (uint8_t b : bytes)
                for (int s = 6; s >= 0; s -= 2, ++pos)
                    if ((b >> s) & 3) m[pos] = uint8_t(0x0C | ((b >> s) & 3));
            return m;
        };

        // Lines 16 and 17 build offset 1, line 18 offset 0 and fetches the next entry.
        EXPECT_EQ(line(16), 16u + 10 + 3 * 6);
        EXPECT_EQ(drawn(), pixels({0x55, 0xAA, 0xFF}));
        EXPECT_EQ(line(17), 16u + 10 + 3 * 6);
        EXPECT_EQ(line(18), 16u + 10 + 3 * 6 + 6);
        EXPECT_EQ(drawn(), pixels({0xC0, 0x30, 0xFF}));

        ram[CTRL] = 0x50;
        EXPECT_EQ(line(16), 16u + 10 + 3 * 9);
        EXPECT_EQ(drawn(), pixels({0x55, 0xAA, 0xAA, 0x55, 0xFF, 0xFF}));
        EXPECT_EQ(line(17), 16u + 10 + 3 * 9);
        EXPECT_EQ(line(18), 16u + 10 + 3 * 9 + 6);
        EXPECT_EQ(drawn(), pixels({0xC0, 0x03, 0x30, 0x0C, 0xFF, 0x55}));
    }
}

// MARIA raises the interrupt as it loads an entry with the DLI bit (on the last
// line of the zone before; for the first entry, on line 16); the frame driver
// hands it to the CPU.
TEST_F(MariaTest, DliIsRaisedWhereItsEntryIsLoaded) {
    struct {
        std::vector<Zone> zones;
        uint16_t raised_on;
        uint32_t clocks;  // of that line
    } cases[] = {
        {{{0x80, EMPTY_DL}}, 16, 16},                        // no fetch charged for the first entry
        {{{0x03, EMPTY_DL}, {0x80, EMPTY_DL}}, 20, 16 + 6 + 17},  // zone 0 covers lines 16-20
        {{{0x00, EMPTY_DL}, {0x8F, EMPTY_DL}}, 17, 16 + 6 + 17},
    };
    for (const auto& c : cases) {
        SetUp();
        dll(c.zones);
        for (uint16_t n = 16; n <= 40; ++n) {
            const uint32_t clocks = line(n);
            EXPECT_EQ(Maria::nmi_pending, n == c.raised_on) << "line " << n;
            if (n == c.raised_on) {
                EXPECT_EQ(clocks, c.clocks);
            }
            Maria::nmi_pending = false;
        }
    }
}

struct ReadCase {
    uint8_t mode;
    int position;
    uint8_t value;
    uint8_t left, right;
};

TEST_F(MariaTest, ReadModesMapLineBufferBytesToPixels) {
    // colour_of(c) is 0x80 | c, or BACKGRND 0x40 when c & 3 is 0.
    const ReadCase cases[] = {
        {0, 0, 0x00, BG, BG},
        {0, 1, 0x07, 0x87, 0x87},
        {0, 2, 0x04, BG, BG},
        {0, 159, 0x1F, 0x9F, 0x9F},
        // 320B/D: bit 4 shared; the left pixel takes bits 1 and 3 as its colour's
        // bits 1 and 0, the right pixel bits 0 and 2
        {2, 0, 0x1F, 0x93, 0x93},
        {2, 1, 0x02, 0x82, BG},
        {2, 2, 0x01, BG, 0x82},
        {2, 3, 0x08, 0x81, BG},
        {2, 4, 0x14, BG, 0x91},
        {2, 5, 0x04, BG, 0x81},
        {2, 159, 0x1A, 0x93, BG},
        // 320A/C: bits 4-2 shared, each pixel either BACKGRND or colour 2
        {3, 0, 0x02, 0x82, BG},
        {3, 1, 0x01, BG, 0x82},
        {3, 2, 0x1F, 0x9E, 0x9E},
        {3, 3, 0x1C, BG, BG},
        {3, 4, 0x0D, BG, 0x8E},
        {3, 159, 0x03, 0x82, 0x82},
    };
    dll({});
    line(16);
    for (uint8_t mode : {0, 2, 3}) {
        std::memset(Maria::line_ram, 0, Maria::LINE_RAM_SIZE);
        for (const ReadCase& c : cases)
            if (c.mode == mode) Maria::line_ram[c.position] = uint8_t(c.value * Maria::LINE_VALUE_SCALE);
        ram[CTRL] = uint8_t(0x40 | mode);
        line(31);  // shows the buffer built on line 30 in row 14, then builds the next line
        for (const ReadCase& c : cases) {
            if (c.mode != mode) continue;
            EXPECT_EQ(row(14)[2 * c.position], c.left) << "mode " << int(mode) << " position " << c.position;
            EXPECT_EQ(row(14)[2 * c.position + 1], c.right) << "mode " << int(mode) << " position " << c.position;
        }
        EXPECT_EQ(row(14)[2 * 100], BG);
    }

    // Read mode 1 runs the DMA but leaves the rows as they were.
    std::memset(row(14), 0x55, Maria::FRAME_WIDTH);
    Maria::line_ram[0] = 0x07 * Maria::LINE_VALUE_SCALE;
    ram[CTRL] = 0x41;
    EXPECT_EQ(line(31), 16u);
    for (uint32_t x = 0; x < Maria::FRAME_WIDTH; ++x) ASSERT_EQ(row(14)[x], 0x55) << "column " << x;
}

TEST_F(MariaTest, ListWithoutEndHeaderIsBounded) {
    // Every byte 0x01: the DLL at 0x0101 has a zone of offset 1 whose list at 0x0101
    // is an endless run of 31-byte normal headers (8 + 93 clocks each). The line
    // has 426 clocks: after four headers 16 + 4 x 101 = 420, the fifth header
    // starts and takes 8, and none of its bytes is fetched.
    std::memset(ram, 0x01, Memory::MEMORY_SIZE);
    ram[CTRL] = 0x40;
    EXPECT_EQ(line(16), 428u);
    EXPECT_EQ(line(17), 428u);
    EXPECT_EQ(line(18), 428u + 6);
}

// Whole-machine runs of our own 6502 programs.

// Loads a 32K headerless program, resets, hands it its CTRL value in 0x40 and
// runs a few frames.
void run_program(const std::string& name, uint8_t ctrl, int frames = 3) {
    std::vector<uint8_t> rom = read_rom(name);
    ASSERT_EQ(rom.size(), 0x8000u) << name;
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    Cartridge::flags = 0;
    Zenthorix::reset();
    Memory::ram_array[0x40] = ctrl;
    ConsoleInput input{};
    for (int i = 0; i < frames; ++i) Zenthorix::execute_frame(input);
}

// Every program sets BACKGRND 0x40 and colour c to 0x80 | c. Its zones: two
// empty ones of 16 lines (built on lines 16-47), the zones under test, then
// empty ones. A line built on scanline n shows in row n - 15.
uint8_t pixel(uint32_t r, uint32_t x) { return Maria::frame_buffer[r * Maria::FRAME_WIDTH + x]; }

// Row r as line-buffer colours in read mode 0: both pixels of a position agree.
std::map<int, uint8_t> row_positions(uint32_t r) {
    std::map<int, uint8_t> m;
    for (int i = 0; i < 160; ++i) {
        EXPECT_EQ(pixel(r, 2 * i), pixel(r, 2 * i + 1)) << "row " << r << " position " << i;
        if (pixel(r, 2 * i) != BG) m[i] = pixel(r, 2 * i);
    }
    return m;
}

std::map<int, uint8_t> coloured(std::map<int, uint8_t> values) {
    for (auto& [pos, v] : values) v = colour_of(v);
    return values;
}

TEST(MariaProgram, DirectObjectsInBothWriteModes) {
    // The list of maria_direct.s, built on line 48 (row 33), as line-buffer values.
    const std::map<int, uint8_t> plain = {
        {0, 0x1A},   {1, 0x1B},                                  // palette 6 at 254, wrapped
        {10, 0x07},  {11, 0x07}, {12, 0x07}, {13, 0x0B},         // 0xFF, then 0x30 of palette 2 on top
        {15, 0x05},  {16, 0x06}, {17, 0x07},                     // 0x1B: colours 0,1,2,3
        {40, 0x16},  {41, 0x13},                                 // 0xB4 in the two-pixel mode, palette 5
        {50, 0x0D},                                              // 0x4C, still two-pixel, palette 2
        {60, 0x0F},  {61, 0x0E}, {62, 0x0D},                     // 0xE4 back in mode 0, palette 3
        {159, 0x11},                                             // 0x1B at 158, palette 4
    };
    run_program("maria_direct.bin", 0x40);
    EXPECT_EQ(row_positions(33), coloured(plain));
    EXPECT_TRUE(row_positions(32).empty());
    EXPECT_TRUE(row_positions(34).empty());

    // Kangaroo: the transparent pixels of 0x30 clear positions 12 and 15.
    std::map<int, uint8_t> kangaroo = plain;
    kangaroo.erase(12);
    kangaroo.erase(15);
    run_program("maria_direct.bin", 0x44);
    EXPECT_EQ(row_positions(33), coloured(kangaroo));
}

TEST(MariaProgram, DirectObjectsInTheOtherReadModes) {
    struct {
        uint8_t ctrl;
        int position;
        uint8_t left, right;
    } cases[] = {
        {0x43, 10, 0x86, 0x86},  // 0x07: colour 2 of palette 1 twice
        {0x43, 15, BG, 0x86},    // 0x05
        {0x43, 40, 0x96, BG},    // 0x16
        {0x42, 50, 0x81, 0x83},  // 0x0D: left bits 1, 3 = 0, 1; right bits 0, 2 = 1, 1
        {0x42, 40, 0x92, 0x91},  // 0x16
        {0x42, 1, 0x93, 0x92},   // 0x1B
    };
    for (const auto& c : cases) {
        run_program("maria_direct.bin", c.ctrl);
        EXPECT_EQ(pixel(33, 2 * c.position), c.left) << "ctrl " << int(c.ctrl) << " position " << c.position;
        EXPECT_EQ(pixel(33, 2 * c.position + 1), c.right) << "ctrl " << int(c.ctrl) << " position " << c.position;
    }
    // Read mode 1 never writes a row: the picture stays as reset left it.
    run_program("maria_direct.bin", 0x41);
    for (uint32_t x = 0; x < Maria::FRAME_WIDTH; ++x) ASSERT_EQ(pixel(33, x), 0) << "column " << x;
}

TEST(MariaProgram, HoleyZones) {
    // Two-line zones drawing one byte at position 20. Pages 0x90 and 0x88, which the
    // holes can hide, hold 0x55 (colour 1); 0x8F holds 0xFF and 0x87 0xAA.
    run_program("maria_holey.bin", 0x40);
    const struct {
        uint32_t row;
        uint8_t colour;  // of positions 20-23, BG meaning a hole
    } rows[] = {
        {33, BG}, {34, 0x83},    // H16: 0x9000 hidden, 0x8F00 drawn
        {35, BG}, {36, 0x82},    // H8: 0x8800 hidden, 0x8700 drawn
        {37, 0x81}, {38, 0x83},  // no holes
        {39, 0x81}, {40, 0x82},  // H16 does not hide 0x8800
    };
    for (const auto& r : rows) {
        std::map<int, uint8_t> expected;
        if (r.colour != BG)
            for (int i = 20; i < 24; ++i) expected[i] = r.colour;
        EXPECT_EQ(row_positions(r.row), expected) << "row " << r.row;
    }
}

TEST(MariaProgram, IndirectCharacters) {
    // Palette 3 characters from CHARBASE 0xC0 in a two-line zone; the first line
    // reads page 0xC1, the second 0xC0 (bytes as in maria_chars.s).
    auto expand = [](std::initializer_list<uint8_t> bytes) {
        std::map<int, uint8_t> m;
        int pos = 8;
        for (uint8_t b : bytes)
            for (int s = 6; s >= 0; s -= 2, ++pos)
                if ((b >> s) & 3) m[pos] = colour_of(uint8_t(0x0C | ((b >> s) & 3)));
        return m;
    };
    run_program("maria_chars.bin", 0x40);
    EXPECT_EQ(row_positions(33), expand({0x55, 0xAA, 0xFF}));
    EXPECT_EQ(row_positions(34), expand({0xC0, 0x30, 0xFF}));
    run_program("maria_chars.bin", 0x50);
    EXPECT_EQ(row_positions(33), expand({0x55, 0xAA, 0xAA, 0x55, 0xFF, 0xFF}));
    EXPECT_EQ(row_positions(34), expand({0xC0, 0x03, 0x30, 0x0C, 0xFF, 0x55}));
}

TEST(MariaProgram, DliChangesTheBackgroundFromItsZoneOn) {
    // DLIs on the first entry (line 16) and on the third, whose zone starts on
    // line 48: its DLI runs on line 47 after that line was shown, so row 32 is
    // the first one in the new colour. Handlers alternate 0x40 and 0x1C.
    const int frames = 3;
    run_program("maria_dli.bin", 0x40, frames);
    EXPECT_EQ(Memory::ram_array[0x41], 2 * frames);  // DLIs taken
    for (uint32_t r = 10; r <= 232; ++r) {
        uint8_t expected = r < 32 ? 0x40 : 0x1C;
        for (uint32_t x = 0; x < Maria::FRAME_WIDTH; ++x)
            ASSERT_EQ(pixel(r, x), expected) << "row " << r << " column " << x;
    }
}

// maria_ctrl writes CTRL after the DMA of lines 60 (00), 80 (11), 100 (01),
// 120 (10), 140 (11), 150 (00), 160 (10) and 200 (01), so each takes effect on
// the next line. The reference emulator's picture of it (tools/mame/run.sh at
// frame 20, as tools/mame/figures.sh runs it) is this one up to a renaming of colours, in all 224 of its rows.
TEST(MariaProgram, CtrlDmaBitsSwitchTheWalkOffAndOn) {
    run_program("maria_ctrl.bin", 0, 4);
    const uint8_t colours[8] = {0x36, 0x86, 0xC6, 0x1A, 0x0F, 0x56, 0x96, 0xE8};
    auto on = [](uint32_t line) { return line <= 80 || (line >= 121 && line <= 140) || line >= 161; };
    uint32_t built = 0;  // DMA lines so far: the walk waits while DMA is off
    for (uint32_t line = 16; line <= 248; ++line) {
        uint8_t expected = 0;  // BACKGRND
        if (on(line)) {
            // Zone 0 has the extra line 16, so 9 lines; the others 8.
            const uint32_t zone = built < 9 ? 0 : 1 + (built - 9) / 8;
            expected = colours[zone % 8];
            ++built;
        }
        if (line < 26) continue;
        const uint32_t r = line - 16;
        for (uint32_t x = 0; x < 128; ++x) ASSERT_EQ(pixel(r, x), expected) << "line " << line << " column " << x;
        ASSERT_EQ(pixel(r, 128), 0) << "line " << line;
    }
}

// maria_320 draws every graphics byte in every palette in both write modes, alone
// and over a layer, in read mode 2 (320B and 320D) here. The reference emulator's
// picture of it (tools/mame/figures.sh: run.sh at frame 10, the mode byte at
// 0x7FF9 of maria_320.bin set to ~2, and ~0 and ~3 for the other read modes) equals ours
// up to a renaming of colours in every row.
TEST(MariaProgram, ReadMode2ShowsEveryPixelPairInEveryPalette) {
    std::vector<uint8_t> rom = read_rom("maria_320.bin");
    ASSERT_EQ(rom.size(), 0x8000u);
    rom[0x7FF9] = uint8_t(~2);
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    Cartridge::flags = 0;
    Zenthorix::reset();
    for (int i = 0; i < 3; ++i) Zenthorix::execute_frame(ConsoleInput{});
    const uint8_t* ram = Memory::ram_array;
    auto reg = [&](uint32_t c) { return (c & 3) ? ram[0x20 + c] : ram[0x20]; };
    auto bit = [](uint32_t b, int n) { return (b >> n) & 1; };
    // The layer is colour 3 of palette 0 in write mode 0: both its pixels show colour 2.
    const uint8_t layer_colour = reg(2);
    for (int line = 27; line <= 218; ++line) {
        const uint8_t* row = Maria::frame_buffer + (line - 16) * Maria::FRAME_WIDTH;
        const bool two_pixel = line < 91;
        const int i = two_pixel ? (line - 27) % 32 : (line - 91) % 64;
        const bool layered = two_pixel ? line >= 59 : line >= 155;
        const int palette = two_pixel ? i / 4 : i / 8;
        for (int x = 0; x < 256; ++x) {
            const int position = x / 2, side = x % 2;  // side 0 is the left pixel
            uint32_t b, pair;  // the graphics byte and which of its position pairs
            if (two_pixel) {
                b = 64 * (i % 4) + position / 2;
                pair = position % 2;
            } else {
                b = 32 * (i % 8) + position / 4;
                pair = position % 4;
            }
            uint8_t expected;
            if (two_pixel) {
                // 320B: four pixels per byte, pixel k from bits 7 - k (colour bit 1) and
                // 3 - k (bit 0); a pair is drawn when one of its bits 7 - 2j, 6 - 2j is set.
                const int k = 2 * int(pair) + side;
                const bool drawn = bit(b, 7 - 2 * pair) || bit(b, 6 - 2 * pair);
                expected = drawn ? reg((palette & 4) << 2 | bit(b, 7 - k) << 1 | bit(b, 3 - k))
                                 : layered ? layer_colour : reg(0);
            } else {
                // 320D: eight pixels per byte, one bit each as colour bit 1; the left pixel
                // takes palette bit 1 as colour bit 0, the right one palette bit 0. A pair is
                // drawn when one of its two bits is set.
                const int k = 2 * int(pair) + side;
                const bool drawn = bit(b, 7 - 2 * pair) || bit(b, 6 - 2 * pair);
                const uint32_t low = side == 0 ? bit(palette, 1) : bit(palette, 0);
                expected = drawn ? reg((palette & 4) << 2 | bit(b, 7 - k) << 1 | low)
                                 : layered ? layer_colour : reg(0);
            }
            ASSERT_EQ(row[x], expected) << "line " << line << " column " << x << " byte " << b << " palette "
                                        << palette;
        }
        ASSERT_EQ(row[256], reg(0)) << "line " << line;
    }
}

// maria_moments: a DLI on every zone writes the next CTRL and BACKGRND of a table.
// The reference emulator's picture of it (tools/mame/figures.sh: run.sh at frame
// 10) is ours
// of frame 11 up to a renaming of colours in every row: the background, the read
// mode and the colour kill are read when a line is shown, kangaroo mode and the
// character width when it is built.
TEST(MariaProgram, RegistersAreReadWhenALineIsBuiltOrShown) {
    const uint8_t ctrl_table[14] = {0x40, 0x43, 0x40, 0x44, 0x40, 0x50, 0x40, 0xC0, 0x40, 0x42, 0x40, 0x54, 0xC3, 0x40};
    const uint8_t bg_table[14] = {0x00, 0x24, 0x00, 0x72, 0x00, 0xB4, 0x00, 0x0A, 0x00, 0xE6, 0x00, 0x3C, 0x84, 0x00};
    run_program("maria_moments.bin", 0, 3);
    const uint8_t* ram = Memory::ram_array;
    // DLI j runs on line 16 (the first entry) or on the last line of zone j - 1:
    // zones of 8 lines after the first of 9 (lines 16-24).
    auto dli_line = [](int j) { return j == 0 ? 16 : 24 + 8 * (j - 1); };
    auto last_dli = [&](int line, bool before) {  // on a line up to `line`, or before it
        int j = 0;
        while (before ? dli_line(j + 1) < line : dli_line(j + 1) <= line) ++j;
        return j % 14;
    };
    for (int line = 26; line <= 248; ++line) {
        const int shown = last_dli(line, false), built = last_dli(line, true);
        const uint8_t show_ctrl = ctrl_table[shown], build_ctrl = ctrl_table[built];
        const uint8_t kill = (show_ctrl & 0x80) ? 0x0F : 0xFF;
        const uint8_t bg = bg_table[shown] & kill;
        auto reg = [&](uint8_t c) { return uint8_t(((c & 3) ? ram[0x20 + c] : bg_table[shown]) & kill); };
        SCOPED_TRACE("line " + std::to_string(line));
        // Position 0: palette 1 colour 3 (line-buffer value 7), as the read mode shows it.
        const uint8_t left[4] = {reg(7), 0, reg(2), reg(6)};
        EXPECT_EQ(pixel(line - 16, 0), left[show_ctrl & 3]);
        if ((show_ctrl & 3) != 0) continue;
        // Position 16: a transparent pixel of 0x1B over 0xFF, cleared in kangaroo mode.
        EXPECT_EQ(pixel(line - 16, 32), (build_ctrl & 0x04) ? bg : reg(7));
        // Position 80: the third two-byte character (0xFF, palette 3), or past the
        // four one-byte ones.
        EXPECT_EQ(pixel(line - 16, 160), (build_ctrl & 0x10) ? reg(0x0F) : bg);
    }
}

// A front end's screen, which MARIA writes each changed row into in host colours:
// after every frame (and the repaint the front end does before showing it) it must
// show FrameBuffer through the palette in the rows and columns it was given and
// nowhere else, whether it takes whole-word stores or not. FrameBuffer itself is
// made only on demand meanwhile, and must come out as MARIA would have written it.
TEST(MariaProgram, HostTargetShowsTheFrameBufferThroughThePalette) {
    uint16_t palette[256], other[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = uint16_t(0x1000 + i * 97);
        other[i] = uint16_t(0xF000 - i * 13);
    }
    const struct {
        const char* rom;
        uint8_t ctrl;
    } programs[] = {{"maria_direct.bin", 0x40}, {"maria_direct.bin", 0x43}, {"maria_direct.bin", 0x42},
                    {"maria_direct.bin", 0x44}, {"maria_chars.bin", 0x50}, {"maria_holey.bin", 0x40},
                    {"maria_dli.bin", 0x40},    {"maria_direct.bin", 0x41}};
    constexpr uint32_t FIRST = 12, ROWS = 200, LEFT = 6, WIDTH = 300, GUARD = 0xDEAD;
    for (const bool aligned : {true, false}) {
        SCOPED_TRACE(aligned ? "aligned" : "unaligned");
        const uint32_t pitch = aligned ? 332 : 331;
        std::vector<uint16_t> screen(pitch * (ROWS + 2) + 2, GUARD);
        Maria::HostTarget target{screen.data() + pitch + (aligned ? 0 : 1), pitch, FIRST, ROWS, LEFT, WIDTH};
        auto check = [&](const uint16_t* colours, const std::string& what) {
            Maria::repaint_host(0, 0);
            std::vector<uint16_t> want(screen.size(), GUARD);
            for (uint32_t r = 0; r < ROWS; ++r)
                for (uint32_t x = 0; x < WIDTH; ++x)
                    want[size_t(target.pixels - screen.data()) + r * pitch + x] =
                        colours[Maria::frame_buffer[(FIRST + r) * Maria::FRAME_WIDTH + LEFT + x]];
            for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(screen[i], want[i]) << what << " at " << i;
        };
        Maria::set_host_palette(palette);
        Maria::set_host_target(&target);
        for (const auto& p : programs) {
            const std::string what = std::string(p.rom) + " ctrl " + std::to_string(p.ctrl);
            Maria::keep_frame_buffer(true);
            run_program(p.rom, p.ctrl);
            const std::vector<uint8_t> kept(Maria::frame_buffer, Maria::frame_buffer + sizeof Maria::frame_buffer);
            check(palette, what);
            // The same frames again without FrameBuffer, which is then made from the rows' sources.
            Maria::keep_frame_buffer(false);
            run_program(p.rom, p.ctrl);
            Maria::frame_buffer[0] ^= 1;  // never made by MARIA: left as it is
            Maria::update_frame_buffer();
            Maria::frame_buffer[0] ^= 1;
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), Maria::frame_buffer)) << what;
            check(palette, what + " without FrameBuffer");
            // Colours changed by the program itself reach the screen without a repaint.
            Memory::ram_array[0x20] ^= 0x55;
            Zenthorix::execute_frame(ConsoleInput{});
            Maria::update_frame_buffer();
            check(palette, what + " after BACKGRND changed");
        }
        Maria::set_host_palette(other);  // a new palette recolours what is there
        check(other, "after the palette changed");
        Maria::set_host_target(nullptr);
        Memory::ram_array[0x20] ^= 0x0F;
        std::vector<uint16_t> before = screen;
        Zenthorix::execute_frame(ConsoleInput{});
        EXPECT_EQ(screen, before) << "written with the target off";
    }
    Maria::keep_frame_buffer(true);
}

// Rows whose sources did not change are not written again, so writing the
// FrameBuffer from outside needs telling MARIA.
TEST(MariaProgram, RowsAreRewrittenAfterTheFrameBufferWasChangedOutside) {
    run_program("maria_direct.bin", 0x40);
    std::vector<uint8_t> picture(Maria::frame_buffer, Maria::frame_buffer + sizeof Maria::frame_buffer);
    std::memset(Maria::frame_buffer + 33 * Maria::FRAME_WIDTH, 0x99, Maria::FRAME_WIDTH);
    Maria::frame_buffer_changed();
    Zenthorix::execute_frame(ConsoleInput{});
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), Maria::frame_buffer));
}

}  // namespace
