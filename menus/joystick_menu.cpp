/*
 * Runs the joystick settings menu on a working copy of five values. run_joystick_menu fills
 * joystick_copy from app_state, the rows change only the copy, and store_joystick_copy writes it
 * back on saving or on most ways out. Leaving with Y skips that step, so unsaved edits are
 * dropped.
 */
#include "menus/joystick_menu.h"

#include <cstdio>

#include "app/app_state.h"
#include "app/graphics.h"
#include "input/key_maps.h"
#include "input/mapping_files.h"
#include "menus/file_manager.h"
#include "menus/menu_kit.h"
#include "menus/settings.h"

// Starts on "Load joystick" and keeps its place between openings, as run_joystick_menu does not
// reset it.
int joystick_cursor = 5;
// Global, like the cursor, because draw_joystick_menu takes no arguments and so can serve as the
// redraw function under a message.
JoystickValues joystick_copy;

namespace {

// The order ties three things together: ROW_LABELS and ROW_Y are indexed by it, and the rows up to
// ROW_FIRE_BUTTON are the ones that have a value to draw.
enum Row {
    ROW_ACTIVE, ROW_SWAP, ROW_PERIOD, ROW_AUTO_FIRE, ROW_FIRE_BUTTON, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK
};

const char* const ROW_LABELS[JOYSTICK_MENU_ROWS] = {
    "Active Joystick    :", "Swap Analog/Cursor :", "Auto fire period   :", "Auto fire mode     :",
    "Auto fire button   :", "Load joystick",        "Save joystick",        "Reset joystick",
    "Back to Menu"};
constexpr int ROW_Y[JOYSTICK_MENU_ROWS] = {5, 15, 25, 35, 45, 65, 75, 85, 105};

constexpr int MAX_AUTO_FIRE_PERIOD = 19;
constexpr int MESSAGE_X = 180, MESSAGE_Y = 80;

void show_message(const char* text, MenuColour colour) {
    show_menu_status(draw_joystick_menu, MESSAGE_X, MESSAGE_Y, text, colour);
}

// Blackens and flips twice, so that a display alternating between two buffers keeps no trace of
// the menu in either.
int leave_menu() {
    wait_host_release();
    for (int i = 0; i < 2; ++i) {
        fill_screen(0);
        flip_screen();
    }
    return 1;
}

MenuResult row_action(int row, int direction) {
    switch (row) {
    case ROW_LOAD: {
        const int result = run_file_manager(FILE_JOYSTICK);
        if (result == 1) {
            show_message("File loaded !", COLOUR_NOTICE);
            // The copy is taken anew only after a successful load, which drops edits not yet
            // stored. After a failure or a cancelled pick they remain.
            load_joystick_copy();
        } else if (result == -1) {
            show_message("Can't load file !", COLOUR_FAILURE);
        }
        return MENU_FORGET;
    }
    case ROW_SAVE:
        // The edits must reach app_state first, as save_game_joystick is not given the copy. They
        // stay in force even if writing the file fails.
        store_joystick_copy();
        if (save_game_joystick() == 0) show_message("File saved !", COLOUR_NOTICE);
        else show_message("Can't save file !", COLOUR_FAILURE);
        return MENU_FORGET;
    case ROW_RESET:
        show_message("Reset joystick !", COLOUR_FAILURE);
        // Resets the live values and then copies them, so unlike an edit this is not undone by
        // leaving with Y.
        set_joystick_defaults();
        load_joystick_copy();
        return MENU_KEEP;
    case ROW_BACK: store_joystick_copy(); return MENU_LEAVE;
    default: step_joystick_value(joystick_copy, row, direction); return MENU_KEEP;
    }
}

}  // namespace

// The direction matters only for the period; the other rows simply flip. Anything not above 0
// lowers the period, including the 0 that A and B pass. It stays within 0 to 19.
void step_joystick_value(JoystickValues& values, int row, int direction) {
    switch (row) {
    case ROW_ACTIVE: values.active_joystick = !values.active_joystick; break;
    case ROW_SWAP: values.reverse_analog = !values.reverse_analog; break;
    case ROW_PERIOD:
        if (direction > 0) {
            if (values.auto_fire_period < MAX_AUTO_FIRE_PERIOD) ++values.auto_fire_period;
        } else if (values.auto_fire_period > 0) {
            --values.auto_fire_period;
        }
        break;
    case ROW_AUTO_FIRE: values.auto_fire_enabled = !values.auto_fire_enabled; break;
    case ROW_FIRE_BUTTON: values.auto_fire_button = !values.auto_fire_button; break;
    default: break;
    }
}

