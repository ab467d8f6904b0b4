/*
 * Lets the player edit a working copy of the settings, which reaches AppState only when it is
 * stored. run_settings_menu fills the copy, then redraws, waits for buttons and hands them to
 * settings_menu_act, which moves the cursor, leaves, or passes the row to row_action. Value rows
 * change the copy through step_setting; the rows below them load, save, reset or leave. Storing
 * goes through store_settings_copy, whose order matters because the clock and the restart depend
 * on values apply_settings has just written.
 */
#include "menus/settings.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/graphics.h"
#include "core/Region.h"
#include "host/buttons.h"
#include "menus/file_manager.h"
#include "menus/game_loader.h"

// Not reset by run_settings_menu, so a later visit opens on the row last used.
int settings_cursor = SETTINGS_LOAD_ROW;
Settings settings_copy;

namespace {

// The order is also the index into ROW_Y and ROW_LABELS and the meaning of settings_cursor, so a
// new row needs an entry at the same place in both tables. Rows 0 to 10 hold values, 11 to 14 are
// actions.
enum Row {
    ROW_SOUND, ROW_FPS, ROW_SPEED, ROW_SKIP, ROW_RENDER, ROW_KEYBOARD, ROW_VSYNC, ROW_CLOCK,
    ROW_TV, ROW_HSC, ROW_SAVEKEY, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK
};
static_assert(ROW_LOAD == SETTINGS_LOAD_ROW, "the cursor starts on Load settings");

constexpr int ROW_Y[SETTINGS_ROWS] = {5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105, 125, 135, 145, 165};
constexpr const char* ROW_LABELS[SETTINGS_ROWS] = {
    "Sound enable       :", "Display fps        :", "Speed limiter      :", "Skip frame         :",
    "Render mode        :", "Virtual keyboard   :", "Vsync              :", "Clock frequency    :",
    "TV standard        :", "High score cart    :", "SaveKey            :",
    "Load settings",        "Save settings",        "Reset settings",       "Back to Menu"};
constexpr int MESSAGE_X = 170, MESSAGE_Y = 110;

constexpr int MIN_CLOCK = 200, MAX_CLOCK = 430, CLOCK_STEP = 10;
constexpr int MAX_SPEED = 60, MAX_SKIP = 25;

// Any non-zero value counts as on, so a 5 read from a file becomes 0 and the next press gives 1.
void toggle(int& value) { value = value ? 0 : 1; }

// Indexed by the setting's number. A list shorter than SETTING_COUNT would still compile and leave
// null names at the end.
constexpr const char* TV_NAMES[Region::SETTING_COUNT] = {"auto", "NTSC", "PAL"};

// A value no menu writes reads as auto.
int tv_index(int value) { return value >= 0 && value < Region::SETTING_COUNT ? value : Region::TV_AUTO; }

const char* yes_no(int value) { return value ? "yes" : "no"; }

// A save device: as the game asks, always, never (any other value counts as never).
const char* device_mode(int value) { return value == 0 ? "auto" : value == 1 ? "on" : "off"; }

// auto, on, off round and round; a value from a file outside them starts again at auto.
void step_device(int& value, int direction) {
    // Adding 2 modulo 3 is one step back without going negative: from 0 (auto) LEFT gives 2 (off),
    // from 2 it gives 1 (on). A or B, direction 0, steps forward like RIGHT.
    if (value < 0 || value > 2) value = 0;
    else value = (value + (direction < 0 ? 2 : 1)) % 3;
}

// Draws from the copy, so an edit shows before it is stored. Each width is at least the longest
// text the menu's own values give that row, such as 4 for "auto" and 13 for "transparent" with its
// 11 letters.
void draw_value(int row, uint16_t colour) {
    const Settings& s = settings_copy;
    char text[32];
    int width = 4;
    switch (row) {
    case ROW_SOUND: std::snprintf(text, sizeof text, "%s", yes_no(s.snd_enable)); break;
    case ROW_FPS: std::snprintf(text, sizeof text, "%s", yes_no(s.view_fps)); break;
    case ROW_VSYNC: std::snprintf(text, sizeof text, "%s", yes_no(s.vsync)); break;
    case ROW_HSC: std::snprintf(text, sizeof text, "%s", device_mode(s.hsc_mode)); break;
    case ROW_SAVEKEY: std::snprintf(text, sizeof text, "%s", device_mode(s.savekey_mode)); break;
    case ROW_SPEED:
        if (s.speed_limiter) std::snprintf(text, sizeof text, "%d fps", s.speed_limiter);
        else std::snprintf(text, sizeof text, "no");
        width = 10;
        break;
    case ROW_SKIP: std::snprintf(text, sizeof text, "%d", s.skip_max_frame); break;
    case ROW_CLOCK: std::snprintf(text, sizeof text, "%d", s.cpu_clock); break;
    case ROW_TV:
        std::snprintf(text, sizeof text, "%s", TV_NAMES[tv_index(s.tv_standard)]);
        width = 5;
        break;
    case ROW_RENDER:
        std::snprintf(text, sizeof text, "normal");
        width = 13;
        break;
    case ROW_KEYBOARD:
        std::snprintf(text, sizeof text, "%s", s.bixmor_trans ? "transparent" : "opaque");
        width = 13;
        break;
    // The action rows have no value; returning here also keeps the unfilled text from being drawn.
    default: return;
    }
    pad_with_spaces(text, width);
    draw_text(140, ROW_Y[row], text, colour);
}

void show_status(const char* text, MenuColour colour) {
    show_menu_status(draw_settings_menu, MESSAGE_X, MESSAGE_Y, text, colour);
}

// Each pass clears and then flips, so on a double-buffered screen neither buffer keeps the old
// menu.
void clear_screen_twice() {
    for (int i = 0; i < 2; ++i) {
        fill_screen(0);
        flip_screen();
    }
}

// Waits for the buttons to be let go, so the press that closes the menu is not taken as input by
// whatever runs next.
MenuResult leave(bool store) {
    if (store) store_settings_copy();
    wait_host_release();
    clear_screen_twice();
    return MENU_LEAVE;
}

}  // namespace

