#pragma once
// The keyboard-mapping menu: the three key maps, the skin, key-map files.
#include <cstdint>

#include "host/buttons.h"
#include "input/key_maps.h"

constexpr int KEYBOARD_MENU_ROWS = 22;
constexpr int FIRST_KEY_ROW = 2;
constexpr int LAST_KEY_ROW = 16;
constexpr int KEY_VALUE_WIDTH = 12;

struct KeyMaps {
    int standard[HOST_KEY_COUNT];
    int left[HOST_KEY_COUNT];
    int right[HOST_KEY_COUNT];
};

extern int keyboard_cursor;  // 0..21, starts on "Load Keyboard"
extern int edited_map;       // UNASSIGNED (-1) standard, SHIFT_LEFT_MAP left, SHIFT_RIGHT_MAP right
extern KeyMaps keyboard_copy;  // what the menu edits until it is stored

void run_keyboard_menu();
void draw_keyboard_menu();

// One step of a key entry: ... 26, 27, -3, -2, -1, 0, 1 ... (direction 0 keeps it).
int cycle_key_value(int value, int direction);
// +1: standard, left, right, standard; otherwise the other way round.
int next_edited_map(int map, int direction);
// A button that selects a map in the standard map keeps doing so in the other two.
void apply_shift_rule(KeyMaps& maps);
// The shown value padded to 12 characters; out holds at least 33 bytes.
void key_value_text(int value, char* out);
// The console switch typed on the on-screen keyboard, or -1.
int keyboard_console_key(uint32_t character);
// The host key a row edits, or -1 for the other rows.
int key_row_host_key(int row);
int* edited_entries(KeyMaps& maps, int map);

void load_keyboard_copy();   // live maps into the working copy
void store_keyboard_copy();  // shift rule, then the working copy into the live maps
