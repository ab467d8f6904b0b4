/*
 * Runs the main menu over the paused game and opens the other screens from it. run_main_menu loops
 * over drawing, waiting for a press and passing it to row_action, whose MenuResult decides whether
 * the menu stays or closes. Every way back to the game goes through return_to_game, which undoes
 * the pause. The three slot rows share current_slot, so choosing a slot on one of them chooses it
 * for all.
 */
#include "menus/menu.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <ctime>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "app/services.h"
#include "cheats/cheat_menu.h"
#include "core/Zenthorix.h"
#include "editor/comment_editor.h"
#include "host/clock.h"
#include "menus/file_manager.h"
#include "menus/help_viewer.h"
#include "menus/joystick_menu.h"
#include "menus/keyboard_menu.h"
#include "menus/settings.h"
#include "menus/settings_file.h"
#include "menus/slots.h"

// A Row value, 6 being ROW_LOAD_ROM. It is not reset on opening, so the menu comes back on the row
// last used.
int main_menu_cursor = 6;

namespace {

constexpr int MAIN_MENU_ROWS = 15;
// Indexed by Row, with larger gaps between groups. The slot rows at 35, 45 and 55 line up with the
// slot list's first lines.
constexpr int ROW_Y[MAIN_MENU_ROWS] = {5, 15, 35, 45, 55, 75, 95, 115, 125, 135, 145, 155, 175, 185, 205};
constexpr int MESSAGE_X = 90, MESSAGE_Y = 110;

// The order must match ROW_Y and LABELS, which are indexed by these values.
enum Row {
    ROW_SCREENSHOT, ROW_VOLUME, ROW_LOAD_SLOT, ROW_SAVE_SLOT, ROW_DELETE_SLOT, ROW_HELP,
    ROW_LOAD_ROM, ROW_COMMENT, ROW_CHEATS, ROW_KEYBOARD, ROW_JOYSTICK, ROW_SETTINGS,
    ROW_RESET, ROW_BACK, ROW_EXIT
};

const char* row_label(int row) {
    static const char* const LABELS[MAIN_MENU_ROWS] = {
        "Save Screenshot :", "Volume          :", "Load Slot", "Save Slot", "Delete Slot",
        "Help", "Load Rom", nullptr, "Cheats", "Keyboard", "Joystick", "Settings",
        "Reset Atari", "Back to Atari", "Exit"};
    // Has to come before the table lookup, because this row's entry there is null.
    if (row == ROW_COMMENT) return app_state.comment_present ? "View comment" : "New comment";
    return LABELS[row];
}

void show_status(const char* text, MenuColour colour) {
    show_menu_status(draw_main_menu, MESSAGE_X, MESSAGE_Y, text, colour);
}

// The volume when the menu opened, compared on the way out so that the volume file is written only
// after a change.
int opening_volume;

// The button that closed the menu must be up before the game runs again, or the game could see it
// held. Both surfaces are cleared before the sound resumes.
int return_to_game() {
    if (get_volume() != opening_volume) write_volume_file();
    wait_host_release();
    clear_screen();
    fill_work_surface(0);
    resume_audio();
    return 1;
}

// Asked before a save replaces another game's state: B says yes, any other button no.
bool confirm_overwrite() {
    draw_main_menu();
    draw_text(MESSAGE_X, MESSAGE_Y, "press B to overwrite !", menu_colour(COLOUR_FAILURE));
    flip_screen();
    // The B that chose the row may still be down and would count as the answer, so the release
    // comes first. The press is kept in b before the second wait for release.
    wait_host_release();
    HostButtons b;
    while (!read_buttons(b)) SDL_Delay(10);
    wait_host_release();
    return b.buttons & BUTTON_B;
}

// direction is -1 for LEFT, +1 for RIGHT and 0 for A or B. Most rows ignore it; the volume only
// moves with LEFT or RIGHT, and the slot rows change slot with those and act on 0.
MenuResult row_action(int row, int direction) {
    switch (row) {
    case ROW_SCREENSHOT:
        request_screenshot();
        return MENU_LEAVE;
    case ROW_VOLUME:
        if (direction < 0) volume_down();
        else if (direction > 0) volume_up();
        // A held LEFT or RIGHT then repeats every 50 ms instead of 150 ms.
        return MENU_STEP;
    case ROW_LOAD_SLOT:
    case ROW_SAVE_SLOT:
    case ROW_DELETE_SLOT:
        if (direction != 0) {
            // Adding the count keeps the remainder from going negative: LEFT from slot 0 gives the
            // last slot, not -1.
            current_slot = (current_slot + direction + SAVE_SLOT_COUNT) % SAVE_SLOT_COUNT;
            return MENU_KEEP;
        }
        // Saving is the one slot action that makes sense on an empty slot, so it skips this check.
        if (row != ROW_SAVE_SLOT && !app_state.save_slots[current_slot].used) {
            show_status("Slot is empty !", COLOUR_NOTICE);
            return MENU_KEEP;
        }
        if (row == ROW_LOAD_SLOT && slot_of_other_game(current_slot)) {
            show_status("Slot of other game !", COLOUR_FAILURE);
        } else if (row == ROW_LOAD_SLOT) {
            if (load_slot(current_slot) == 0) {
                show_status("File loaded !", COLOUR_NOTICE);
                return MENU_LEAVE;
            }
            show_status("Can't load file !", COLOUR_FAILURE);
        } else if (row == ROW_SAVE_SLOT) {
            // Another game of the same name saved here: its state goes only when the user says so.
            if (slot_of_other_game(current_slot) && !confirm_overwrite()) return MENU_FORGET;
            if (save_slot(current_slot) == 0) show_status("File saved !", COLOUR_NOTICE);
            else show_status("Can't save file !", COLOUR_FAILURE);
        } else {
            if (!menu_confirm(draw_main_menu, MESSAGE_X, MESSAGE_Y, "press B to confirm !")) return MENU_FORGET;
            if (delete_slot(current_slot) == 0) show_status("File deleted !", COLOUR_NOTICE);
            else show_status("Can't delete file !", COLOUR_FAILURE);
            return MENU_FORGET;
        }
        return MENU_KEEP;
    case ROW_HELP:
        run_help_viewer();
        return MENU_FORGET;
    case ROW_SETTINGS:
        run_settings_menu();
        return MENU_FORGET;
    case ROW_LOAD_ROM: {
        int result = run_file_manager(FILE_CARTRIDGE);
        // 1 means loaded and goes straight to the game, -1 is a failure that gets a message, and
        // any other result returns to the menu silently.
        if (result == 1) {
            show_status("File loaded !", COLOUR_NOTICE);
            return MENU_LEAVE;
        }
        if (result == -1) show_status("Can't load file !", COLOUR_FAILURE);
        return MENU_FORGET;
    }
    case ROW_KEYBOARD:
        run_keyboard_menu();
        return MENU_FORGET;
    case ROW_JOYSTICK:
        run_joystick_menu();
        return MENU_FORGET;
    case ROW_CHEATS:
        run_cheat_menu();
        return MENU_FORGET;
    case ROW_COMMENT:
        run_comment_editor();
        return MENU_FORGET;
    case ROW_RESET:
        // Shown for its full second before the reset takes place.
        show_status("Reset Atari !", COLOUR_FAILURE);
        Zenthorix::reset();
        return MENU_LEAVE;
    case ROW_BACK:
        return MENU_LEAVE;
    case ROW_EXIT:
        confirm_exit();
        return MENU_KEEP;
    default:
        return MENU_KEEP;
    }
}

}  // namespace

