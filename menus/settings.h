#pragma once
// The settings menu.
#include <cstdint>

#include "menus/menu_kit.h"
#include "menus/settings_file.h"

constexpr int SETTINGS_ROWS = 15;
constexpr int SETTINGS_LOAD_ROW = 11;
extern int settings_cursor;    // 0..14, starts on "Load settings"
extern Settings settings_copy;  // the menu's working copy

int run_settings_menu();  // always 1
void draw_settings_menu();

// One LEFT (-1), RIGHT (+1) or A/B (0) on a value row 0..10; other rows are left alone.
void step_setting(Settings& settings, int row, int direction);

// "Reset Settings !" over the settings menu, then the defaults into AppState and the copy.
void show_settings_reset();

void load_settings_copy();   // AppState into the working copy
void store_settings_copy();  // the working copy into AppState, then the clock and TV standard are applied

// What the menu does with one reading of the buttons; the caller applies the repeat rule.
MenuResult settings_menu_act(uint32_t buttons);
