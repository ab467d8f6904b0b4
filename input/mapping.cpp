// Placeholder until the control mapping lands.
#include "input/mapping.h"
const char* const HOST_KEY_NAMES[HOST_KEY_COUNT] = {};
const ControlName CONTROL_NAMES[CONTROL_CODE_COUNT] = {};
int standard_map[HOST_KEY_COUNT], left_map[HOST_KEY_COUNT], right_map[HOST_KEY_COUNT];
const int DEFAULT_STANDARD_MAP[HOST_KEY_COUNT] = {};
const int DEFAULT_LEFT_MAP[HOST_KEY_COUNT] = {};
const int DEFAULT_RIGHT_MAP[HOST_KEY_COUNT] = {};
int left_shift, right_shift;
void process_input() {}
void apply_control(int, bool) {}
void run_hotkey(int) {}
void set_default_key_maps() {}
void restore_hotkeys() {}
void set_joystick_defaults() {}
void set_auto_fire_button(int) {}
void set_auto_fire_enabled(int) {}
void clear_console_input() {}
bool keyboard_is_open() { return false; }
