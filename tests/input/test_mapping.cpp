/*
 * Checks how held host buttons turn into console switches, hot-keys, shoulder shifts, auto-fire
 * and on-screen keyboard input. A test gives buttons and a microsecond stamp to pass(), which
 * stores them in held and calls process_input(); the mapper reads them back through held_buttons,
 * and the outcome is checked in app_state, the shift flags or the shown message. The maps,
 * app_state and the mapper are global, so the fixture resets them and uses up the first pass,
 * which opens the menu. Stamps drive the lock-out, auto-fire and keyboard timing, so the order and
 * spacing of passes matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_state.h"
#include "app/screen.h"
#include "app/services.h"
#include "input/bixmor.h"
#include "input/mapping.h"
#include "menus/menu.h"
#include "menus/slots.h"
#include "support/screen.h"

namespace {

// The buttons as the user holds them; the mapper may read them any number of times.
HostButtons held{};
// Set when the user lets go of everything as soon as the on-screen keyboard has closed.
bool release_when_keyboard_closes = false;
bool keyboard_was_open = false;
int menu_runs = 0;

// Takes the place of the real button source. Besides copying held, it can drop the buttons in the
// middle of a pass: once the keyboard has been seen open, is closed again and the release flag is
// set, reads report nothing held.
bool held_buttons(HostButtons& out) {
    if (keyboard_is_open()) keyboard_was_open = true;
    else if (release_when_keyboard_closes && keyboard_was_open) held.buttons = 0;
    out = held;
    return held.buttons != 0;
}

// The user leaves the menu with every button up.
int scripted_menu() {
    ++menu_runs;
    held.buttons = 0;
    return 0;
}

constexpr uint32_t T0 = 10000000;  // well past the first second of the run

bool all_released() {
    for (uint8_t v : app_state.input)
        if (v) return false;
    return true;
}

// Swaps the mapper's button source and menu for the scripted ones and brings the global state to a
// known start before a test. TearDown puts the real functions back, since both hooks are globals
// that outlive the fixture.
class MappingTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test_screen::open();
    }
    static void TearDownTestSuite() { test_screen::close(); }

    void SetUp() override {
        button_source = held_buttons;
        mapping_run_menu = scripted_menu;
        reset_input_mapping();
        bixmor_reset_state();
        set_default_key_maps();
        set_joystick_defaults();
        app_state.input.fill(0);
        app_state.view_fps = 0;
        app_state.render_mode = 0;
        release_when_keyboard_closes = false;
        keyboard_was_open = false;
        menu_runs = 0;
        // The first pass only shows the main menu.
        pass(0, T0);
        ASSERT_EQ(menu_runs, 1);
        menu_runs = 0;
    }
    void TearDown() override {
        button_source = read_host_buttons;
        mapping_run_menu = run_main_menu;
    }

    static void pass(uint32_t buttons, uint32_t time_us) {
        held = {buttons, time_us};
        process_input();
    }
};

// The reset makes the next pass a first one again. Switches and a shift are set beforehand to show
// that they are cleared, and B, held at the time, is not pressed until the second pass finds it
// held.
TEST_F(MappingTest, FirstPassOpensTheMenuThenReleasesEverything) {
    reset_input_mapping();
    app_state.input.fill(1);
    left_shift = 1;
    pass(BUTTON_B, T0);
    EXPECT_EQ(menu_runs, 1);
    EXPECT_TRUE(all_released());
    EXPECT_EQ(left_shift, 0);
    pass(BUTTON_B, T0 + 16000);
    EXPECT_EQ(menu_runs, 1);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 1);
}

// Going down takes effect in the same pass, coming up one pass later, so a lone pass without
// buttons still shows FIRE1 at 1. Tests that need a finished release run two empty passes.
TEST_F(MappingTest, HeldButtonStaysPressedAndReleasesOnePassLate) {
    for (int i = 0; i < 4; ++i) {
        pass(BUTTON_B, T0 + i * 16000);
        EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 1) << "pass " << i;
    }
    pass(0, T0 + 100000);  // the release is read here...
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 1);
    pass(0, T0 + 116000);  // ...and dispatched here
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 0);
}

TEST_F(MappingTest, DefaultStandardMapDrivesJoystickOneAndSwitches) {
    const struct {
        uint32_t button;
        int control;
    } cases[] = {
        {BUTTON_UP, INPUT_J1_UP},     {BUTTON_RIGHT, INPUT_J1_RIGHT}, {BUTTON_DOWN, INPUT_J1_DOWN},
        {BUTTON_LEFT, INPUT_J1_LEFT}, {BUTTON_X, INPUT_LDIFF},        {BUTTON_A, INPUT_J1_FIRE2},
        {BUTTON_B, INPUT_J1_FIRE1},   {BUTTON_Y, INPUT_RDIFF},
    };
    uint32_t t = T0;
    for (const auto& c : cases) {
        pass(c.button, t += 16000);
        for (int i = 0; i < CONSOLE_INPUT_SIZE; ++i)
            EXPECT_EQ(app_state.input[i], i == c.control ? 1 : 0) << c.button << " control " << i;
        // The first empty pass reads the release, the second dispatches it; without both, the next
        // case would start with this switch still at 1.
        pass(0, t += 16000);
        pass(0, t += 16000);
        EXPECT_TRUE(all_released()) << c.button;
    }
}

TEST_F(MappingTest, HotkeyThroughLeftShiftRunsOncePerSecond) {
    pass(BUTTON_LTRIGGER, T0);
    pass(BUTTON_LTRIGGER | BUTTON_Y, T0 + 16000);
    EXPECT_EQ(app_state.view_fps, 1);
    EXPECT_EQ(app_state.input[INPUT_RDIFF], 0);  // Y gave C_FPS, not its standard RDIFF
    for (uint32_t t = T0 + 32000; t < T0 + 900000; t += 16000) pass(BUTTON_LTRIGGER | BUTTON_Y, t);
    EXPECT_EQ(app_state.view_fps, 1);  // held, it ran once
    // Let go of Y and press it again within the second: locked out.
    pass(BUTTON_LTRIGGER, T0 + 920000);
    pass(BUTTON_LTRIGGER, T0 + 940000);
    pass(BUTTON_LTRIGGER | BUTTON_Y, T0 + 960000);
    EXPECT_EQ(app_state.view_fps, 1);
    // The lock-out is strictly more than one second.
    pass(BUTTON_LTRIGGER, T0 + 980000);
    pass(BUTTON_LTRIGGER, T0 + 990000);
    pass(BUTTON_LTRIGGER | BUTTON_Y, T0 + 16000 + 1000000);
    EXPECT_EQ(app_state.view_fps, 1);
    pass(BUTTON_LTRIGGER, T0 + 16000 + 1000100);
    pass(BUTTON_LTRIGGER, T0 + 16000 + 1000200);
    // This is 1000300 us after the hot-key first ran, so it runs again and toggles view_fps back
    // to 0. The refused presses in between have not restarted the lock-out.
    pass(BUTTON_LTRIGGER | BUTTON_Y, T0 + 16000 + 1000300);
    EXPECT_EQ(app_state.view_fps, 0);
}

// The hot-key runs shortly before the stamp wraps. For d = 900000 the press comes at stamp 415999,
// far below the earlier one, yet counts as 900000 us later and is refused; for d = 1100000 the
// lock-out is over and view_fps toggles back to 0.
TEST_F(MappingTest, HotkeyLockoutSurvivesTheStampWrapping) {
    const uint32_t before_wrap = 0xFFFFFFFFu - 500000;
    pass(BUTTON_LTRIGGER, before_wrap);
    pass(BUTTON_LTRIGGER | BUTTON_Y, before_wrap + 16000);
    EXPECT_EQ(app_state.view_fps, 1);
    const uint32_t later[] = {900000, 1100000};  // both past the wrap; only the second is free
    for (uint32_t d : later) {
        pass(BUTTON_LTRIGGER, before_wrap + 16000 + d - 40000);
        pass(BUTTON_LTRIGGER, before_wrap + 16000 + d - 20000);
        pass(BUTTON_LTRIGGER | BUTTON_Y, before_wrap + 16000 + d);
    }
    EXPECT_EQ(app_state.view_fps, 0);
}

// A key keeps the code it went down with: a shoulder pressed while it is held neither
// re-maps it (a hot-key needs its shift first) nor leaves its first code pressed.
TEST_F(MappingTest, AShiftPressedLaterChangesNoHeldKey) {
    int saves = 0;
    const struct {
        uint32_t held, shoulder;
        int control;
    } cases[] = {
        {BUTTON_LEFT, BUTTON_RTRIGGER, INPUT_J1_LEFT},    // right map: C_INCFIRE
        {BUTTON_RIGHT, BUTTON_RTRIGGER, INPUT_J1_RIGHT},  // right map: J1 RIGHT again
        {BUTTON_B, BUTTON_LTRIGGER, INPUT_J1_FIRE1},      // left map: C_SAVE
        {BUTTON_A, BUTTON_LTRIGGER, INPUT_J1_FIRE2},      // left map: C_JOY
    };
    left_map[6] = C_FPS;  // B's C_SAVE would write a slot; C_FPS shows the same dispatch
    uint32_t t = T0;
    for (const auto& c : cases) {
        pass(c.held, t += 16000);
        // Twenty passes of 16 ms last 320 ms, less than the lock-out, so a hot-key set off by
        // mistake could toggle view_fps just once and would still show as 1 below.
        for (int i = 0; i < 20; ++i) pass(c.held | c.shoulder, t += 16000);
        EXPECT_EQ(app_state.input[c.control], 1) << c.held;
        // The held key goes up first while the shoulder stays down: its release must clear the
        // switch it went down with, not the one the shifted map names.
        pass(c.shoulder, t += 16000);
        pass(c.shoulder, t += 16000);
        pass(0, t += 16000);
        pass(0, t += 16000);
        EXPECT_TRUE(all_released()) << c.held;
        EXPECT_EQ(left_shift + right_shift, 0);
        saves += app_state.view_fps;
        t += 2000000;  // past any hot-key lock-out
    }
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(app_state.auto_fire_period, 10);
    EXPECT_EQ(app_state.reverse_analog, 0);
}

// The hot-key path itself: the shift first, then the key.
TEST_F(MappingTest, ShiftThenKeyRunsTheHotkeyAndReleasesNothingElse) {
    pass(BUTTON_RTRIGGER, T0);
    pass(BUTTON_RTRIGGER | BUTTON_RIGHT, T0 + 16000);
    EXPECT_EQ(app_state.auto_fire_period, 11);  // C_INCFIRE from the right map
    EXPECT_EQ(app_state.input[INPUT_J1_RIGHT], 0);
    pass(BUTTON_RIGHT, T0 + 32000);  // the shoulder goes up: RIGHT still holds C_INCFIRE
    pass(BUTTON_RIGHT, T0 + 48000);
    EXPECT_EQ(app_state.input[INPUT_J1_RIGHT], 0);
    EXPECT_EQ(app_state.auto_fire_period, 11);
    pass(0, T0 + 64000);
    pass(BUTTON_RIGHT, T0 + 80000);  // a new press, unshifted
    EXPECT_EQ(app_state.input[INPUT_J1_RIGHT], 1);
}

TEST_F(MappingTest, ShiftsExcludeEachOtherAndEndWithTheirRelease) {
    pass(BUTTON_LTRIGGER, T0);
    EXPECT_EQ(left_shift, 1);
    // The later shoulder wins while both are held. LTRIGGER is still reported, so it gets its
    // shift back once the release of RTRIGGER has been dispatched, a pass after it was read.
    pass(BUTTON_LTRIGGER | BUTTON_RTRIGGER, T0 + 16000);
    EXPECT_EQ(left_shift, 0);
    EXPECT_EQ(right_shift, 1);
    pass(BUTTON_LTRIGGER, T0 + 32000);
    pass(BUTTON_LTRIGGER, T0 + 48000);  // RTRIGGER's release dispatched, then LTRIGGER again
    EXPECT_EQ(right_shift, 0);
    EXPECT_EQ(left_shift, 1);
    pass(0, T0 + 64000);
    pass(0, T0 + 80000);
    EXPECT_EQ(left_shift, 0);
}

TEST_F(MappingTest, JoystickTwoTakesTheJoystickOneCodes) {
    // Joysticks count from 0 here, so 1 is the second one. The maps still hold J1 codes; the move
    // to J2 happens when a code is dispatched.
    app_state.active_joystick = 1;
    pass(BUTTON_UP | BUTTON_B, T0);
    EXPECT_EQ(app_state.input[INPUT_J2_UP], 1);
    EXPECT_EQ(app_state.input[INPUT_J2_FIRE1], 1);
    EXPECT_EQ(app_state.input[INPUT_J1_UP], 0);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 0);
    pass(BUTTON_X, T0 + 16000);  // switches are not moved
    EXPECT_EQ(app_state.input[INPUT_LDIFF], 1);
}

TEST_F(MappingTest, ReverseAnalogUsesTheStickEntries) {
    // With the swap on, UP is looked up in entry 13 instead of entry 0, and its release has to
    // clear the same J2 switch.
    app_state.reverse_analog = 1;
    standard_map[13] = INPUT_J2_UP;  // JOY_UP, told apart from UP's J1 UP
    pass(BUTTON_UP, T0);
    EXPECT_EQ(app_state.input[INPUT_J2_UP], 1);
    EXPECT_EQ(app_state.input[INPUT_J1_UP], 0);
    pass(0, T0 + 16000);
    pass(0, T0 + 32000);
    EXPECT_EQ(app_state.input[INPUT_J2_UP], 0);
}

TEST_F(MappingTest, NoActionEntriesDoNothing) {
    standard_map[4] = C_AUTOFIREB;  // X
    standard_map[5] = UNASSIGNED;   // A
    standard_map[6] = 99;           // B, out of the table
    pass(BUTTON_X | BUTTON_A | BUTTON_B, T0);
    pass(BUTTON_X | BUTTON_A | BUTTON_B, T0 + 16000);
    pass(0, T0 + 32000);
    pass(0, T0 + 48000);
    EXPECT_TRUE(all_released());
    EXPECT_EQ(app_state.view_fps, 0);
    EXPECT_EQ(app_state.reverse_analog, 0);
    EXPECT_EQ(app_state.auto_fire_enabled, 0);
    EXPECT_EQ(app_state.auto_fire_period, 10);
}

// B and Y are already pressed when SELECT joins them. The menu returns with the buttons up, and
// both switches must be clear in that very pass, without the usual one-pass delay.
TEST_F(MappingTest, SelectOpensTheMenuAndClearsTheInput) {
    pass(BUTTON_B | BUTTON_Y, T0);
    ASSERT_EQ(app_state.input[INPUT_J1_FIRE1], 1);
    pass(BUTTON_B | BUTTON_Y | BUTTON_SELECT, T0 + 16000);
    EXPECT_EQ(menu_runs, 1);
    EXPECT_TRUE(all_released());
}

// Calls run_hotkey() directly, so neither the maps nor the lock-out take part. The rows at 19 and
// 0 test the ends of the period range; those for C_RENDER, C_AUTOFIREB and 16, the RDIFF switch,
// expect no change.
TEST_F(MappingTest, HotkeyTable) {
    struct Case {
        int code;
        int* field;
        int before;
        int after;
    };
    const Case cases[] = {
        {C_FPS, &app_state.view_fps, 0, 1},
        {C_FPS, &app_state.view_fps, 1, 0},
        {C_JOY, &app_state.reverse_analog, 0, 1},
        {C_AUTOFIRE, &app_state.auto_fire_enabled, 0, 1},
        {C_AUTOFIRE, &app_state.auto_fire_enabled, 1, 0},
        {C_INCFIRE, &app_state.auto_fire_period, 10, 11},
        {C_INCFIRE, &app_state.auto_fire_period, 19, 19},
        {C_DECFIRE, &app_state.auto_fire_period, 10, 9},
        {C_DECFIRE, &app_state.auto_fire_period, 0, 0},
        {C_RENDER, &app_state.render_mode, 0, 0},
        {C_AUTOFIREB, &app_state.auto_fire_enabled, 0, 0},
        {16, &app_state.view_fps, 0, 0},
    };
    for (const Case& c : cases) {
        *c.field = c.before;
        run_hotkey(c.code);
        EXPECT_EQ(*c.field, c.after) << "code " << c.code << " from " << c.before;
    }
}

// Hot-keys say what they did over the game.
TEST_F(MappingTest, HotkeysShowAMessage) {
    // The rows must keep their order, because a toggle or step starts from what the earlier rows
    // left. The rate shown is the period plus one, so 10 reads as 11/s and C_INCFIRE makes it
    // 12/s.
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {C_FPS, "Fps display on"},         {C_FPS, "Fps display off"},
        {C_AUTOFIRE, "Auto-fire on, 11/s"}, {C_INCFIRE, "Auto-fire 12/s"},
        {C_DECFIRE, "Auto-fire 11/s"},      {C_AUTOFIRE, "Auto-fire off"},
        {C_JOY, "Analog and cursor swapped"}, {C_LOAD, "Slot 1 is empty"},
    };
    current_slot = 0;
    app_state.save_slots[0].used = 0;
    for (const auto& c : cases) {
        run_hotkey(c.code);
        ASSERT_NE(shown_message(), nullptr) << c.message;
        EXPECT_STREQ(shown_message(), c.message);
    }
}

TEST_F(MappingTest, AutoFirePeriodStaysInRangeThroughHotkeys) {
    standard_map[4] = C_INCFIRE;  // X
    standard_map[5] = C_DECFIRE;  // A
    uint32_t t = T0;
    for (int i = 0; i < 25; ++i) {
        // Presses lie 1016001 us apart, past the one-second lock-out, so none is refused. Nine
        // steps already take the period from 10 to 19; the other sixteen must leave it there.
        pass(BUTTON_X, t += 1000001);
        pass(0, t += 16000);
    }
    EXPECT_EQ(app_state.auto_fire_period, 19);
    for (int i = 0; i < 25; ++i) {
        pass(BUTTON_A, t += 1000001);
        pass(0, t += 16000);
    }
    EXPECT_EQ(app_state.auto_fire_period, 0);
}

TEST_F(MappingTest, AutoFireAlternatesEachHalfPeriod) {
    app_state.auto_fire_enabled = 1;
    app_state.auto_fire_period = 10;  // half = 1000000 / 11 = 90909 us
    const struct {
        uint32_t time_us;
        int fire;  // J1 FIRE1 after the pass
    } steps[] = {
        {T0, 0},                  // first toggle: released, the next one presses
        {T0 + 90909, 0},          // not more than half a period
        {T0 + 90910, 1},
        {T0 + 90910 + 90909, 1},
        {T0 + 90910 + 90910, 0},
        {T0 + 50000, 1},          // a stamp behind the last toggle toggles at once
    };
    for (const auto& s : steps) {
        // No button is held, so the switch shows auto-fire alone. Toggles fall at T0, T0 + 90910
        // and T0 + 181820, then at the stamp that steps back.
        pass(0, s.time_us);
        EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], s.fire) << s.time_us;
    }
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE2], 0);
}

TEST_F(MappingTest, AutoFireUsesTheChosenButtonOfTheActiveJoystick) {
    const struct {
        int joystick, button, control;
    } cases[] = {{0, 0, INPUT_J1_FIRE1}, {0, 1, INPUT_J1_FIRE2}, {1, 0, INPUT_J2_FIRE1},
                 {1, 1, INPUT_J2_FIRE2}};
    for (const auto& c : cases) {
        reset_input_mapping();
        pass(0, T0);  // the first pass again
        app_state.input.fill(0);
        app_state.active_joystick = c.joystick;
        app_state.auto_fire_button = c.button;
        app_state.auto_fire_enabled = 1;
        app_state.auto_fire_phase = 0;
        app_state.auto_fire_period = 0;  // half = 1 s
        // With period 0, half a period is 1000000 / 1 us. This pass makes the releasing toggle,
        // the next, 1000001 us later, presses, and the last one releases again.
        pass(0, T0 + 16000);
        pass(0, T0 + 1016001);
        for (int i = 0; i < CONSOLE_INPUT_SIZE; ++i)
            EXPECT_EQ(app_state.input[i], i == c.control ? 1 : 0)
                << "joystick " << c.joystick << " button " << c.button << " control " << i;
        pass(0, T0 + 2016002);
        EXPECT_TRUE(all_released());
    }
}

TEST_F(MappingTest, TurningAutoFireOffOrSwitchingButtonReleasesItsFire) {
    app_state.auto_fire_enabled = 1;
    pass(0, T0);
    pass(0, T0 + 100000);
    ASSERT_EQ(app_state.input[INPUT_J1_FIRE1], 1);
    set_auto_fire_enabled(0);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 0);
    EXPECT_EQ(app_state.auto_fire_phase, 0);
    pass(0, T0 + 300000);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 0);  // off means off

    // Set by hand as if auto-fire had pressed FIRE1. The old button must be released when the
    // choice changes, since later toggles go to FIRE2 and would leave FIRE1 at 1.
    app_state.input[INPUT_J1_FIRE1] = 1;
    app_state.auto_fire_phase = 1;
    set_auto_fire_button(1);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 0);
    EXPECT_EQ(app_state.auto_fire_phase, 0);
    EXPECT_EQ(app_state.auto_fire_button, 1);
}

TEST_F(MappingTest, HeldKeyOverridesAutoFireReleases) {
    app_state.auto_fire_enabled = 1;
    // Half a period is 90909 us, so auto-fire toggles about every sixth pass during this second;
    // its releases must not show through while B is held.
    for (uint32_t t = T0; t < T0 + 1000000; t += 16000) {
        pass(BUTTON_B, t);
        EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 1) << t;
    }
}

TEST_F(MappingTest, RestoreHotkeysPutsBackOnlyHotkeyDefaults) {
    // Code 0 is J1 RIGHT, a plain switch code, so a 0 that survives marks an entry
    // restore_hotkeys() left alone.
    for (int k = 0; k < HOST_KEY_COUNT; ++k) standard_map[k] = left_map[k] = right_map[k] = 0;
    restore_hotkeys();
    for (int k = 0; k < HOST_KEY_COUNT; ++k) EXPECT_EQ(standard_map[k], 0) << k;
    const int left_expected[HOST_KEY_COUNT] = {0, 0, 0, 0, C_LOAD, C_JOY, C_SAVE, C_FPS};
    const int right_expected[HOST_KEY_COUNT] = {0, C_INCFIRE, 0, C_DECFIRE, 0, 0, C_AUTOFIRE, 0};
    for (int k = 0; k < HOST_KEY_COUNT; ++k) {
        EXPECT_EQ(left_map[k], left_expected[k]) << k;
        EXPECT_EQ(right_map[k], right_expected[k]) << k;  // A's C_AUTOFIREB is no hot-key
    }
}

TEST_F(MappingTest, ControlNamesAreInCodeOrder) {
    for (int i = 0; i < CONTROL_CODE_COUNT; ++i) EXPECT_EQ(CONTROL_NAMES[i].code, i);
    EXPECT_STREQ(CONTROL_NAMES[0].name, "J1 RIGHT");
    EXPECT_STREQ(CONTROL_NAMES[16].name, "RDIFF");
    EXPECT_STREQ(CONTROL_NAMES[C_FPS].name, "C_FPS");
    EXPECT_STREQ(CONTROL_NAMES[C_AUTOFIREB].name, "C_AUTOFIREB");
}

// The START that opens the keyboard is not also a press inside it, the first time too.
TEST_F(MappingTest, EveryStartOpensTheKeyboard) {
    uint32_t t = T0 + 200000;
    for (int round = 0; round < 3; ++round) {
        pass(BUTTON_START, t += 200000);
        EXPECT_TRUE(keyboard_is_open()) << round;
        pass(BUTTON_START, t += 200000);
        EXPECT_TRUE(keyboard_is_open()) << round;  // still the same press
        pass(0, t += 200000);
        release_when_keyboard_closes = true;
        pass(BUTTON_START, t += 200000);  // a new press inside closes it
        EXPECT_FALSE(keyboard_is_open()) << round;
        // Has to be off again before the next round: with the keyboard closed and the latch set,
        // held_buttons would wipe the START meant to open it.
        release_when_keyboard_closes = false;
        keyboard_was_open = false;
        pass(0, t += 200000);
        pass(0, t += 200000);
    }
}

TEST_F(MappingTest, KeyboardPressesResetForAThirdOfASecond) {
    uint32_t t = T0 + 200000;
    release_when_keyboard_closes = true;
    pass(BUTTON_B, t += 200000);
    EXPECT_EQ(app_state.input[INPUT_J1_FIRE1], 1);

    pass(BUTTON_B | BUTTON_START, t += 200000);
    ASSERT_TRUE(keyboard_is_open());
    EXPECT_TRUE(all_released());
    pass(0, t += 200000);
    pass(BUTTON_LTRIGGER, t += 200000);  // numbers
    EXPECT_EQ(bixmor_layout(), 2);
    pass(0, t += 200000);
    pass(BUTTON_DOWN | BUTTON_LEFT | BUTTON_X, t += 200000);
    // RESET is timed from this stamp: at 300000 us it is still pressed, at 300001 us released.
    // Letting go of the buttons does not end it sooner.
    const uint32_t chosen = t;
    EXPECT_EQ(app_state.input[INPUT_RESET], 1);
    pass(BUTTON_DOWN | BUTTON_LEFT | BUTTON_X, chosen + 100000);
    EXPECT_EQ(app_state.input[INPUT_RESET], 1);
    pass(0, chosen + 300000);
    EXPECT_EQ(app_state.input[INPUT_RESET], 1);
    pass(0, chosen + 300001);
    EXPECT_EQ(app_state.input[INPUT_RESET], 0);
    EXPECT_TRUE(keyboard_is_open());

    // Served at most every 150 ms: a START sooner than that is not seen.
    pass(BUTTON_START, chosen + 300001 + 150000);
    EXPECT_TRUE(keyboard_is_open());
    pass(0, chosen + 700000);
    pass(BUTTON_START, chosen + 900000);
    EXPECT_FALSE(keyboard_is_open());
    // The menu did not run, so just a read made after the keyboard closed can have cleared this:
    // the mapper polls the source again before the pass ends.
    EXPECT_EQ(held.buttons, 0u);
    EXPECT_EQ(menu_runs, 0);
}

TEST_F(MappingTest, SelectInsideTheKeyboardOpensTheMenu) {
    uint32_t t = T0 + 200000;
    bixmor_input({BUTTON_START, t});  // the keyboard already remembers START
    pass(BUTTON_START, t);
    ASSERT_TRUE(keyboard_is_open());
    pass(0, t += 200000);
    pass(BUTTON_SELECT, t += 200000);
    EXPECT_FALSE(keyboard_is_open());
    EXPECT_EQ(menu_runs, 1);
    EXPECT_TRUE(all_released());
}

TEST_F(MappingTest, KeyboardCharactersWithoutASwitchDoNothing) {
    uint32_t t = T0 + 200000;
    bixmor_input({BUTTON_START, t});
    pass(BUTTON_START, t);
    ASSERT_TRUE(keyboard_is_open());
    pass(0, t += 200000);
    // Both presses choose a character that stands for no console switch, so nothing is pressed and
    // the keyboard stays open.
    pass(BUTTON_Y, t += 200000);  // 'm' in the letters
    pass(0, t += 200000);
    pass(BUTTON_X, t += 200000);  // the control value 9
    pass(0, t += 200000);
    EXPECT_TRUE(all_released());
    EXPECT_TRUE(keyboard_is_open());
}

}  // namespace
