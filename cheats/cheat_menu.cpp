/*
 * Runs the cheat menu: it searches the console's RAM for an address to cheat on, turns matches
 * into cheat entries, and edits, loads and saves those entries. A search compares a snapshot of
 * RAM with its present contents, keeping addresses that held one chosen byte then and hold another
 * now. The menu loop draws, waits for buttons and passes them on; row actions change the shared
 * cheat table, cursor and scan values, which the next drawing reads back. A second loop shows the
 * import list and parses the chosen line into one entry.
 */
#include "cheats/cheat_menu.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "app/graphics.h"
#include "app/services.h"
#include "cheats/cheats.h"
#include "core/Memory.h"
#include "editor/editor.h"
#include "menus/file_manager.h"
#include "menus/keyboard_menu.h"

// Row 11 is ROW_LOAD, so the cursor first stands on "Load cheat".
int cheat_cursor = 11;
int current_cheat = 0;
uint8_t scan_old = 3, scan_new = 3, poke_value = 3;
// Null until the first take_ram_snapshot, which allocates it; later snapshots reuse the same
// buffer.
uint8_t* ram_snapshot = nullptr;
// Counts every match, also those beyond the end of match_list, so it must be capped at
// MATCH_LIST_SIZE before it serves as a bound for the list.
int match_count = 0;
uint16_t match_list[MATCH_LIST_SIZE];
int import_cursor = 0, import_top = 0;

