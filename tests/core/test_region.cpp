/*
 * Pins the NTSC values that Region::reset sets up, then drives Palette::load_file through refused
 * and accepted files. Region, Palette and Logger keep static state, so both tests reset the region
 * first, and the palette test clears the log before reading its messages. Refusals come before the
 * one successful load, which lets the test see the filename still empty after them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "core/Palette.h"
#include "core/Region.h"

namespace {

// The process id in the name keeps test processes running side by side off each other's files. The
// caller removes the file.
std::string write_temp(const std::string& name, size_t bytes) {
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace

TEST(Region, NtscNumbersAndPalette) {
    Region::reset();
    EXPECT_EQ(Region::scanlines, 263);
    EXPECT_EQ(Region::clock_hz, 7159090u);
    EXPECT_EQ(Region::frequency, 60);
    // Both edges are inclusive, hence the + 1.
    EXPECT_EQ(Region::visible_area.bottom - Region::visible_area.top + 1, 223u);
    EXPECT_EQ(Region::display_area.bottom - Region::display_area.top + 1, 243u);
    EXPECT_EQ(Region::visible_area.top - Region::display_area.top, 10u);  // row 10 is line 26
    EXPECT_EQ(Region::tia_samples_per_frame, 524u);
    EXPECT_EQ(Region::pokey_samples_per_frame, 524u);
    const uint8_t* t = Palette::table;
    // An entry is three bytes, red first, so colour 0x40 starts at byte 192.
    EXPECT_EQ(t[0x0F * 3 + 0], 0xFF);
    EXPECT_EQ(t[0x0F * 3 + 1], 0xFF);
    EXPECT_EQ(t[0x0F * 3 + 2], 0xFF);
    EXPECT_EQ(t[0x40 * 3 + 0], 0x98);
    EXPECT_EQ(t[0x40 * 3 + 1], 0x0C);
    EXPECT_EQ(t[0x40 * 3 + 2], 0x0C);
    EXPECT_EQ(t[0xFF * 3 + 0], 0xFF);  // last entry FFEA98
    EXPECT_EQ(t[0xFF * 3 + 1], 0xEA);
    EXPECT_EQ(t[0xFF * 3 + 2], 0x98);
}

TEST(Palette, LoadFile) {
    Region::reset();
    Logger::clear();
    EXPECT_FALSE(Palette::load_file(""));
    EXPECT_EQ(Logger::last_error(), "Palette filename is invalid.");
    EXPECT_EQ(Logger::last_module(), "Palette");

    std::string missing = ::testing::TempDir() + "no-such-palette.pal";
    EXPECT_FALSE(Palette::load_file(missing));
    EXPECT_EQ(Logger::last_error(), "Failed to open the palette file " + missing + " for reading.");

    // One byte short of 256 entries of 3 bytes, 768.
    std::string short_file = write_temp("short.pal", 767);
    EXPECT_FALSE(Palette::load_file(short_file));
    EXPECT_EQ(Logger::last_error(), "Failed to read the palette data.");
    EXPECT_TRUE(Palette::filename.empty());

    std::string long_file = write_temp("long.pal", 1024);
    EXPECT_TRUE(Palette::load_file(long_file));
    EXPECT_EQ(Logger::last_info(), "Opening palette file " + long_file + ".");
    EXPECT_EQ(Palette::filename, long_file);
    EXPECT_EQ(Palette::table[1], 7);
    // 767 * 7 is 5369, stored as its low byte 249.
    EXPECT_EQ(Palette::table[767], uint8_t(767 * 7));
    Region::reset();
    std::remove(short_file.c_str());
    std::remove(long_file.c_str());
}
