#pragma once
// The cheat menu: RAM search against a snapshot, the ten cheats, the import view.
#include <cstdint>

#include "app/app_state.h"
#include "host/buttons.h"
#include "menus/menu_kit.h"

constexpr int CHEAT_MENU_ROWS = 15;
constexpr int MATCH_LIST_SIZE = 10;
constexpr int IMPORT_VIEW_ROWS = 22;
constexpr int MATCH_LINE_WIDTH = 38;
constexpr int CHEAT_LINE_WIDTH = 36;
constexpr int IMPORT_LINE_WIDTH = 52;

// Kept for the whole run.
extern int cheat_cursor;   // 0..14, starts on "Load cheat"
extern int current_cheat;  // 0..9, the entry "Enable", "Value", "Import" and "Delete" act on
extern uint8_t scan_old, scan_new, poke_value;
extern uint8_t* ram_snapshot;  // 64 KB, made at the first opening
extern int match_count;
extern uint16_t match_list[MATCH_LIST_SIZE];
extern int import_cursor, import_top;

int run_cheat_menu();  // always 1
void draw_cheat_menu();
int run_import_view(int entry);  // 1 when a line went into the entry, 0 when left

void take_ram_snapshot();  // allocates at the first call
void scan_ram();

// The match display: out_first and out_second hold 39 bytes; the result is the number
// of lines shown (1 or 2).
int match_lines(char* out_first, char* out_second);
// One row of the cheat list, padded; out holds CHEAT_LINE_WIDTH + 1 bytes.
void cheat_list_line(const CheatEntry& entry, char* out);

// The first empty entry, or -1 when all ten are used.
int first_empty_cheat();
// "Add Cheat": the lowest matches into the empty entries (or into current_cheat when
// none is empty). The number added.
int add_matching_cheats();
// "All": false when the list has no cheat.
bool switch_all_cheats();

// What the menu does with one reading of the buttons; the caller applies the repeat rule.
MenuResult cheat_menu_act(uint32_t buttons);