namespace {

// The values index ROW_LABELS and ROW_Y, so all three must keep the same order. Drawing also
// relies on the three byte rows coming first, up to ROW_POKE_VALUE.
enum Row {
    ROW_SCAN_OLD, ROW_SCAN_NEW, ROW_POKE_VALUE, ROW_ADD, ROW_SAVE_RAM, ROW_ENABLE, ROW_ALL, ROW_VALUE,
    ROW_IMPORT, ROW_EDIT, ROW_DELETE, ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK
};

const char* const ROW_LABELS[CHEAT_MENU_ROWS] = {
    "Scan Old   :", "Scan New   :", "Poke Value :", "Add Cheat  :", "Save RAM",  "Enable : ",
    "All    : ",    "Value  : ",    "Import : ",    "Edit   : ",    "Delete : ", "Load cheat",
    "Save cheat",   "Reset cheat",  "Back to Menu"};
constexpr int ROW_Y[CHEAT_MENU_ROWS] = {5, 15, 25, 35, 45, 65, 75, 85, 95, 105, 125, 175, 185, 195, 215};

constexpr int VALUE_X = 90;
constexpr int MESSAGE_X = 150, MESSAGE_Y = 180;
constexpr MenuColour COLOUR_DELETE = {255, 255, 0};
constexpr uint32_t QUIT_BUTTONS = BUTTON_START | BUTTON_LTRIGGER | BUTTON_RTRIGGER;

// The import list in the text editor.
void edit_import_list() {
    char path[PATH_LENGTH];
    if (import_list_path(path)) run_editor(path);
}

// Reads ram_snapshot without a check: callers return early while it is null.
bool matches(uint32_t address) {
    return ram_snapshot[address] == scan_old && Memory::ram()[address] == scan_new;
}

void show_status(const char* text, MenuColour colour) {
    show_menu_status(draw_cheat_menu, MESSAGE_X, MESSAGE_Y, text, colour);
}

// Adding CHEAT_COUNT keeps the left side of % from going negative: LEFT on cheat 0 gives
// CHEAT_COUNT - 1, and RIGHT on the last one gives 0.
void step_current_cheat(int direction) {
    current_cheat = (current_cheat + direction + CHEAT_COUNT) % CHEAT_COUNT;
}

bool current_is_empty() {
    if (app_state.cheats[current_cheat].state != 0) return false;
    show_status("Cheat is empty !", COLOUR_NOTICE);
    return true;
}

void reset_cheats() {
    show_status("Reset cheat !", COLOUR_NOTICE);
    clear_all_cheats();
}

// direction is -1 / +1 for LEFT / RIGHT and 0 for A and B; step is +1 for A, -1 for B.
MenuResult row_action(int row, int direction, int step) {
    switch (row) {
    case ROW_SCAN_OLD:
    case ROW_SCAN_NEW:
    case ROW_POKE_VALUE: {
        uint8_t& value = row == ROW_SCAN_OLD ? scan_old : row == ROW_SCAN_NEW ? scan_new : poke_value;
        // The cast wraps the byte: LEFT on 00 gives FF, RIGHT on FF gives 00. A and B come with
        // direction 0, so they leave the value alone and only scan again.
        value = uint8_t(value + direction);
        scan_ram();
        return MENU_KEEP;
    }
    case ROW_ADD:
        if (match_count == 0) show_status("No address to add !", COLOUR_NOTICE);
        else add_matching_cheats();
        return MENU_KEEP;
    case ROW_SAVE_RAM:
        take_ram_snapshot();
        // Scanned again at once because the old matches refer to the previous snapshot. Old and
        // new bytes are now equal everywhere, so there are matches only if scan_old equals
        // scan_new.
        scan_ram();
        show_status("Ram saved !", COLOUR_NOTICE);
        return MENU_KEEP;
    case ROW_ENABLE:
        if (direction != 0) {
            step_current_cheat(direction);
        } else if (!current_is_empty()) {
            CheatEntry& cheat = app_state.cheats[current_cheat];
            // State 1 is on and 2 is off; 0 marks an empty entry, which current_is_empty has
            // already turned away.
            cheat.state = cheat.state == 1 ? 2 : 1;
        }
        return MENU_KEEP;
    case ROW_ALL:
        if (!switch_all_cheats()) show_status("Cheats are empty !", COLOUR_NOTICE);
        return MENU_KEEP;
    case ROW_VALUE:
        // For B, uint8_t(-1) is 255, so stepping down relies on eight-bit wrap-around: 10 + FF =
        // 10F hex, kept as 0F.
        if (direction != 0) step_current_cheat(direction);
        else if (!current_is_empty()) app_state.cheats[current_cheat].value += uint8_t(step);
        return MENU_KEEP;
    case ROW_IMPORT: {
        if (direction != 0) {
            step_current_cheat(direction);
            return MENU_KEEP;
        }
        // An import fills the first empty entry; with none left it replaces the current cheat.
        const int empty = first_empty_cheat();
        run_import_view(empty >= 0 ? empty : current_cheat);
        return MENU_FORGET;
    }
    case ROW_EDIT:
        edit_import_list();
        return MENU_FORGET;
    case ROW_DELETE:
        if (direction != 0) step_current_cheat(direction);
        else if (!current_is_empty()) clear_cheat(app_state.cheats[current_cheat]);
        return MENU_KEEP;
    case ROW_LOAD: {
        // Only 1 and -1 are reported; any other result returns to the menu without a message.
        const int result = run_file_manager(FILE_CHEAT);
        if (result == 1) show_status("File loaded !", COLOUR_NOTICE);
        else if (result == -1) show_status("Can't load file !", COLOUR_FAILURE);
        return MENU_FORGET;
    }
    case ROW_SAVE:
        if (write_cheat_file() == 0) show_status("File saved !", COLOUR_NOTICE);
        else show_status("Can't save file !", COLOUR_FAILURE);
        return MENU_FORGET;
    case ROW_RESET:
        reset_cheats();
        return MENU_KEEP;
    case ROW_BACK:
        return MENU_LEAVE;
    default:
        return MENU_KEEP;
    }
}

void draw_import_view() {
    draw_help_background();
    for (int k = 0; k < IMPORT_VIEW_ROWS; ++k) {
        const int line = import_top + k;
        if (line >= import_line_count) break;
        char text[IMPORT_LINE_WIDTH + 1];
        std::snprintf(text, sizeof text, "%s", import_lines[line]);
        pad_with_spaces(text, IMPORT_LINE_WIDTH);
        draw_text(0, 5 + 10 * k, text, menu_colour(line == import_cursor ? COLOUR_SLOT : COLOUR_ROW));
    }
    flip_screen();
}

// The cursor is brought into the list first, since the scrolling follows it. An empty list gives
// cursor 0 and top 0. A cursor one row below the view moves the top down by one; one above the
// view becomes the new top.
void keep_import_cursor_visible() {
    const int last_line = import_line_count > 0 ? import_line_count - 1 : 0;
    if (import_cursor > last_line) import_cursor = last_line;
    if (import_cursor < 0) import_cursor = 0;
    if (import_top > import_cursor) import_top = import_cursor;
    if (import_cursor - import_top > IMPORT_VIEW_ROWS - 1) import_top = import_cursor - (IMPORT_VIEW_ROWS - 1);
}

}  // namespace

void take_ram_snapshot() {
    if (!ram_snapshot) ram_snapshot = new uint8_t[Memory::MEMORY_SIZE];
    std::memcpy(ram_snapshot, Memory::ram(), Memory::MEMORY_SIZE);
}

void scan_ram() {
    match_count = 0;
    if (!ram_snapshot) return;
    for (uint32_t address = 0; address < Memory::MEMORY_SIZE; ++address) {
        if (!matches(address)) continue;
        if (match_count < MATCH_LIST_SIZE) match_list[match_count] = uint16_t(address);
        ++match_count;
    }
}

