#pragma once
// During play: host buttons to console controls and hot-keys through the key maps,
// the on-screen keyboard's console switches, and the way into the main menu.
#include "input/key_maps.h"

void process_input();
void apply_control(int code, bool pressed);
void run_hotkey(int code);
void clear_console_input();

// The menu SELECT opens (run_main_menu); tests put a scripted one here.
extern int (*mapping_run_menu)();
// Back to the state of a fresh run: shifts, event flags, stamps, keyboard mode closed,
// and the next pass opens the menu again.
void reset_input_mapping();
