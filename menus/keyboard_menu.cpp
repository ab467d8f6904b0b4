/*
 * Edits a working copy of the three key maps and writes it to the live maps only when it is
 * stored. run_keyboard_menu draws, waits for a button reading and sends it to row_action, or to
 * the on-screen keyboard while that is open. keyboard_cursor chooses the row and edited_map the
 * map whose entries rows 2..16 show and change, and both outlive the menu. Leaving with Back to
 * Menu or SELECT stores the copy, while Y drops whatever was not stored.
 */
#include "menus/keyboard_menu.h"

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/graphics.h"
#include "input/bixmor.h"
#include "input/bixmor_skins.h"
#include "input/mapping_files.h"
#include "menus/file_manager.h"
#include "menus/menu_kit.h"

int keyboard_cursor = 17;
int edited_map = UNASSIGNED;
KeyMaps keyboard_copy;

namespace {

// Values are row indexes into ROW_LABELS. Rows 2..16 have no name here because key_row_host_key
// recognises them; ROW_LOAD resumes at 17, so ROW_BACK is 21.
enum Row {
    ROW_SKIN = 0, ROW_MAPPING = 1, ROW_LOAD = 17, ROW_SAVE, ROW_HOTKEYS, ROW_RESET, ROW_BACK
};

const char* const ROW_LABELS[KEYBOARD_MENU_ROWS] = {
    "Skin     :", "Mapping  :", "Up       :", "Down     :", "Left     :", "Right    :",
    "B        :", "Y        :", "X        :", "A        :", "LTrigger :", "RTrigger :",
    "JoyFire  :", "JoyUp    :", "JoyDown  :", "JoyLeft  :", "JoyRight :", "Load Keyboard",
    "Save Keyboard", "Set Hotkeys", "Reset Keyboard", "Back to Menu"};

// Host key edited by rows 2..16.
constexpr int ROW_HOST_KEYS[LAST_KEY_ROW - FIRST_KEY_ROW + 1] = {0, 2, 3, 1, 6, 7, 4, 5, 10, 11, 12, 13, 15, 16, 14};

constexpr int MESSAGE_X = 180, MESSAGE_Y = 80;

// The command rows stand one blank line below the key rows: row 16 is at y 165 and row 17 at 185,
// not 175.
int row_y(int row) { return row <= LAST_KEY_ROW ? 5 + 10 * row : 185 + 10 * (row - ROW_LOAD); }

// The on-screen keyboard's console-switch characters.
struct SwitchKey {
    uint32_t character;
    int code;
};
constexpr SwitchKey SWITCH_KEYS[] = {{27, 12}, {26, 13}, {25, 14}, {23, 15}, {24, 16}};

void show_message(const char* text, MenuColour colour) {
    show_menu_status(draw_keyboard_menu, MESSAGE_X, MESSAGE_Y, text, colour);
}

// "Set Hotkeys" and "Reset Keyboard": the live maps change at once.
void change_live_maps(const char* text, void (*change)()) {
    show_message(text, COLOUR_FAILURE);
    change();
    load_keyboard_copy();
}

// The rule runs on every switch, so a map selector just set in the standard map is already in the
// left and right maps when they are shown.
void switch_map(int direction) {
    edited_map = next_edited_map(edited_map, direction);
    apply_shift_rule(keyboard_copy);
}

// Wraps at both ends, and direction 0 (A or B) steps back like LEFT. With no skins it returns
// early, since the wrap would otherwise produce index -1.
void step_skin(int direction) {
    if (bixmor_skin_count <= 0) return;
    int index = bixmor_skin_index + (direction > 0 ? 1 : -1);
    if (index >= bixmor_skin_count) index = 0;
    if (index < 0) index = bixmor_skin_count - 1;
    bixmor_skin_index = index;
    bixmor_reload_skin();
}

// Key rows are handled before the switch and touch only the working copy. The result tells
// menu_done whether to keep the held buttons, forget them or leave.
MenuResult row_action(int row, int direction) {
    const int host_key = key_row_host_key(row);
    if (host_key >= 0) {
        int& entry = edited_entries(keyboard_copy, edited_map)[host_key];
        entry = cycle_key_value(entry, direction);
        return MENU_KEEP;
    }
    switch (row) {
    case ROW_SKIN: step_skin(direction); return MENU_KEEP;
    case ROW_MAPPING: switch_map(direction); return MENU_KEEP;
    case ROW_LOAD: {
        const int result = run_file_manager(FILE_KEYMAP);
        if (result == 1) show_message("File loaded !", COLOUR_NOTICE);
        else if (result == -1) show_message("Can't load file !", COLOUR_FAILURE);
        // Runs whatever the file manager returned, so edits not stored are lost even when no file
        // was loaded. The view goes back to the standard map.
        load_keyboard_copy();
        edited_map = UNASSIGNED;
        return MENU_FORGET;
    }
    case ROW_SAVE:
        // Stored before saving, so the edits take effect in the live maps even if the file can't
        // be written.
        store_keyboard_copy();
        if (save_game_key_map() == 0) show_message("File saved !", COLOUR_NOTICE);
        else show_message("Can't save file !", COLOUR_FAILURE);
        return MENU_KEEP;
    case ROW_HOTKEYS: change_live_maps("Set Hotkeys !", restore_hotkeys); return MENU_KEEP;
    case ROW_RESET: change_live_maps("Reset Keyboard !", set_default_key_maps); return MENU_KEEP;
    case ROW_BACK:
        store_keyboard_copy();
        wait_host_release();
        return MENU_LEAVE;
    default: return MENU_KEEP;
    }
}

}  // namespace

