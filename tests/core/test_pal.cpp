// The PAL console beside the NTSC one: frame length, the vertical blank, sound,
// colours, how a game's standard is chosen, and states that keep it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Database.h"
#include "core/Hash.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Palette.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_rom;
using test_files::write_all;

void run_frames(int n) {
    ConsoleInput input{};
    for (int i = 0; i < n; ++i) Zenthorix::execute_frame(input);
}

// A headerless 32K program in the standard `tv` asks for.
void boot(const std::string& name, uint8_t tv) {
    std::vector<uint8_t> rom = read_rom(name);
    ASSERT_EQ(rom.size(), 0x8000u) << name;
    Bios::enabled = false;
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = 0;
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), uint32_t(rom.size())));
    Cartridge::flags = 0;
    Region::setting = tv;
    Zenthorix::reset();
}

class Pal : public ::testing::Test {
protected:
    void TearDown() override {
        Region::setting = Region::TV_AUTO;
        Region::reset();
    }
};

uint16_t word_at(uint16_t address) { return uint16_t(Memory::ram_array[address] | Memory::ram_array[address + 1] << 8); }

struct Standard {
    uint8_t setting;
    int lines, first_dma, blank_from;  // from the console's line rules
};
const Standard STANDARDS[] = {{Region::TV_NTSC, 263, 16, 258}, {Region::TV_PAL, 313, 16, 308}};

}  // namespace

// line_count counts WSYNC'd lines from the end of one vertical blank to the start
// of the next, then to its end, and draws the total. The reference emulator's PAL
// machine (tools/mame/pal_figures.sh: run.sh on line_count.a78 with
// ZEN_RANGES=0040-004C,1800-1802, frame 10, a7800p) counts 292, 21 and 313, shows
// the digits 3 1 3, and draws its 320x260 picture with every pixel where zenrun's is.
TEST_F(Pal, TheLineCountingProgramSeesTheFrameLength) {
    for (const Standard& s : STANDARDS) {
        SCOPED_TRACE(s.lines);
        boot("line_count.bin", s.setting);
        run_frames(6);
        EXPECT_EQ(word_at(0x40), s.blank_from - s.first_dma);         // lines with DMA
        EXPECT_EQ(word_at(0x42), s.lines - (s.blank_from - s.first_dma));  // blank lines
        EXPECT_EQ(word_at(0x44), s.lines);
        EXPECT_GE(Memory::ram_array[0x46], 2);
        EXPECT_EQ(Maria::scanline, s.lines);

        // The digits: zone 8 of 8-line zones after the first zone's extra line is
        // lines 81-88; each digit is 3 pixels of colour 1 and a gap, 4 x 2 columns.
        const uint8_t digits[3] = {uint8_t(s.lines / 100), uint8_t(s.lines / 10 % 10), uint8_t(s.lines % 10)};
        for (int d = 0; d < 3; ++d) EXPECT_EQ(Memory::ram_array[0x1800 + d], digits[d]);
        const uint32_t top_row = 81 - s.first_dma;
        auto pixel = [&](uint32_t row, uint32_t column) { return Maria::frame_buffer[row * Maria::FRAME_WIDTH + column]; };
        // Every digit's top and bottom rows have their middle pixel lit (columns 42-43, 50-51, 58-59).
        for (int d = 0; d < 3; ++d) {
            EXPECT_EQ(pixel(top_row, 42 + 8 * d), 0x0F) << "digit " << d;
            EXPECT_EQ(pixel(top_row + 4, 42 + 8 * d), 0x0F) << "digit " << d;
            EXPECT_EQ(pixel(top_row, 46 + 8 * d), 0x32) << "gap after digit " << d;
        }
        // "3" has its left column dark on row 1, "1"'s row 1 lights columns 0-1 only.
        EXPECT_EQ(pixel(top_row + 1, 40), 0x32);
        EXPECT_EQ(pixel(top_row - 1, 40), 0x32);
    }
}

