/*
 * Checks the joystick menu at two levels: how one row's value is shown and stepped, and what whole
 * runs of the menu, fed with scripted button presses, do to app_state. The plain tests use a local
 * JoystickValues and need no setup. The fixture tests concern joystick_copy, which is filled from
 * app_state, edited, and written back only on some ways out of the menu. joystick_cursor keeps its
 * value between runs, so the tests set it before each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "input/key_maps.h"
#include "menus/joystick_menu.h"
#include "support/buttons.h"

namespace {

// Queues the presses, then runs the menu until it returns. The script must end with a press that
// leaves the menu; if the menu asks for more presses than were queued, the check below fails.
int run_with(std::vector<test_buttons::Step> buttons) {
    test_buttons::play(std::move(buttons));
    const int result = run_joystick_menu();
    EXPECT_FALSE(test_buttons::script().exhausted);
    return result;
}

class JoystickMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&app_state.input, 0, sizeof app_state.input);
        set_joystick_defaults();
    }
    void TearDown() override { test_buttons::stop(); }
};

}  // namespace

// The stored period counts from 0, so 0 to 19 appear as 1 to 20. Trailing spaces fill the text to
// seven characters and are part of the comparison.
TEST(JoystickMenu, PeriodIsShownPlusOne) {
    const struct {
        int period;
        const char* text;
    } cases[] = {{10, "11     "}, {0, "1      "}, {19, "20     "}};
    JoystickValues values{};
    char text[16];
    for (const auto& c : cases) {
        values.auto_fire_period = c.period;
        joystick_value_text(values, 2, text);
        EXPECT_STREQ(text, c.text) << c.period;
    }
}

TEST(JoystickMenu, OtherValuesAsShown) {
    JoystickValues values{};
    char text[16];
    // Indexed by row number; row 2, the period, has no on and off text, and the loop below skips
    // it.
    const char* off[] = {"player 1  ", "no  ", nullptr, "no  ", "1   "};
    const char* on[] = {"player 2  ", "yes ", nullptr, "yes ", "2   "};
    for (int row : {0, 1, 3, 4}) {
        values = JoystickValues{};
        joystick_value_text(values, row, text);
        EXPECT_STREQ(text, off[row]) << row;
        values = JoystickValues{1, 1, 0, 1, 1};
        joystick_value_text(values, row, text);
        EXPECT_STREQ(text, on[row]) << row;
    }
}

// For the period, direction 0 acts like -1: from 5 both give 4. At 0 and 19 the value stays put
// instead of wrapping.
TEST(JoystickMenu, PeriodStopsAtItsEndsAndTogglesIgnoreTheDirection) {
    const struct {
        int period, direction, expected;
    } cases[] = {{19, +1, 19}, {18, +1, 19}, {0, -1, 0}, {0, 0, 0}, {5, 0, 4}, {5, -1, 4}};
    for (const auto& c : cases) {
        JoystickValues values{};
        values.auto_fire_period = c.period;
        step_joystick_value(values, 2, c.direction);
        EXPECT_EQ(values.auto_fire_period, c.expected) << c.period << " " << c.direction;
    }
    for (int direction : {-1, 0, +1}) {
        JoystickValues values{};
        // Row 2 is left out, so the period must still be 0 after the other four rows have flipped
        // from 0 to 1.
        for (int row : {0, 1, 3, 4}) step_joystick_value(values, row, direction);
        EXPECT_EQ(values.active_joystick, 1);
        EXPECT_EQ(values.reverse_analog, 1);
        EXPECT_EQ(values.auto_fire_enabled, 1);
        EXPECT_EQ(values.auto_fire_button, 1);
        EXPECT_EQ(values.auto_fire_period, 0);
    }
}

TEST_F(JoystickMenuTest, StoringReleasesTheButtonAutoFireHolds) {
    app_state.auto_fire_enabled = 1;
    app_state.auto_fire_phase = 1;
    app_state.input[4] = 1;  // J1 FIRE1, held by auto-fire
    // Loaded after the held state is set up, so the copy differs from app_state only in the flag
    // changed next.
    load_joystick_copy();
    joystick_copy.auto_fire_enabled = 0;
    store_joystick_copy();
    EXPECT_EQ(app_state.auto_fire_enabled, 0);
    EXPECT_EQ(app_state.auto_fire_phase, 0);
    EXPECT_EQ(app_state.input[4], 0);
}

TEST_F(JoystickMenuTest, YKeepsTheOldValuesAndSelectStores) {
    joystick_cursor = 0;
    // A flips row 0, two DOWNs reach row 2, and RIGHT steps the period from 10 to 11. Y then drops
    // both edits; the same presses ending in SELECT keep them.
    EXPECT_EQ(run_with({BUTTON_A, BUTTON_DOWN, BUTTON_DOWN, BUTTON_RIGHT, BUTTON_Y}), 1);
    EXPECT_EQ(app_state.active_joystick, 0);
    EXPECT_EQ(app_state.auto_fire_period, 10);
    joystick_cursor = 0;
    EXPECT_EQ(run_with({BUTTON_A, BUTTON_DOWN, BUTTON_DOWN, BUTTON_RIGHT, BUTTON_SELECT}), 1);
    EXPECT_EQ(app_state.active_joystick, 1);
    EXPECT_EQ(app_state.auto_fire_period, 11);
    // UP from the first row wraps to "Back to Menu".
    joystick_cursor = 0;
    EXPECT_EQ(run_with({BUTTON_UP, BUTTON_B}), 1);
    EXPECT_EQ(joystick_cursor, 8);
}

TEST_F(JoystickMenuTest, RTriggerResetsTheSettingsAndStoresTheJoystickCopy) {
    app_state.speed_limiter = 20;
    app_state.snd_enable = 0;
    // 4 differs from the default of 10, so a joystick reset would be noticed.
    app_state.auto_fire_period = 4;
    joystick_cursor = 1;
    EXPECT_EQ(run_with({BUTTON_A, BUTTON_RTRIGGER}), 1);
    EXPECT_EQ(app_state.speed_limiter, 60);
    EXPECT_EQ(app_state.snd_enable, 1);
    EXPECT_EQ(app_state.reverse_analog, 1);    // the copy was stored
    EXPECT_EQ(app_state.auto_fire_period, 4);  // not a joystick reset
}

TEST_F(JoystickMenuTest, ResetJoystickChangesTheValuesAtOnce) {
    app_state.auto_fire_period = 3;
    app_state.active_joystick = 1;
    joystick_cursor = 7;
    // A on row 7 writes the defaults straight to app_state, so leaving with Y does not bring the
    // old values back.
    EXPECT_EQ(run_with({BUTTON_A, BUTTON_Y}), 1);
    EXPECT_EQ(app_state.auto_fire_period, 10);
    EXPECT_EQ(app_state.active_joystick, 0);
}
