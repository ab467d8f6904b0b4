#pragma once
// The three key maps (standard, and the two a shoulder button shifts to), their
// defaults and names, and the joystick values with the auto-fire setters.
#include <cstdint>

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

void set_default_key_maps();
void restore_hotkeys();
void set_joystick_defaults();
// The ConsoleInput entry auto-fire presses: fire 1 or 2 of the active joystick.
int auto_fire_code();
// Both let go of a fire button that auto-fire holds down before they change anything.
void set_auto_fire_button(int button);
void set_auto_fire_enabled(int enabled);