// Also the joystick menu's RTRIGGER: the front-end settings go back to their defaults.
void show_settings_reset() {
    show_status("Reset Settings !", COLOUR_FAILURE);
    // The frame skip kept is the one in AppState, so an edit to it not yet stored is lost when the
    // copy is refilled.
    reset_settings();
    load_settings_copy();
}

namespace {

MenuResult row_action(int row, int direction) {
    switch (row) {
    case ROW_LOAD: {
        int result = run_file_manager(FILE_SETTINGS);
        if (result == 1) {
            show_status("File loaded !", COLOUR_NOTICE);
            // Without this refill the copy would keep the values from before the load, and leaving
            // through "Back to Menu" would store them over the loaded ones.
            load_settings_copy();
        } else if (result == -1) {
            show_status("Can't load file !", COLOUR_FAILURE);
        }
        return MENU_FORGET;
    }
    case ROW_SAVE:
        // write_settings_file writes what AppState holds, not the copy, so the edits must be
        // stored first. They stay in force even when the file can't be written.
        store_settings_copy();
        if (write_settings_file() == 0) show_status("File saved !", COLOUR_NOTICE);
        else show_status("Can't save file !", COLOUR_FAILURE);
        return MENU_FORGET;
    case ROW_RESET:
        show_settings_reset();
        return MENU_KEEP;
    case ROW_BACK:
        return leave(true);
    default:
        step_setting(settings_copy, row, direction);
        return MENU_KEEP;
    }
}

}  // namespace

