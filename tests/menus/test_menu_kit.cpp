#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/services.h"
#include "menus/menu_kit.h"

namespace {

// Readings with their own time stamps; past the end, Y at a far later time.
std::vector<HostButtons> readings;
size_t next_reading = 0;
size_t readings_taken() { return next_reading; }

bool timed_buttons(HostButtons& out) {
    out = next_reading < readings.size() ? readings[next_reading] : HostButtons{BUTTON_Y, 0xF0000000u};
    ++next_reading;
    return out.buttons != 0;
}

class MenuKit : public ::testing::Test {
protected:
    void SetUp() override {
        button_source = timed_buttons;
        next_reading = 0;
    }
    void TearDown() override { button_source = read_host_buttons; }
};

}  // namespace

// A held button acts again only once more than 150 ms have passed since it last acted;
// a changed state acts at once.
TEST_F(MenuKit, HeldButtonRepeatsAfter150ms) {
    readings = {{BUTTON_A, 1000000}, {BUTTON_A, 1100000}, {BUTTON_A, 1150000}, {BUTTON_A, 1150001},
                {BUTTON_B, 1160000}};
    MenuStep step = MENU_START;
    EXPECT_EQ(menu_next(step, MenuWait::PRESSED).time_us, 1000000u);
    EXPECT_EQ(readings_taken(), 1u);
    EXPECT_EQ(menu_next(step, MenuWait::PRESSED).time_us, 1150001u);  // 150 ms exactly is not enough
    EXPECT_EQ(readings_taken(), 4u);
    const HostButtons changed = menu_next(step, MenuWait::PRESSED);
    EXPECT_EQ(changed.buttons, uint32_t(BUTTON_B));
    EXPECT_EQ(readings_taken(), 5u);
}

// After an action that forgets (a sub-screen ran), the same held state acts at once;
// one that keeps waits out the repeat; one that leaves ends the menu.
TEST_F(MenuKit, ResultsKeepForgetOrLeave) {
    readings = {{BUTTON_A, 1000000}, {BUTTON_A, 1010000}, {BUTTON_A, 1020000}};
    MenuStep step = MENU_START;
    menu_next(step, MenuWait::PRESSED);
    EXPECT_FALSE(menu_done(step, MENU_KEEP));
    EXPECT_TRUE(step.remembered);
    EXPECT_FALSE(menu_done(step, MENU_FORGET));
    EXPECT_EQ(menu_next(step, MenuWait::PRESSED).time_us, 1010000u);
    EXPECT_TRUE(menu_done(step, MENU_LEAVE));
}

// PRESSED passes over readings without a button; ANY acts on a release, so a press of
// the same button right after it acts at once.
TEST_F(MenuKit, PressedWaitsForAButtonAnyTakesReleases) {
    readings = {{BUTTON_A, 1000000}, {0, 1010000}, {BUTTON_A, 1020000}};
    MenuStep pressed = MENU_START;
    menu_next(pressed, MenuWait::PRESSED);
    EXPECT_EQ(menu_next(pressed, MenuWait::PRESSED).time_us, 0xF0000000u);  // Y, after the script
    EXPECT_EQ(readings_taken(), 4u);

    next_reading = 0;
    MenuStep any = MENU_START;
    menu_next(any, MenuWait::ANY);
    EXPECT_EQ(menu_next(any, MenuWait::ANY).buttons, 0u);
    EXPECT_EQ(menu_next(any, MenuWait::ANY).time_us, 1020000u);
}

TEST(MenuKitCursor, WrapsAtBothEnds) {
    const struct {
        int cursor, rows, direction, expected;
    } cases[] = {{0, 15, -1, 14}, {14, 15, +1, 0}, {3, 15, -1, 2}, {3, 15, +1, 4}, {0, 1, +1, 0}, {0, 1, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(cursor_step(c.cursor, c.rows, c.direction), c.expected)
            << c.cursor << " of " << c.rows << " by " << c.direction;
}

// Paths under the home folder are refused, never cut, when they do not fit.
TEST(HomePaths, GameFileAndTheBufferLimit) {
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "/h");
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "Racer");
    char out[64];
    ASSERT_TRUE(game_file(out, sizeof out, "set", "set"));
    EXPECT_STREQ(out, "/h/set/Racer.set");
    ASSERT_TRUE(home_path(out, sizeof out, "save/sav_%s_%d%s", app_state.game_name, 3, ".png"));
    EXPECT_STREQ(out, "/h/save/sav_Racer_3.png");

    const std::string fits = "/h/set/Racer.set";  // 16 characters and the NUL
    EXPECT_TRUE(game_file(out, fits.size() + 1, "set", "set"));
    EXPECT_FALSE(game_file(out, fits.size(), "set", "set"));
    EXPECT_FALSE(home_path(out, 3, "x"));  // "/h/" alone takes all three bytes
    const std::string long_home(PATH_LENGTH - 1, 'd');
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", long_home.c_str());
    char path[PATH_LENGTH];
    EXPECT_FALSE(game_file(path, sizeof path, "txt", "txt"));
}