// Each buffer needs MATCH_LINE_WIDTH + 1 bytes. The result is the number of lines worth drawing,
// five addresses to a line: with seven listed matches the first line gets five, the second two,
// and the result is 2.
int match_lines(char* out_first, char* out_second) {
    out_second[0] = '\0';
    if (match_count == 0) {
        std::snprintf(out_first, MATCH_LINE_WIDTH + 1, "No match");
        pad_with_spaces(out_first, MATCH_LINE_WIDTH);
        return 1;
    }
    const int shown = match_count < MATCH_LIST_SIZE ? match_count : MATCH_LIST_SIZE;
    char* lines[2] = {out_first, out_second};
    for (int line = 0; line < 2; ++line) {
        char text[64];  // five addresses and " ... (65536)" at most
        int length = 0;
        for (int i = 5 * line; i < shown && i < 5 * line + 5; ++i)
            length += std::snprintf(text + length, sizeof text - size_t(length), i == 5 * line ? "%04X" : ",%04X",
                                    match_list[i]);
        // The total is added only when the list could not hold all matches, as the addresses alone
        // would then look complete.
        if (line == 1 && match_count > MATCH_LIST_SIZE)
            std::snprintf(text + length, sizeof text - size_t(length), " ... (%d)", match_count);
        else
            text[length] = '\0';
        pad_with_spaces(text, MATCH_LINE_WIDTH);
        std::memcpy(lines[line], text, MATCH_LINE_WIDTH + 1);
    }
    return shown > 5 ? 2 : 1;
}

// An enabled entry at 2200 with value 03 and the name "Lives" reads "[X] 2200-03 Lives"; a
// disabled one has a blank between the brackets.
void cheat_list_line(const CheatEntry& entry, char* out) {
    char text[64];
    if (entry.state == 0)
        std::snprintf(text, sizeof text, "[ ]     -   Empty");
    else
        std::snprintf(text, sizeof text, "[%c] %04X-%02X %s", entry.state == 1 ? 'X' : ' ', entry.address,
                      entry.value, entry.name);
    pad_with_spaces(text, CHEAT_LINE_WIDTH);
    std::memcpy(out, text, CHEAT_LINE_WIDTH + 1);
}

int first_empty_cheat() {
    for (int i = 0; i < CHEAT_COUNT; ++i)
        if (app_state.cheats[i].state == 0) return i;
    return -1;
}

// Tests RAM itself instead of match_list, so the list's size does not limit it. With three empty
// entries and ten matches, the three lowest addresses are added. Returns how many were added, 0
// without a snapshot.
int add_matching_cheats() {
    if (!ram_snapshot) return 0;
    int wanted = 0;
    for (const CheatEntry& c : app_state.cheats) wanted += c.state == 0;
    // With the table full, one match is still taken, and it overwrites the current cheat.
    if (wanted == 0) wanted = 1;
    int added = 0;
    for (uint32_t address = 0; address < Memory::MEMORY_SIZE && added < wanted; ++address) {
        if (!matches(address)) continue;
        const int empty = first_empty_cheat();
        CheatEntry& cheat = app_state.cheats[empty >= 0 ? empty : current_cheat];
        clear_cheat(cheat);
        // Marks the entry as used, so that first_empty_cheat finds another one on the next pass.
        cheat.state = 1;
        cheat.address = uint16_t(address);
        cheat.value = poke_value;
        std::snprintf(cheat.name, sizeof cheat.name, "Cheat %04X", unsigned(address));
        ++added;
    }
    return added;
}

bool switch_all_cheats() {
    // 0 means that no used cheat has been met yet. States 2, 0, 1 become 1, 0, 1: the first used
    // one was off, so all go on and the empty one stays empty. If it is still 0 at the end, all
    // were empty.
    uint8_t new_state = 0;
    for (CheatEntry& c : app_state.cheats) {
        if (c.state == 0) continue;
        // The first cheat decides; the others follow it.
        if (new_state == 0) new_state = c.state == 1 ? 2 : 1;
        c.state = new_state;
    }
    return new_state != 0;
}

void draw_cheat_menu() {
    draw_help_background();
    for (int row = 0; row < CHEAT_MENU_ROWS; ++row) {
        MenuColour colour = COLOUR_ROW;
        if (row == cheat_cursor) colour = COLOUR_CURSOR;
        else if (row == ROW_DELETE) colour = COLOUR_DELETE;
        const uint16_t pixel = menu_colour(colour);
        draw_text(10, ROW_Y[row], ROW_LABELS[row], pixel);
        if (row == cheat_cursor) draw_cursor_marker(ROW_Y[row], pixel);
        if (row <= ROW_POKE_VALUE) {
            char value[8];
            std::snprintf(value, sizeof value, "%02X",
                          row == ROW_SCAN_OLD ? scan_old : row == ROW_SCAN_NEW ? scan_new : poke_value);
            pad_with_spaces(value, 4);
            draw_text(VALUE_X, ROW_Y[row], value, pixel);
        } else if (row == ROW_ADD) {
            char first[MATCH_LINE_WIDTH + 1], second[MATCH_LINE_WIDTH + 1];
            const int lines = match_lines(first, second);
            draw_text(VALUE_X, ROW_Y[ROW_ADD], first, pixel);
            // The second line of addresses goes beside "Save RAM", a row with no value of its own.
            if (lines > 1) draw_text(VALUE_X, ROW_Y[ROW_SAVE_RAM], second, pixel);
        }
    }
    for (int i = 0; i < CHEAT_COUNT; ++i) {
        char line[CHEAT_LINE_WIDTH + 1];
        cheat_list_line(app_state.cheats[i], line);
        draw_text(VALUE_X, 65 + 10 * i, line, menu_colour(i == current_cheat ? COLOUR_SLOT : COLOUR_ROW));
    }
    draw_game_title(VALUE_X + 30);  // right of the first row value
}