// frame_mstat samples MSTAT after a WSYNC on each line, from the line after the
// vertical blank starts. The reference emulator's PAL machine (pal_figures.sh:
// ZEN_RANGES=1800-1949, frame 10) changes at samples 20 (line 16) and 312 (line 308).
TEST_F(Pal, MstatShowsTheVerticalBlankOnEachLine) {
    for (const Standard& s : STANDARDS) {
        SCOPED_TRACE(s.lines);
        boot("frame_mstat.bin", s.setting);
        EXPECT_EQ(Memory::ram_array[0x28], 0x80);
        run_frames(4);
        for (int i = 0; i < 330; ++i) {
            const int line = (s.blank_from + 1 + i) % s.lines;
            const uint8_t expected = (line >= s.blank_from || line < s.first_dma) ? 0x80 : 0x00;
            ASSERT_EQ(Memory::ram_array[0x1800 + i], expected) << "sample " << i << ", line " << line;
        }
    }
}

// Two samples per 114 CPU cycles of the console's clock, whatever the frame.
TEST_F(Pal, ASecondOfSoundAtThePalRate) {
    boot("line_count.bin", Region::TV_PAL);
    const uint64_t frame_clocks = 313 * 454;
    const double frames_per_second = double(Region::PAL_CLOCK_HZ) / double(frame_clocks);
    EXPECT_NEAR(frames_per_second, 49.92, 0.005);
    const int frames = int(frames_per_second + 1);  // a little over a second
    uint64_t samples = 0;
    ConsoleInput input{};
    for (int i = 0; i < frames; ++i) {
        Zenthorix::execute_frame(input);
        const uint32_t n = Region::tia_samples_per_frame;
        ASSERT_TRUE(n == frame_clocks / 228 || n == frame_clocks / 228 + 1) << n;
        ASSERT_LE(n, Region::MAX_SAMPLES_PER_FRAME);
        ASSERT_EQ(Region::pokey_samples_per_frame, n);
        samples += n;
    }
    EXPECT_EQ(samples, frames * frame_clocks / 228);  // the fraction carried, nothing lost
    const double seconds = frames / frames_per_second;
    EXPECT_NEAR(samples / seconds, double(Region::PAL_CLOCK_HZ) / 228, 5.0);
    EXPECT_EQ(Region::sample_rate, (Region::PAL_CLOCK_HZ + 114) / 228);
}

TEST_F(Pal, NumbersAndPalette) {
    Region::reset(Region::PAL);
    EXPECT_EQ(Region::standard, Region::PAL);
    EXPECT_EQ(Region::scanlines, 313);
    EXPECT_EQ(Region::visible_area.bottom - Region::visible_area.top + 1, 260u);
    EXPECT_LE(Region::display_area.bottom - Region::display_area.top, Maria::FRAME_HEIGHT);
    // Hue 0 as on NTSC; hue 1 is NTSC's 14; 2-14 are NTSC's 1-13; 15 is 14 again.
    // The reference emulator's two machines agree (pal_figures.sh: the background
    // of colours 02, 12, 22, 32, 42, D2, E2 and F2 on a7800 and a7800p).
    const struct {
        int pal_hue, ntsc_hue;
    } rows[] = {{0, 0}, {1, 14}, {2, 1}, {3, 2}, {8, 7}, {14, 13}, {15, 14}};
    for (const auto& r : rows) {
        for (int lum = 0; lum < 16; ++lum) {
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(Palette::table[(r.pal_hue * 16 + lum) * 3 + c], Palette::NTSC_PALETTE[(r.ntsc_hue * 16 + lum) * 3 + c])
                    << "hue " << r.pal_hue << " luminance " << lum;
            }
        }
    }
    // The background line_count uses: NTSC C61300, PAL B42500.
    EXPECT_EQ(Palette::table[0x32 * 3], 0xB4);
    const uint32_t before = Palette::generation;
    Region::reset();
    EXPECT_EQ(Palette::table[0x32 * 3], 0xC6);
    EXPECT_NE(Palette::generation, before);  // a screen sees that the colours changed
}

namespace {

class Choice : public Pal {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_pal_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        saved_database = Database::filename;
        Database::filename = dir + "/zenthorix.dat";
        Bios::enabled = false;
    }
    void TearDown() override {
        Database::filename = saved_database;
        std::system(("rm -rf '" + dir + "'").c_str());
        Pal::TearDown();
    }
    std::string dir, saved_database;
};

}  // namespace