void step_setting(Settings& s, int row, int direction) {
    switch (row) {
    case ROW_SOUND: toggle(s.snd_enable); break;
    case ROW_FPS: toggle(s.view_fps); break;
    case ROW_KEYBOARD: toggle(s.bixmor_trans); break;
    case ROW_VSYNC: toggle(s.vsync); break;
    case ROW_HSC: step_device(s.hsc_mode, direction); break;
    case ROW_SAVEKEY: step_device(s.savekey_mode, direction); break;
    case ROW_SPEED:
        // Zero means no limit and sits between the two ends: RIGHT from 60 gives 0, LEFT from 0
        // gives 60. A or B counts down like LEFT.
        if (direction > 0) s.speed_limiter = s.speed_limiter < MAX_SPEED ? s.speed_limiter + 1 : 0;
        else s.speed_limiter = s.speed_limiter > 0 ? s.speed_limiter - 1 : MAX_SPEED;
        break;
    case ROW_SKIP:
        // Stops at 0 and 25 instead of wrapping round.
        if (direction > 0) {
            if (s.skip_max_frame < MAX_SKIP) ++s.skip_max_frame;
        } else if (s.skip_max_frame > 0) {
            --s.skip_max_frame;
        }
        break;
    case ROW_RENDER:
        // Normal is the only mode: any value found in a file walks back to it.
        if (direction > 0 && s.render_mode < 0) ++s.render_mode;
        else if (direction <= 0 && s.render_mode > 0) --s.render_mode;
        else s.render_mode = 0;
        break;
    case ROW_TV:
        // tv_index comes first so that an out-of-range value from a file steps on from auto.
        s.tv_standard = cursor_step(tv_index(s.tv_standard), Region::SETTING_COUNT, direction < 0 ? -1 : +1);
        break;
    case ROW_CLOCK:
        // Comparing with one step short of the limit makes the last step land on it: 420 and 425
        // both go to 430, and going down 205 goes to 200.
        if (direction > 0) s.cpu_clock = s.cpu_clock < MAX_CLOCK - CLOCK_STEP ? s.cpu_clock + CLOCK_STEP : MAX_CLOCK;
        else s.cpu_clock = s.cpu_clock > MIN_CLOCK + CLOCK_STEP ? s.cpu_clock - CLOCK_STEP : MIN_CLOCK;
        break;
    default: break;
    }
}

void load_settings_copy() { settings_copy = current_settings(); }

void store_settings_copy() {
    // Must come first: it fills AppState, from which the clock is read below, and sets the TV
    // standard and save devices that take effect at a reset. The restart therefore comes last.
    apply_settings(settings_copy);
    app_state.skip_countdown = 0;
    apply_cpu_clock(app_state.cpu_clock);
    restart_as_settings_ask();
}

MenuResult settings_menu_act(uint32_t buttons) {
    // Tested first, so it wins over any other button held with it. Leaving with a store also
    // brings the restart, which the reset alone does not do.
    if (buttons & BUTTON_RTRIGGER) {
        show_settings_reset();
        return leave(true);
    }
    // Left, right, A and B act only when pressed alone; LEFT held with UP falls through and moves
    // the cursor.
    if (buttons == BUTTON_LEFT) return row_action(settings_cursor, -1);
    if (buttons == BUTTON_RIGHT) return row_action(settings_cursor, +1);
    if (buttons == BUTTON_A || buttons == BUTTON_B) return row_action(settings_cursor, 0);
    if (buttons & BUTTON_UP) {
        settings_cursor = cursor_step(settings_cursor, SETTINGS_ROWS, -1);
        return MENU_KEEP;
    }
    if (buttons & BUTTON_DOWN) {
        settings_cursor = cursor_step(settings_cursor, SETTINGS_ROWS, +1);
        return MENU_KEEP;
    }
    // Drops the edits still in the copy, but a save or reset made earlier in this visit has
    // already reached AppState and stays.
    if (buttons & BUTTON_Y) return leave(false);
    if (buttons & BUTTON_SELECT) return leave(true);
    return MENU_KEEP;
}

void draw_settings_menu() {
    draw_help_background();
    for (int row = 0; row < SETTINGS_ROWS; ++row) {
        const uint16_t colour = menu_colour(row == settings_cursor ? COLOUR_CURSOR : COLOUR_ROW);
        draw_text(10, ROW_Y[row], ROW_LABELS[row], colour);
        if (row == settings_cursor) draw_cursor_marker(ROW_Y[row], colour);
        draw_value(row, colour);
    }
    draw_game_title(170);  // the sound row's value ends at column 164
}

int run_settings_menu() {
    wait_host_release();
    // Starts from AppState each time, so edits abandoned on an earlier visit do not come back.
    load_settings_copy();
    MenuStep step = MENU_START;
    for (;;) {
        draw_settings_menu();
        flip_screen();
        if (menu_done(step, settings_menu_act(menu_next(step, MenuWait::PRESSED).buttons))) return 1;
    }
}