// Writes up to 16 bytes, so out must be at least that large. Rows without a value give an empty
// text.
void joystick_value_text(const JoystickValues& values, int row, char* out) {
    out[0] = '\0';
    switch (row) {
    case ROW_ACTIVE:
        std::snprintf(out, 16, "%s", values.active_joystick ? "player 2" : "player 1 ");
        pad_with_spaces(out, 10);
        break;
    case ROW_SWAP:
        std::snprintf(out, 16, "%s", values.reverse_analog ? "yes" : "no");
        pad_with_spaces(out, 4);
        break;
    case ROW_PERIOD:
        // Shown from 1 to 20 while stored as 0 to 19.
        std::snprintf(out, 16, "%d", values.auto_fire_period + 1);
        pad_with_spaces(out, 7);
        break;
    case ROW_AUTO_FIRE:
        std::snprintf(out, 16, "%s", values.auto_fire_enabled ? "yes" : "no");
        pad_with_spaces(out, 4);
        break;
    case ROW_FIRE_BUTTON:
        std::snprintf(out, 16, "%s", values.auto_fire_button ? "2" : "1");
        pad_with_spaces(out, 4);
        break;
    default: break;
    }
}

void load_joystick_copy() {
    joystick_copy.active_joystick = app_state.active_joystick;
    joystick_copy.reverse_analog = app_state.reverse_analog;
    joystick_copy.auto_fire_period = app_state.auto_fire_period;
    joystick_copy.auto_fire_enabled = app_state.auto_fire_enabled;
    joystick_copy.auto_fire_button = app_state.auto_fire_button;
}

// The three plain values are assigned directly. The two auto-fire values are compared with
// app_state first, so an unchanged one does not call its setter.
void store_joystick_copy() {
    app_state.reverse_analog = joystick_copy.reverse_analog;
    app_state.active_joystick = joystick_copy.active_joystick;
    app_state.auto_fire_period = joystick_copy.auto_fire_period;
    // The setters first let go of a fire button that auto-fire holds down.
    if (joystick_copy.auto_fire_enabled != app_state.auto_fire_enabled)
        set_auto_fire_enabled(joystick_copy.auto_fire_enabled);
    if (joystick_copy.auto_fire_button != app_state.auto_fire_button)
        set_auto_fire_button(joystick_copy.auto_fire_button);
}

void draw_joystick_menu() {
    draw_help_background();
    for (int row = 0; row < JOYSTICK_MENU_ROWS; ++row) {
        const uint16_t pixel = menu_colour(row == joystick_cursor ? COLOUR_CURSOR : COLOUR_ROW);
        draw_text(10, ROW_Y[row], ROW_LABELS[row], pixel);
        if (row == joystick_cursor) draw_cursor_marker(ROW_Y[row], pixel);
        if (row <= ROW_FIRE_BUTTON) {
            char value[16];
            joystick_value_text(joystick_copy, row, value);
            draw_text(140, ROW_Y[row], value, pixel);
        }
    }
    draw_game_title(170);  // the joystick number ends by column 164
}

int run_joystick_menu() {
    wait_host_release();
    load_joystick_copy();
    MenuStep step = MENU_START;
    for (;;) {
        draw_joystick_menu();
        flip_screen();
        const uint32_t held = menu_next(step, MenuWait::PRESSED).buttons;
        MenuResult outcome = MENU_KEEP;
        // Tested first, so it wins over any button held with it. The joystick edits are still
        // stored before the menu closes.
        if (held & BUTTON_RTRIGGER) {
            // Resets the front-end settings, not the joystick values.
            show_settings_reset();
            store_joystick_copy();
            outcome = MENU_LEAVE;
        } else if (held == BUTTON_RIGHT) {
            outcome = row_action(joystick_cursor, +1);
        } else if (held == BUTTON_LEFT) {
            outcome = row_action(joystick_cursor, -1);
        } else if (held == BUTTON_A || held == BUTTON_B) {
            outcome = row_action(joystick_cursor, 0);
        } else if (held & BUTTON_UP) {
            joystick_cursor = cursor_step(joystick_cursor, JOYSTICK_MENU_ROWS, -1);
        } else if (held & BUTTON_DOWN) {
            joystick_cursor = cursor_step(joystick_cursor, JOYSTICK_MENU_ROWS, +1);
        } else if (held & BUTTON_Y) {
            outcome = MENU_LEAVE;
        } else if (held & BUTTON_SELECT) {
            // Takes the same path as the "Back to Menu" row, so SELECT stores the edits.
            outcome = row_action(ROW_BACK, 0);
        }
        if (menu_done(step, outcome)) return leave_menu();
    }
}