void slot_label(const SaveSlot& slot, char* out, size_t size) {
    if (!slot.used) {
        std::snprintf(out, size, "- empty");
        return;
    }
    // When the state was written, in local time, so the player can tell slots apart.
    const time_t written = time_t(slot.saved_time);
    struct tm local;
    // Falls back to "- used" when no time was recorded, when the time can't be converted, or when
    // the text does not fit. strftime returns 0 in that last case and leaves the buffer undefined,
    // so it is written afresh.
    if (slot.saved_time == 0 || !localtime_r(&written, &local) ||
        std::strftime(out, size, "- %Y-%m-%d %H:%M", &local) == 0)
        std::snprintf(out, size, "- used");
}

// Also serves as the background for messages and questions, which redraw it through a function
// pointer, so it only draws and leaves flipping to the caller.
void draw_main_menu() {
    draw_menu_background();
    for (int row = 0; row < MAIN_MENU_ROWS; ++row) {
        MenuColour colour = COLOUR_ROW;
        if (row == main_menu_cursor) colour = COLOUR_CURSOR;
        else if (row == ROW_HELP) colour = COLOUR_HELP;
        else if (row == ROW_EXIT) colour = COLOUR_EXIT;
        uint16_t pixel = menu_colour(colour);
        draw_text(10, ROW_Y[row], row_label(row), pixel);
        if (row == main_menu_cursor) draw_cursor_marker(ROW_Y[row], pixel);
        if (row == ROW_SCREENSHOT || row == ROW_VOLUME) {
            char value[16];
            std::snprintf(value, sizeof value, "%d",
                          row == ROW_SCREENSHOT ? app_state.screenshot_index : get_volume());
            pad_with_spaces(value, 5);
            draw_text(120, ROW_Y[row], value, pixel);
        }
    }
    for (int slot = 0; slot < SAVE_SLOT_COUNT; ++slot) {
        char text[40];
        // Another game's state says so; this game's say when they were written.
        if (slot_of_other_game(slot)) std::snprintf(text, sizeof text, "%s", slot_label(slot));
        else slot_label(app_state.save_slots[slot], text, sizeof text);
        pad_with_spaces(text, 32);
        draw_text(100, 35 + 10 * slot, text,
                  menu_colour(slot == current_slot ? COLOUR_SLOT : COLOUR_ROW));
    }
    const SaveSlot& slot = app_state.save_slots[current_slot];
    // The selected slot's own picture if it has one loaded, otherwise the general one; with
    // neither, the space stays empty.
    SDL_Surface* picture = slot.thumbnail_loaded ? slot.thumbnail : thumb_image();
    if (picture) blit_surface_at(170, 125, picture);
    draw_game_title(156);  // the first rows' values end at column 150
}

