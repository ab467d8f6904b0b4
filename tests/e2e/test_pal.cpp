// A PAL cartridge in the real program: the console's PAL frame rate on the fps
// line, PAL colours, and the 260 visible lines cropped to the screen's 240.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "screen.h"

using namespace e2e;

namespace {

// line_count's background, colour 0x32: PAL hue 3 is NTSC hue 2, so 0x22's B42500
// where an NTSC console shows C61300.
bool pal_background(const uint8_t* p) { return near(p, {0xB4, 0x25, 0x00}); }
bool ntsc_background(const uint8_t* p) { return near(p, {0xC6, 0x13, 0x00}); }

// The fps line, "CCC FFF": the clock and the frames counted in the last second.
int shown_fps(const Picture& p) {
    const std::string text = read_text(p, 0, 0, 7, white);
    if (text.size() != 7 || text[3] != ' ') return -1;
    std::string fps = text.substr(4);
    fps.erase(0, fps.find_first_not_of(' '));
    if (fps.empty() || fps.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(fps.c_str());
}

// The middle of five readings of the fps line, a second apart once play has run
// for two; leaves the last grab in p.
int median_fps(Session& s, Picture& p) {
    pause_ms(2000);
    std::vector<int> readings;
    for (int i = 0; i < 5; ++i) {
        pause_ms(1000);
        readings.push_back(s.grab(p) ? shown_fps(p) : -1);
    }
    std::sort(readings.begin(), readings.end());
    return readings[2];
}

// Plays the line-counting cartridge as "default" with the fps line on; `tv` is the
// game's TV standard setting, empty for none.
void play_line_count(Session& s, const std::string& tv) {
    ASSERT_EQ(run("cp '" + std::string(TEST_BINARY_DIR) + "/roms/line_count.a78' '" + s.path("default.a78") + "'"), 0);
    std::ofstream(s.path("set/default.set")) << "atari_view_fps=1\n" << tv;
    ASSERT_TRUE(start_to_menu(s));
    s.keys("Down", 7);  // "Load Rom" to "Back to Atari"
    s.key("Alt_L");
}

}  // namespace

TEST(Pal, APalCartridgeRunsAtThePalRateInPalColours) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(play_line_count(s, ""));
    Picture p;
    // 7093788 / (313 x 454) = 49.92 frames a second: 49 or 50 in a counted second,
    // one more when the program's second runs long on a busy machine.
    const int fps = median_fps(s, p);
    EXPECT_GE(fps, 49);
    EXPECT_LE(fps, 51);

    // Lines 34-293 are visible; the screen shows 44-283 from its row 0. The
    // total, "313", is drawn from line 81: screen row 37, columns 40-63.
    EXPECT_EQ(count_in(p, 0, 20, 319, 239, pal_background) + count_in(p, 40, 37, 63, 41, white), 320 * 220);
    EXPECT_EQ(count_in(p, 0, 0, 319, 239, ntsc_background), 0);
    const int lit[3][2] = {{40, 37}, {50, 39}, {56, 41}};  // a pixel of each digit's 3, 1, 3
    for (const auto& at : lit) EXPECT_TRUE(white(p.at(at[0], at[1]))) << at[0] << "," << at[1];
    EXPECT_TRUE(pal_background(p.at(40, 38))) << "the 3's row 1 is dark on the left";
    EXPECT_TRUE(pal_background(p.at(40, 36))) << "the line above the digits";
}

// The game's own setting forces NTSC on the same cartridge.
TEST(Pal, TheTvStandardSettingRunsItAsNtsc) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(play_line_count(s, "atari_tv_standard=1\n"));
    Picture p;
    const int fps = median_fps(s, p);  // 59.96 frames a second
    EXPECT_GE(fps, 59);
    EXPECT_LE(fps, 61);
    // The NTSC picture, 223 lines from screen row 8: "263" from line 81 at row 63.
    EXPECT_GT(count_in(p, 0, 20, 319, 230, ntsc_background), 320 * 200);
    EXPECT_TRUE(white(p.at(40, 63)));
}
