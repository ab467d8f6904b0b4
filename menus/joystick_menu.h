#pragma once
// The joystick menu: which console joystick, analog swap and auto-fire.
#include "host/buttons.h"

constexpr int JOYSTICK_MENU_ROWS = 9;

struct JoystickValues {
    int active_joystick;
    int reverse_analog;
    int auto_fire_period;
    int auto_fire_enabled;
    int auto_fire_button;
};

extern int joystick_cursor;          // 0..8, starts on "Load joystick"
extern JoystickValues joystick_copy;  // what the menu edits until it is stored

int run_joystick_menu();  // always 1
void draw_joystick_menu();

// One LEFT (-1), RIGHT (+1) or A/B (0) on a value row 0..4.
void step_joystick_value(JoystickValues& values, int row, int direction);
// The shown value of a value row 0..4, padded; out holds at least 16 bytes.
void joystick_value_text(const JoystickValues& values, int row, char* out);

void load_joystick_copy();   // AppState into the working copy
void store_joystick_copy();  // the working copy into AppState, auto-fire through its setters
