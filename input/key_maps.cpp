/*
 * Holds the names, defaults and live contents of the three key maps, and sets the joystick and
 * auto-fire values in app_state. A map is indexed by host key and holds a control code or a
 * negative special value. The live maps start out as zeros, which is a real control code and not
 * UNASSIGNED, so they need filling before play.
 */
#include "input/key_maps.h"

#include <cstring>

#include "app/app_state.h"

// The position is the host key's index in all the maps, and the key-map files use these names, so
// reordering or renaming changes what is read back.
const char* const HOST_KEY_NAMES[HOST_KEY_COUNT] = {
    "UP", "RIGHT", "DOWN", "LEFT", "X", "A", "B", "Y", "SELECT", "START", "LTRIGGER",
    "RTRIGGER", "JOY_FIRE", "JOY_UP", "JOY_RIGHT", "JOY_DOWN", "JOY_LEFT",
};

// Each entry's position equals its code.
const ControlName CONTROL_NAMES[CONTROL_CODE_COUNT] = {
    {0, "J1 RIGHT"},  {1, "J1 LEFT"},     {2, "J1 DOWN"},     {3, "J1 UP"},
    {4, "J1 FIRE1"},  {5, "J1 FIRE2"},    {6, "J2 RIGHT"},    {7, "J2 LEFT"},
    {8, "J2 DOWN"},   {9, "J2 UP"},       {10, "J2 FIRE1"},   {11, "J2 FIRE2"},
    {12, "RESET"},    {13, "SELECT"},     {14, "PAUSE"},      {15, "LDIFF"},
    {16, "RDIFF"},    {17, "C_FPS"},      {18, "C_JOY"},      {19, "C_RENDER"},
    {20, "C_LOAD"},   {21, "C_SAVE"},     {22, "C_RESET"},    {23, "C_AUTOFIRE"},
    {24, "C_INCFIRE"}, {25, "C_DECFIRE"}, {26, "C_SCREEN"},   {27, "C_AUTOFIREB"},
};

//                                              UP RI DO LE  X  A  B  Y SEL STA  LT  RT JF JU JR JD JL
const int DEFAULT_STANDARD_MAP[HOST_KEY_COUNT] = {3, 0, 2, 1, 15, 5, 4, 16, -1, -1, -2, -3, 4, 3, 0, 2, 1};
// With the left shift held, X is 20 (C_LOAD), B is 21 (C_SAVE), A is 18 (C_JOY) and Y is 17
// (C_FPS).
const int DEFAULT_LEFT_MAP[HOST_KEY_COUNT] = {3, 0, 2, 1, 20, 18, 21, 17, -1, -1, -2, -3, 4, 3, 0, 2, 1};
const int DEFAULT_RIGHT_MAP[HOST_KEY_COUNT] = {3, 24, 2, 25, 12, 27, 23, 14, -1, -1, -2, -3, 4, 3, 0, 2, 1};

int standard_map[HOST_KEY_COUNT];
int left_map[HOST_KEY_COUNT];
int right_map[HOST_KEY_COUNT];
int left_shift, right_shift;

int auto_fire_code() {
    return (app_state.active_joystick == 1 ? INPUT_J2_FIRE1 : INPUT_J1_FIRE1) +
           app_state.auto_fire_button;
}

namespace {

// Drops whatever auto-fire may be holding, so turning it off never leaves fire stuck down.
void release_auto_fire() {
    // Unsigned, so a negative code becomes a huge one and fails the range check below.
    const uint32_t code = uint32_t(auto_fire_code());
    if (code <= INPUT_RDIFF) app_state.input[code] = 0;
    app_state.auto_fire_phase = 0;
}

}  // namespace

void set_default_key_maps() {
    std::memcpy(standard_map, DEFAULT_STANDARD_MAP, sizeof standard_map);
    std::memcpy(left_map, DEFAULT_LEFT_MAP, sizeof left_map);
    std::memcpy(right_map, DEFAULT_RIGHT_MAP, sizeof right_map);
}

// Writes back only the entries whose default is a code from 17 to 26, so X in the left map becomes
// 20 again while a changed UP stays changed.
void restore_hotkeys() {
    int* maps[] = {standard_map, left_map, right_map};
    const int* defaults[] = {DEFAULT_STANDARD_MAP, DEFAULT_LEFT_MAP, DEFAULT_RIGHT_MAP};
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < HOST_KEY_COUNT; ++k)
            if (defaults[m][k] >= C_FPS && defaults[m][k] <= C_SCREEN) maps[m][k] = defaults[m][k];
}

void set_joystick_defaults() {
    app_state.auto_fire_period = 10;
    app_state.active_joystick = 0;
    app_state.auto_fire_enabled = 0;
    app_state.auto_fire_phase = 0;
    app_state.auto_fire_button = 0;
    app_state.reverse_analog = 0;
}

void set_auto_fire_button(int button) {
    // Has to come first: the code to release is worked out from the button being replaced, which
    // would otherwise stay pressed.
    release_auto_fire();
    app_state.auto_fire_button = button;
}

void set_auto_fire_enabled(int enabled) {
    app_state.auto_fire_enabled = enabled;
    // The released code does not depend on the enabled flag, so it may follow the change.
    release_auto_fire();
}