MenuResult cheat_menu_act(uint32_t buttons) {
    // Tested before the single triggers: the combination contains both, and the left one would
    // otherwise open the keyboard menu.
    if ((buttons & QUIT_BUTTONS) == QUIT_BUTTONS) quit_program(0);
    if (buttons & BUTTON_LTRIGGER) {
        run_keyboard_menu();
        return MENU_LEAVE;
    }
    if (buttons & BUTTON_RTRIGGER) return row_action(ROW_RESET, 0, 0);
    // Compared with == so that a row acts only when its button is held alone; moving the cursor
    // and leaving accept other buttons alongside.
    if (buttons == BUTTON_LEFT) return row_action(cheat_cursor, -1, 0);
    if (buttons == BUTTON_RIGHT) return row_action(cheat_cursor, +1, 0);
    if (buttons == BUTTON_B) return row_action(cheat_cursor, 0, -1);
    if (buttons == BUTTON_A) return row_action(cheat_cursor, 0, +1);
    if (buttons & BUTTON_UP) {
        cheat_cursor = cursor_step(cheat_cursor, CHEAT_MENU_ROWS, -1);
    } else if (buttons & BUTTON_DOWN) {
        cheat_cursor = cursor_step(cheat_cursor, CHEAT_MENU_ROWS, +1);
    } else if (buttons & (BUTTON_Y | BUTTON_SELECT)) {
        return MENU_LEAVE;
    }
    return MENU_KEEP;
}

int run_cheat_menu() {
    wait_host_release();
    // Taken only on the first visit, so a later visit compares RAM with the older snapshot, which
    // is what lets a search find changed bytes. The scan that follows is always needed, since RAM
    // may have changed since the last visit.
    if (!ram_snapshot) take_ram_snapshot();
    scan_ram();
    MenuStep step = MENU_START;
    for (;;) {
        draw_cheat_menu();
        flip_screen();
        if (menu_done(step, cheat_menu_act(menu_next(step, MenuWait::PRESSED).buttons))) break;
    }
    wait_host_release();
    for (int i = 0; i < 2; ++i) {
        fill_screen(0);
        flip_screen();
    }
    return 1;
}

// Returns 1 once a line has been parsed into `entry`, 0 when SELECT leaves the view.
int run_import_view(int entry) {
    wait_host_release();
    load_import_lines();
    MenuStep step = MENU_START;
    for (;;) {
        // The cursor and top survive from the last visit while the list is loaded afresh and may
        // be shorter, so they are corrected before the first drawing as well as after each move.
        keep_import_cursor_visible();
        draw_import_view();
        const uint32_t held = menu_next(step, MenuWait::PRESSED).buttons;
        const int last_line = import_line_count > 0 ? import_line_count - 1 : 0;
        if ((held & QUIT_BUTTONS) == QUIT_BUTTONS) {
            quit_program(0);
        } else if (held & BUTTON_SELECT) {
            wait_host_release();
            return 0;
        } else if (held & BUTTON_UP) {
            if (import_cursor > 0) --import_cursor;
        } else if (held & BUTTON_DOWN) {
            if (import_cursor < last_line) ++import_cursor;
        } else if (held == BUTTON_LEFT) {
            import_cursor = import_cursor > IMPORT_VIEW_ROWS ? import_cursor - IMPORT_VIEW_ROWS : 0;
        } else if (held == BUTTON_RIGHT) {
            import_cursor = import_cursor + IMPORT_VIEW_ROWS < last_line ? import_cursor + IMPORT_VIEW_ROWS : last_line;
        } else if (held & (BUTTON_A | BUTTON_B)) {
            // The range checks come before the parse because they guard both array accesses. If
            // one of them or the parse fails, the view stays open for another choice.
            if (entry >= 0 && entry < CHEAT_COUNT && import_cursor < import_line_count &&
                parse_import_line(import_lines[import_cursor], app_state.cheats[entry])) {
                wait_host_release();
                return 1;
            }
        }
    }
}
