#pragma once
// Host buttons to console controls and hot-keys, through three key maps.
#include <cstdint>

#include "host/buttons.h"

constexpr int HOST_KEY_COUNT = 17;
constexpr int CONTROL_CODE_COUNT = 28;

// Key-map values besides the control codes 0..27.
constexpr int UNASSIGNED = -1;
constexpr int SHIFT_LEFT_MAP = -2;
constexpr int SHIFT_RIGHT_MAP = -3;

enum ControlCode : int {
    C_FPS = 17, C_JOY, C_RENDER, C_LOAD, C_SAVE, C_RESET, C_AUTOFIRE, C_INCFIRE, C_DECFIRE,
    C_SCREEN, C_AUTOFIREB
};

extern const char* const HOST_KEY_NAMES[HOST_KEY_COUNT];

struct ControlName {
    int code;
    char name[32];
};
extern const ControlName CONTROL_NAMES[CONTROL_CODE_COUNT];

extern int standard_map[HOST_KEY_COUNT];
extern int left_map[HOST_KEY_COUNT];
extern int right_map[HOST_KEY_COUNT];
extern const int DEFAULT_STANDARD_MAP[HOST_KEY_COUNT];
extern const int DEFAULT_LEFT_MAP[HOST_KEY_COUNT];
extern const int DEFAULT_RIGHT_MAP[HOST_KEY_COUNT];

extern int left_shift, right_shift;

void process_input();
void apply_control(int code, bool pressed);
void run_hotkey(int code);
void set_default_key_maps();
void restore_hotkeys();
void set_joystick_defaults();
void set_auto_fire_button(int button);
void set_auto_fire_enabled(int enabled);
void clear_console_input();
bool keyboard_is_open();

// Where the mapper reads the buttons and which menu it opens (read_host_buttons and
// run_main_menu); tests put scripted ones here.
extern bool (*mapping_read_buttons)(HostButtons& out);
extern int (*mapping_run_menu)();
// Back to the state of a fresh run: shifts, event flags, stamps, keyboard mode closed,
// and the next pass opens the menu again.
void reset_input_mapping();
