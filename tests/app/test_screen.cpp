#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "core/Maria.h"
#include "core/Palette.h"
#include "core/Region.h"
#include "support/screen.h"

namespace {

class ScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_screen::open();
    }
    static void TearDownTestSuite() { test_screen::close(); }
    void SetUp() override {
        std::memset(&app_state, 0, sizeof app_state);
        app_state.speed_limiter = 0;
        Region::reset();
        build_screen_palette();
    }
    static uint16_t pixel(int x, int y) {
        return static_cast<uint16_t*>(screen_surface->pixels)[y * screen_surface->pitch / 2 + x];
    }
    // Every visible FrameBuffer byte set to one colour value.
    static void paint(uint8_t colour) {
        std::memset(Maria::frame_buffer + 10 * Maria::FRAME_WIDTH, colour, 223 * Maria::FRAME_WIDTH);
        Maria::frame_buffer_changed();
    }
};

}  // namespace

TEST_F(ScreenTest, VisibleAreaLandsOnRowsEightTo230) {
    SDL_FillRect(screen_surface, nullptr, 0x1234);
    for (int r = 0; r < 242; ++r)
        for (int x = 0; x < 320; ++x) Maria::frame_buffer[r * 320 + x] = uint8_t(r + x);
    Maria::frame_buffer_changed();
    present_frame();
    // Screen row 8 + i shows FrameBuffer row 10 + i (scanline 26 + i).
    for (int i : {0, 1, 100, 222})
        for (int x : {0, 1, 2, 3, 159, 318, 319})
            ASSERT_EQ(pixel(x, 8 + i), screen_palette[uint8_t(10 + i + x)]) << i << "," << x;
    EXPECT_EQ(pixel(5, 7), 0x1234);
    EXPECT_EQ(pixel(5, 231), 0x1234);
    EXPECT_EQ(pixel(5, 0), 0x1234);
}

// PAL's 260 visible lines (34-293) lose 10 at each end: screen row i shows
// FrameBuffer row 28 + i (line 44 + i), in the PAL colours the screen picks up itself.
TEST_F(ScreenTest, PalPictureIsCroppedToTheMiddle240LinesInItsOwnColours) {
    Region::reset(Region::PAL);
    SDL_FillRect(screen_surface, nullptr, 0x1234);
    for (uint32_t r = 0; r < Maria::FRAME_HEIGHT; ++r)
        for (int x = 0; x < 320; ++x) Maria::frame_buffer[r * 320 + x] = uint8_t(r * 3 + x);
    Maria::frame_buffer_changed();
    present_frame();
    const uint8_t* pal = Palette::pal_palette();
    EXPECT_EQ(screen_palette[0x32], uint16_t(SDL_MapRGB(screen_surface->format, pal[0x96], pal[0x97], pal[0x98])));
    EXPECT_NE(screen_palette[0x32], uint16_t(SDL_MapRGB(screen_surface->format, 0xC6, 0x13, 0x00)));  // NTSC's
    for (int i : {0, 1, 120, 239})
        for (int x : {0, 3, 318, 319})
            ASSERT_EQ(pixel(x, i), screen_palette[uint8_t((28 + i) * 3 + x)]) << i << "," << x;
    Region::reset();
    present_frame();
    EXPECT_EQ(pixel(0, 8), screen_palette[uint8_t(10 * 3)]);  // NTSC again: row 10 on screen row 8
    EXPECT_EQ(screen_palette[0x32], uint16_t(SDL_MapRGB(screen_surface->format, 0xC6, 0x13, 0x00)));
}

TEST_F(ScreenTest, FrameSkipPresentsOneFrameInThree) {
    app_state.skip_max_frame = 2;
    std::string shown;
    for (int frame = 1; frame <= 7; ++frame) {
        paint(uint8_t(frame));
        present_frame();
        shown += pixel(0, 8) == screen_palette[frame] ? 'P' : '-';
        // Mark the screen so a skipped frame is visible as unchanged.
        SDL_FillRect(screen_surface, nullptr, 0);
    }
    EXPECT_EQ(shown, "P--P--P");
}

// A screenshot never replaces an earlier one, from this run or another: it takes the
// first number without a file.
TEST_F(ScreenTest, ScreenshotsTakeTheFirstFreeNumber) {
    char pattern[] = "/tmp/screen_homeXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string home = pattern;
    mkdir((home + "/scr").c_str(), 0755);
    std::strcpy(app_state.home_dir, home.c_str());
    const std::string kept = home + "/scr/screenshot_0.png";
    std::FILE* earlier = std::fopen(kept.c_str(), "w");  // yesterday's
    ASSERT_NE(earlier, nullptr);
    std::fputs("earlier", earlier);
    std::fclose(earlier);
    app_state.screenshot_index = 0;  // a fresh start
    request_screenshot();
    for (int i = 0; i < 9; ++i) present_frame();
    struct stat st;
    EXPECT_NE(stat((home + "/scr/screenshot_1.png").c_str(), &st), 0);  // not yet
    present_frame();  // the tenth presented frame writes it
    EXPECT_EQ(stat((home + "/scr/screenshot_1.png").c_str(), &st), 0);
    EXPECT_EQ(app_state.screenshot_index, 2);
    for (int i = 0; i < 11; ++i) take_screenshot();  // past ten, nothing wraps
    EXPECT_EQ(stat((home + "/scr/screenshot_12.png").c_str(), &st), 0);
    EXPECT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 7);  // still the earlier file
    // A gap is filled first.
    std::remove((home + "/scr/screenshot_4.png").c_str());
    EXPECT_EQ(next_screenshot_number(), 4);
    take_screenshot();
    EXPECT_EQ(next_screenshot_number(), 13);
    std::filesystem::remove_all(home);
}

TEST_F(ScreenTest, OnlyChangedRowsAreConvertedAgain) {
    paint(0x1A);
    clear_screen();
    present_frame();
    // Something draws over the picture; an unchanged frame leaves it alone...
    SDL_Rect box = {100, 50, 10, 10};
    SDL_FillRect(screen_surface, &box, 0x1234);
    present_frame();
    EXPECT_EQ(pixel(105, 55), 0x1234);
    // ...but changed rows are drawn again.
    Maria::frame_buffer[(10 + 100) * 320 + 5] = 0x40;
    Maria::frame_buffer_changed();
    present_frame();
    EXPECT_EQ(pixel(5, 8 + 100), screen_palette[0x40]);
    EXPECT_EQ(pixel(105, 55), screen_palette[0x1A]);
    // After clearing, every row is converted again.
    clear_screen();
    SDL_FillRect(screen_surface, &box, 0x1234);
    clear_screen();
    present_frame();
    EXPECT_EQ(pixel(105, 55), screen_palette[0x1A]);
}

TEST_F(ScreenTest, TheFpsLineLeavesNoTraceWhenTurnedOff) {
    paint(0x1A);
    app_state.view_fps = 1;
    clear_screen();
    present_frame();  // the line covers rows 0-9, two of them picture rows
    app_state.view_fps = 0;
    present_frame();
    for (int y = 8; y < 10; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(pixel(x, y), screen_palette[0x1A]) << x << "," << y;
}