int cycle_key_value(int value, int direction) {
    // Stepped in a wider type: a file may hold any int, and INT_MAX + 1 would overflow.
    const long long stepped = (long long)value + (direction < 0 ? -1 : direction > 0 ? 1 : 0);
    // Values form a ring from SHIFT_RIGHT_MAP (-3) to the last control code (27): 27 stepped up
    // gives -3, and -3 stepped down gives 27. A value outside the ring is pulled in even with
    // direction 0, so 100 becomes -3.
    if (stepped < SHIFT_RIGHT_MAP) return CONTROL_CODE_COUNT - 1;
    if (stepped > CONTROL_CODE_COUNT - 1) return SHIFT_RIGHT_MAP;
    return int(stepped);
}

int next_edited_map(int map, int direction) {
    if (direction > 0) {
        if (map == UNASSIGNED) return SHIFT_LEFT_MAP;
        if (map == SHIFT_LEFT_MAP) return SHIFT_RIGHT_MAP;
        return UNASSIGNED;
    }
    if (map == UNASSIGNED) return SHIFT_RIGHT_MAP;
    if (map == SHIFT_RIGHT_MAP) return SHIFT_LEFT_MAP;
    return UNASSIGNED;
}

// Works one way only: a selector in the standard map overwrites the same key in the other two.
// Changing that standard entry later does not bring back what they held before.
void apply_shift_rule(KeyMaps& maps) {
    for (int k = 0; k < HOST_KEY_COUNT; ++k) {
        const int e = maps.standard[k];
        if (e == SHIFT_LEFT_MAP || e == SHIFT_RIGHT_MAP) maps.left[k] = maps.right[k] = e;
    }
}

// Numbers without a name are shown as "KEY n"; the longest, "KEY -2147483648", has 15 characters
// and so exceeds the padding width but not the buffer.
void key_value_text(int value, char* out) {
    if (value >= 0 && value < CONTROL_CODE_COUNT)
        std::snprintf(out, 33, "%s", CONTROL_NAMES[value].name);
    else if (value == UNASSIGNED)
        std::snprintf(out, 33, "UNASSIGNED");
    else if (value == SHIFT_LEFT_MAP)
        std::snprintf(out, 33, "L MAPPING");
    else if (value == SHIFT_RIGHT_MAP)
        std::snprintf(out, 33, "R MAPPING");
    else
        std::snprintf(out, 33, "KEY %d", value);
    // Padded, never cut: a long number from a key-map file is shown whole.
    if (std::strlen(out) < size_t(KEY_VALUE_WIDTH)) pad_with_spaces(out, KEY_VALUE_WIDTH);
}

int keyboard_console_key(uint32_t character) {
    for (const SwitchKey& s : SWITCH_KEYS)
        if (s.character == character) return s.code;
    return -1;
}

int key_row_host_key(int row) {
    if (row < FIRST_KEY_ROW || row > LAST_KEY_ROW) return -1;
    return ROW_HOST_KEYS[row - FIRST_KEY_ROW];
}

// Returns a pointer into maps, so writing through it edits that map in place. A value that is
// neither shift map gives the standard map.
int* edited_entries(KeyMaps& maps, int map) {
    if (map == SHIFT_LEFT_MAP) return maps.left;
    if (map == SHIFT_RIGHT_MAP) return maps.right;
    return maps.standard;
}

void load_keyboard_copy() {
    std::memcpy(keyboard_copy.standard, standard_map, sizeof keyboard_copy.standard);
    std::memcpy(keyboard_copy.left, left_map, sizeof keyboard_copy.left);
    std::memcpy(keyboard_copy.right, right_map, sizeof keyboard_copy.right);
}

// The rule runs again here because a selector may have been set since the last map switch.
void store_keyboard_copy() {
    apply_shift_rule(keyboard_copy);
    std::memcpy(standard_map, keyboard_copy.standard, sizeof keyboard_copy.standard);
    std::memcpy(left_map, keyboard_copy.left, sizeof keyboard_copy.left);
    std::memcpy(right_map, keyboard_copy.right, sizeof keyboard_copy.right);
}

