/*
 * Checks how help text is read into numbered lines, how button presses move the first shown line,
 * and how a page is drawn. The fixture makes a new temporary folder for each test; a test writes a
 * help file there, loads it and then looks at the globals help_line_count and help_top. Those
 * globals outlive a test, so none may rely on what another left in them. Only the drawing test
 * needs the test screen, which it opens and closes itself.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/graphics.h"
#include "host/buttons.h"
#include "menus/help_viewer.h"
#include "support/screen.h"

namespace fs = std::filesystem;

namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array,
        // and dir may be read from it only after the call.
        char pattern[] = "/tmp/zen_help_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write_help(const std::string& text) {
        const fs::path path = dir / "help.txt";
        // The stream is a temporary: it is flushed and closed when this statement ends, so the
        // text is on disk before the caller loads it. Binary mode keeps "\r\n" as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    void load_numbered(int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
        load_help_file(write_help(text).c_str());
        ASSERT_EQ(help_line_count, count);
    }

    fs::path dir;
};

}  // namespace

TEST_F(HelpTest, LinesKeepEmptyOnesAndCutLineEnds) {
    const std::string long_line(600, 'x');
    load_help_file(write_help("first\r\n\nthird\n" + long_line + "\nlast").c_str());
    ASSERT_EQ(help_line_count, 5);
    EXPECT_STREQ(help_line(0), "first");
    EXPECT_STREQ(help_line(1), "");
    EXPECT_STREQ(help_line(2), "third");
    // 600 characters come back as the first 511, and the other 89 are dropped, not carried into a
    // further line: index 4 is already "last".
    EXPECT_EQ(std::string(help_line(3)), long_line.substr(0, 511));
    EXPECT_STREQ(help_line(4), "last");
    EXPECT_EQ(help_line(5), nullptr);
    EXPECT_EQ(help_top, 0);
}

TEST_F(HelpTest, AtMost4096LinesAreKept) {
    load_numbered(MAX_HELP_LINES);
    std::string text;
    for (int i = 0; i < MAX_HELP_LINES + 10; ++i) text += "\n";
    load_help_file(write_help(text).c_str());
    EXPECT_EQ(help_line_count, MAX_HELP_LINES);
}

TEST_F(HelpTest, MissingFileShowsOneLine) {
    load_help_file((dir / "none.txt").c_str());
    ASSERT_EQ(help_line_count, 1);
    EXPECT_STREQ(help_line(0), "no help file found !");
}

TEST_F(HelpTest, ReadOnceFromTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    // load_help_lines() takes no path, so the working folder decides what it reads. The checks
    // below are EXPECTs, so a failed one still reaches the line that restores the folder before
    // TearDown deletes this one.
    fs::current_path(dir);
    write_help("one\ntwo\n");
    // A count of -1 makes the next load_help_lines() read the file, whatever earlier tests loaded.
    help_line_count = -1;
    load_help_lines();
    EXPECT_EQ(help_line_count, 2);
    help_top = 1;
    write_help("changed\n");
    load_help_lines();  // already read: neither the text nor the page changes
    EXPECT_EQ(help_line_count, 2);
    EXPECT_STREQ(help_line(0), "one");
    EXPECT_EQ(help_top, 1);
    fs::current_path(previous);
}

TEST_F(HelpTest, PagingThroughThirtyLines) {
    load_numbered(30);
    struct Step {
        uint32_t buttons;
        int top;
    };
    const Step steps[] = {
        {BUTTON_UP, 0},                   // not above the first line
        {BUTTON_RIGHT, 24},               // last page: lines 24 to 29
        {BUTTON_RIGHT, 24},
        {BUTTON_LEFT, 0},
        {BUTTON_DOWN, 1},
        {BUTTON_RIGHT | BUTTON_DOWN, 2},  // RIGHT counts only alone, DOWN whenever set
        {BUTTON_LEFT, 0},
        {BUTTON_Y, 0}, {BUTTON_B, 0}, {BUTTON_A, 0}, {BUTTON_START, 0},
    };
    // The steps run in sequence, and each starts from the top line the one before it left.
    for (const Step& s : steps) {
        EXPECT_FALSE(help_viewer_act(s.buttons)) << s.buttons;
        EXPECT_EQ(help_top, s.top) << s.buttons;
    }
    help_top = 29;
    EXPECT_FALSE(help_viewer_act(BUTTON_DOWN));
    EXPECT_EQ(help_top, 29) << "DOWN on the last line";
    help_top = 30 - 24;
    EXPECT_FALSE(help_viewer_act(BUTTON_LEFT));
    EXPECT_EQ(help_top, 0);
    EXPECT_TRUE(help_viewer_act(BUTTON_SELECT));
    EXPECT_TRUE(help_viewer_act(BUTTON_SELECT | BUTTON_DOWN));
}

TEST_F(HelpTest, PageShowsTextRowsAndBlankRowsPastTheEnd) {
    test_screen::open();
    select_font_6x10();
    // A white ground shows which pixels the page drawing touched: any that are still white
    // afterwards were left alone.
    SDL_FillRect(screen_surface, nullptr, map_rgb(255, 255, 255));
    load_help_file(write_help("Help\n\nEnd\n").c_str());
    draw_help_page();
    const uint16_t cyan = map_rgb(0, 255, 255);
    // Count text pixels on each 10-pixel row within the 53 columns.
    auto cyan_pixels = [&](int row) {
        int count = 0;
        // pitch counts bytes and a pixel takes two, so y * pitch / 2 + x is the pixel's index.
        for (int y = row * 10; y < row * 10 + 10; ++y)
            for (int x = 0; x < 53 * 6; ++x)
                if (static_cast<uint16_t*>(screen_surface->pixels)[y * screen_surface->pitch / 2 + x] == cyan) ++count;
        return count;
    };
    EXPECT_GT(cyan_pixels(0), 0);
    EXPECT_EQ(cyan_pixels(1), 0);
    EXPECT_GT(cyan_pixels(2), 0);
    for (int row = 3; row < HELP_PAGE_ROWS; ++row) EXPECT_EQ(cyan_pixels(row), 0) << row;
    // Every row is drawn over the whole 53 columns, blank ones included.
    const uint16_t white = map_rgb(255, 255, 255);
    // Row 1 is the empty line inside the text and row 23 lies past its end; x = 52 * 6 + 3 = 315
    // is in the last column.
    for (int row : {1, 23}) EXPECT_NE(static_cast<uint16_t*>(screen_surface->pixels)[(row * 10 + 5) * screen_surface->pitch / 2 + 52 * 6 + 3], white) << row;
    // x = 319 is just right of the 53 * 6 = 318 pixels of text, so it must keep the white fill.
    EXPECT_EQ(static_cast<uint16_t*>(screen_surface->pixels)[5 * screen_surface->pitch / 2 + 53 * 6 + 1], white);
    test_screen::close();
}