// Returns 0 when the answer is not B. The release is awaited before the question is read, so the
// press that opened it can't confirm it.
int confirm_exit() {
    draw_main_menu();
    draw_text(MESSAGE_X, MESSAGE_Y, "press B to confirm !", menu_colour(COLOUR_FAILURE));
    flip_screen();
    wait_host_release();
    HostButtons b;
    wait_host_button(b);
    if (b.buttons & BUTTON_B) {
        clear_screen();
        quit_program(0);
    }
    wait_host_release();
    return 0;
}

int run_main_menu() {
    pause_audio();
    app_state.screenshot_index = next_screenshot_number();  // the number the next one takes
    opening_volume = get_volume();
    // Keeps the button that opened the menu from acting on its first row choice.
    wait_host_release();
    MenuStep step = MENU_START;
    for (;;) {
        draw_main_menu();
        flip_screen();
        const uint32_t held = menu_next(step, MenuWait::PRESSED).buttons;
        MenuResult outcome = MENU_KEEP;
        if (held & BUTTON_LTRIGGER) {
            run_settings_menu();
            outcome = MENU_FORGET;
        } else if (held & BUTTON_RTRIGGER) {
            // A shoulder is easily pressed by mistake: the shortcut asks first.
            outcome = menu_confirm(draw_main_menu, MESSAGE_X, MESSAGE_Y, "press B to confirm !")
                          ? row_action(ROW_RESET, 0)
                          : MENU_FORGET;
        } else if (held == BUTTON_LEFT) {
            outcome = row_action(main_menu_cursor, -1);
        } else if (held == BUTTON_RIGHT) {
            outcome = row_action(main_menu_cursor, +1);
        } else if (held == BUTTON_B || held == BUTTON_A) {
            outcome = row_action(main_menu_cursor, 0);
        } else if (held & BUTTON_UP) {
            main_menu_cursor = cursor_step(main_menu_cursor, MAIN_MENU_ROWS, -1);
        } else if (held & BUTTON_DOWN) {
            main_menu_cursor = cursor_step(main_menu_cursor, MAIN_MENU_ROWS, +1);
        } else if (held & (BUTTON_Y | BUTTON_SELECT)) {
            outcome = MENU_LEAVE;
        }
        if (menu_done(step, outcome)) return return_to_game();
    }
}