void draw_keyboard_menu() {
    draw_help_background();
    // The title shares the top line with the skin name, so its left limit moves to one character
    // past the name. 90 holds when no skin is selected.
    int title_left = 90;
    for (int row = 0; row < KEYBOARD_MENU_ROWS; ++row) {
        MenuColour colour = COLOUR_ROW;
        if (row == keyboard_cursor) colour = COLOUR_CURSOR;
        else if (row == ROW_MAPPING) colour = COLOUR_HELP;
        const uint16_t pixel = menu_colour(colour);
        const int y = row_y(row);
        draw_text(10, y, ROW_LABELS[row], pixel);
        if (row == keyboard_cursor) draw_cursor_marker(y, pixel);
        char value[64] = "";
        if (row == ROW_SKIN) {
            if (bixmor_skin_index >= 0 && bixmor_skin_index < bixmor_skin_count) {
                std::snprintf(value, 30, "%s", bixmor_skins[bixmor_skin_index]);
                // Keeps only the part before the first slash; without one, this rewrites the
                // existing terminator.
                value[std::strcspn(value, "/")] = '\0';
                title_left = 80 + FONT_WIDTH * (int(std::strlen(value)) + 1);
            }
        } else if (row == ROW_MAPPING) {
            std::snprintf(value, sizeof value, "%s",
                          edited_map == SHIFT_LEFT_MAP    ? "left"
                          : edited_map == SHIFT_RIGHT_MAP ? "right"
                                                          : "standard");
            pad_with_spaces(value, 20);
        } else if (key_row_host_key(row) >= 0) {
            key_value_text(edited_entries(keyboard_copy, edited_map)[key_row_host_key(row)], value);
        } else {
            // The command rows have a label but no value.
            continue;
        }
        draw_text(80, y, value, pixel);
    }
    draw_game_title(title_left);
}

void run_keyboard_menu() {
    wait_host_release();
    load_keyboard_copy();
    bool keyboard_open = false;
    MenuStep step = MENU_START;
    for (;;) {
        draw_keyboard_menu();
        if (keyboard_open) {
            bixmor_move(-10, -50);
            bixmor_draw(app_state.bixmor_trans != 0);
        }
        flip_screen();
        // Takes every reading, not just presses, because the on-screen keyboard is fed from the
        // same loop. With nothing held, no branch below matches and the menu simply redraws.
        const HostButtons now = menu_next(step, MenuWait::ANY);
        if (keyboard_open) {
            // Signed, so the negative results can be compared: 1 and 2 close the keyboard, 3 and
            // above are typed characters, 0 and -1 mean nothing for the menu to do, and anything
            // lower lets the buttons drive the menu.
            const int32_t typed = int32_t(bixmor_input(now));
            if (typed == 1 || typed == 2) {
                wait_host_release();
                keyboard_open = false;
                continue;
            }
            if (typed >= 3) {
                const int code = keyboard_console_key(uint32_t(typed));
                const int host_key = key_row_host_key(keyboard_cursor);
                // Both checks are needed: not every character is a console switch, and the cursor
                // can be moved off the key rows while the keyboard is open.
                if (code >= 0 && host_key >= 0) edited_entries(keyboard_copy, edited_map)[host_key] = code;
                continue;
            }
            if (typed >= -1) continue;
        }
        const uint32_t held = now.buttons;
        MenuResult outcome = MENU_KEEP;
        // The triggers come first and win over other buttons. LEFT, RIGHT, A and B must be held
        // alone, whereas UP and DOWN count in combination, so UP with LEFT moves the cursor and
        // changes no value.
        if (held & BUTTON_LTRIGGER) {
            switch_map(-1);
            wait_host_release();
        } else if (held & BUTTON_RTRIGGER) {
            switch_map(+1);
            wait_host_release();
        } else if (held == BUTTON_LEFT) {
            outcome = row_action(keyboard_cursor, -1);
        } else if (held == BUTTON_RIGHT) {
            outcome = row_action(keyboard_cursor, +1);
        } else if (held == BUTTON_B || held == BUTTON_A) {
            outcome = row_action(keyboard_cursor, 0);
        } else if (held & BUTTON_UP) {
            keyboard_cursor = cursor_step(keyboard_cursor, KEYBOARD_MENU_ROWS, -1);
        } else if (held & BUTTON_DOWN) {
            keyboard_cursor = cursor_step(keyboard_cursor, KEYBOARD_MENU_ROWS, +1);
        } else if (held & BUTTON_Y) {
            wait_host_release();
            return;
        } else if (held & BUTTON_SELECT) {
            outcome = row_action(ROW_BACK, 0);
        } else if (held & BUTTON_START) {
            keyboard_open = true;
            // Typing needs a host key to assign, so from any other row the cursor jumps to the
            // first key row.
            if (key_row_host_key(keyboard_cursor) < 0) keyboard_cursor = FIRST_KEY_ROW;
        }
        if (menu_done(step, outcome)) return;
    }
}