// The database record, else header byte 57 bit 0, else NTSC; the setting overrides.
TEST_F(Choice, DatabaseThenHeaderThenNtscAndTheSettingOverrides) {
    std::vector<uint8_t> a78 = read_rom("line_count.a78");
    ASSERT_EQ(a78.size(), 128u + 0x8000u);
    ASSERT_EQ(a78[57], 1);
    const std::string digest = Hash::md5_hex(a78.data() + 128, 0x8000);
    const std::string bin_digest = Hash::md5_hex(read_rom("line_count.bin").data(), 0x8000);
    ASSERT_EQ(digest, bin_digest);
    enum Image { HEADER, BARE };
    const struct {
        Image image;
        int header_byte;  // byte 57 of the header
        int record;       // the database's region, -1 for no record
        uint8_t setting;
        Region::Standard expected;
    } cases[] = {
        {BARE, 0, -1, Region::TV_AUTO, Region::NTSC},       // nothing says: NTSC
        {BARE, 0, 1, Region::TV_AUTO, Region::PAL},         // the database says PAL
        {HEADER, 0x01, -1, Region::TV_AUTO, Region::PAL},   // bit 0
        {HEADER, 0x05, -1, Region::TV_AUTO, Region::PAL},   // bit 0 among the multi-region bits
        {HEADER, 0x04, -1, Region::TV_AUTO, Region::NTSC},  // bit 2 alone is no PAL
        {HEADER, 0x01, 0, Region::TV_AUTO, Region::NTSC},   // the record over the header
        {HEADER, 0x00, 1, Region::TV_AUTO, Region::PAL},
        {HEADER, 0x01, -1, Region::TV_NTSC, Region::NTSC},  // the setting over all
        {BARE, 0, 0, Region::TV_PAL, Region::PAL},
        {HEADER, 0x01, 1, Region::TV_NTSC, Region::NTSC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "image " << c.image << " byte 57 " << c.header_byte << " record "
                                        << c.record << " setting " << int(c.setting));
        std::remove(Database::filename.c_str());
        if (c.record >= 0) {
            const std::string text = "[" + digest + "]\ntitle=Lines\ntype=0\npokey=0\ncontroller1=1\ncontroller2=1\nregion=" +
                                     std::to_string(c.record) + "\nflags=0\n";
            write_all(Database::filename, std::vector<uint8_t>(text.begin(), text.end()));
        }
        std::vector<uint8_t> image = c.image == HEADER ? a78 : read_rom("line_count.bin");
        if (c.image == HEADER) image[57] = uint8_t(c.header_byte);
        Region::setting = c.setting;
        ASSERT_EQ(bridge_load_cartridge_buffer(image.data(), uint32_t(image.size())), 0);
        EXPECT_EQ(Region::standard, c.expected);
        EXPECT_EQ(Region::scanlines, c.expected == Region::PAL ? 313 : 263);
        run_frames(4);
        EXPECT_EQ(word_at(0x44), Region::scanlines);  // the program agrees
    }
}

// A state keeps the standard the game ran in; one saved before states kept it
// loads as it always did.
TEST_F(Choice, StatesKeepTheStandard) {
    std::vector<uint8_t> bin = read_rom("line_count.bin");
    Region::setting = Region::TV_PAL;
    ASSERT_EQ(bridge_load_cartridge_buffer(bin.data(), uint32_t(bin.size())), 0);
    run_frames(5);
    const std::string path = dir + "/pal.sav";
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    const std::vector<uint8_t> saved = test_files::read_all(path);

    // Loaded into the same game running NTSC: PAL again, with its colours and frame.
    Region::setting = Region::TV_AUTO;
    Zenthorix::reset();
    ASSERT_EQ(Region::standard, Region::NTSC);
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_EQ(Region::standard, Region::PAL);
    EXPECT_EQ(Palette::table[0x32 * 3], 0xB4);
    run_frames(4);
    EXPECT_EQ(word_at(0x44), 313);

    // The same state in the layout before: version 2, without the region byte and the
    // rows of the controller ports and the SaveKey (89 bytes) after it.
    std::vector<uint8_t> older(saved.begin(), saved.end() - 1 - 89);
    older[16] = 2;
    older[17] = 0;
    write_all(path, older);
    Zenthorix::reset();
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_EQ(Region::standard, Region::NTSC);  // as the reset chose
    // A state cut short of its region byte is refused in the current version.
    older[16] = uint8_t(Zenthorix::STATE_VERSION);
    write_all(path, older);
    EXPECT_FALSE(Zenthorix::load_state(path));
}
