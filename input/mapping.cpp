#include "input/mapping.h"

#include <cstring>

#include "app/app_state.h"
#include "app/screen.h"
#include "app/services.h"
#include "cheats/cheats.h"
#include "core/Zenthorix.h"
#include "input/bixmor.h"
#include "input/key_maps.h"
#include "menus/menu.h"
#include "menus/slots.h"

int (*mapping_run_menu)() = run_main_menu;

namespace {

constexpr int EVENT_KEY_COUNT = 13;  // host keys that carry a button bit
constexpr int KEY_SELECT = 8;
constexpr int KEY_START = 9;
constexpr uint32_t HOTKEY_LOCKOUT_US = 1000000;
constexpr uint32_t KEYBOARD_HOLD_US = 300000;
constexpr uint32_t KEYBOARD_PACE_US = 150000;

int held_code[EVENT_KEY_COUNT];
// Keys seen going up on the last pass: released on this one, so a tap lasts a frame.
bool key_released[EVENT_KEY_COUNT];
HostButtons previous_buttons;
uint32_t last_hotkey_us;
uint32_t last_auto_fire_us = 0xFFFFFFFFu;
bool menu_on_first_pass = true;

bool keyboard_hold;
int keyboard_code;
uint32_t keyboard_stamp_us;

// Only the console switches of the numbers layout have a meaning during play.
struct KeyboardSwitch {
    uint32_t character;
    int code;
};
constexpr KeyboardSwitch KEYBOARD_SWITCHES[] = {
    {27, INPUT_RESET}, {26, INPUT_SELECT}, {25, INPUT_PAUSE}, {23, INPUT_LDIFF}, {24, INPUT_RDIFF},
};

HostButtons read_buttons() {
    HostButtons b{};
    ::read_buttons(b);
    return b;
}

void wait_release() {
    while (read_buttons().buttons != 0) SDL_Delay(10);  // a hand lets go in no less
}

// After a screen (menu, keyboard) play starts again from the buttons as they are now:
// what is held stays unpressed until it goes up and down again.
void resume_from_screen() {
    clear_console_input();
    std::memset(key_released, 0, sizeof key_released);
    previous_buttons = read_buttons();
}

void release_all_input() { app_state.input.fill(0); }

void clear_event_flags() { std::memset(key_released, 0, sizeof key_released); }

void run_auto_fire(uint32_t stamp) {
    if (!app_state.auto_fire_enabled) return;
    const int32_t d = int32_t(stamp - last_auto_fire_us);
    int divisor = app_state.auto_fire_period + 1;
    if (divisor < 1) divisor = 1;
    const int32_t half = 1000000 / divisor;
    if (d < 0 || d > half) {
        last_auto_fire_us = stamp;
        apply_control(auto_fire_code(), app_state.auto_fire_phase != 0);
        app_state.auto_fire_phase = !app_state.auto_fire_phase;
    }
}

void close_keyboard() {
    set_keyboard_open(false);
    keyboard_hold = false;
    keyboard_code = 0;
}

void run_keyboard_mode(bool opening) {
    if (opening) {
        clear_console_input();
        set_keyboard_open(true);
    }
    HostButtons b = read_buttons();
    // The START that opened the keyboard is no press inside it.
    if (opening) bixmor_hold(b.buttons);
    if (keyboard_hold) {
        apply_control(keyboard_code, true);
        if (b.time_us - keyboard_stamp_us > KEYBOARD_HOLD_US) {
            keyboard_stamp_us = b.time_us;
            keyboard_hold = false;
            apply_control(keyboard_code, false);
        }
        return;
    }
    if (b.time_us - keyboard_stamp_us <= KEYBOARD_PACE_US) return;
    keyboard_stamp_us = b.time_us;
    b = read_buttons();
    const uint32_t result = bixmor_input(b);
    if (result == 2) {
        close_keyboard();
        wait_release();
        resume_from_screen();
    } else if (result == 1) {
        close_keyboard();
        mapping_run_menu();
        wait_release();
        resume_from_screen();
    } else if (result != 0) {
        for (const KeyboardSwitch& s : KEYBOARD_SWITCHES) {
            if (s.character != result) continue;
            keyboard_hold = true;
            keyboard_code = s.code;
            apply_control(keyboard_code, true);
            break;
        }
    }
}

constexpr int NO_CODE = -100;  // the key applied nothing when it went down

// The host key a position stands for once the stick entries may be swapped in.
int mapped_key(int k) {
    if (app_state.reverse_analog) {
        if (k >= 13 && k <= 16) return k - 13;
        if (k >= 0 && k <= 3) return k + 13;
    }
    return k;
}

void forget_held_codes() {
    for (int& code : held_code) code = NO_CODE;
}

// A key's code is chosen when it goes down (through the shift held at that moment)
// and kept until it goes up, so a shift pressed later changes nothing it applied.
// True when the key opened a screen (menu or keyboard), after which the reading is stale.
bool press_key(int k) {
    held_code[k] = NO_CODE;
    const int m = mapped_key(k);
    if (m == KEY_START) {
        run_keyboard_mode(true);
        return true;
    }
    if (m == KEY_SELECT) {
        mapping_run_menu();
        resume_from_screen();
        return true;
    }
    const int e = standard_map[m];
    if (e == SHIFT_LEFT_MAP || e == SHIFT_RIGHT_MAP) {
        left_shift = e == SHIFT_LEFT_MAP;
        right_shift = e == SHIFT_RIGHT_MAP;
        held_code[k] = e;
        return false;
    }
    if (e < 0) return false;
    const int code = left_shift ? left_map[m] : right_shift ? right_map[m] : e;
    held_code[k] = code;
    apply_control(code, true);
    return false;
}

void release_key(int k) {
    const int code = held_code[k];
    held_code[k] = NO_CODE;
    if (code == SHIFT_LEFT_MAP || code == SHIFT_RIGHT_MAP) {
        left_shift = right_shift = 0;
        // The other shoulder, when still held, shifts again.
        for (int other = 0; other < EVENT_KEY_COUNT; ++other) {
            if (held_code[other] == SHIFT_LEFT_MAP) left_shift = 1;
            else if (held_code[other] == SHIFT_RIGHT_MAP) right_shift = 1;
        }
        if (left_shift && right_shift) left_shift = 0;
        return;
    }
    if (code >= 0) apply_control(code, false);
}

}  // namespace

void reset_input_mapping() {
    forget_held_codes();
    left_shift = right_shift = 0;
    clear_event_flags();
    previous_buttons = {};
    last_hotkey_us = 0;
    last_auto_fire_us = 0xFFFFFFFFu;
    menu_on_first_pass = true;
    close_keyboard();
    keyboard_stamp_us = 0;
}

void process_input() {
    if (menu_on_first_pass) {
        menu_on_first_pass = false;
        mapping_run_menu();
        resume_from_screen();
        return;
    }
    apply_cheats();
    if (keyboard_is_open()) {
        run_keyboard_mode(false);
        return;
    }
    for (int k = 0; k < EVENT_KEY_COUNT; ++k) {
        if (!key_released[k]) continue;
        key_released[k] = false;
        release_key(k);
    }
    const HostButtons now = read_buttons();
    run_auto_fire(now.time_us);
    const uint32_t before = previous_buttons.buttons;
    previous_buttons = now;
    for (int k = 0; k < EVENT_KEY_COUNT; ++k) {
        const uint32_t bit = 1u << k;
        if (!(now.buttons & bit)) {
            if (before & bit) key_released[k] = true;
        } else if (!(before & bit)) {
            if (press_key(k)) return;
        } else if (held_code[k] >= 0 && held_code[k] <= INPUT_RDIFF) {
            apply_control(held_code[k], true);  // held over auto-fire's releases
        }
    }
}

void apply_control(int code, bool pressed) {
    uint32_t c = uint32_t(code);
    if (app_state.active_joystick == 1 && c < 6) c += 6;
    if (c <= INPUT_RDIFF) {
        app_state.input[c] = pressed ? 1 : 0;
    } else if (c >= C_FPS && c <= C_SCREEN && pressed) {
        const uint32_t stamp = read_buttons().time_us;
        if (stamp - last_hotkey_us > HOTKEY_LOCKOUT_US) {
            last_hotkey_us = stamp;
            run_hotkey(int(c));
        }
    }
}

void run_hotkey(int code) {
    const int slot = current_slot + 1;  // counted from 1 for the player
    switch (code) {
    case C_FPS:
        app_state.view_fps = !app_state.view_fps;
        show_message("Fps display %s", app_state.view_fps ? "on" : "off");
        break;
    case C_JOY:
        app_state.reverse_analog = !app_state.reverse_analog;
        show_message(app_state.reverse_analog ? "Analog and cursor swapped" : "Analog and cursor normal");
        break;
    case C_RENDER:
        clear_screen();
        app_state.render_mode = 0;  // the only render mode follows itself
        break;
    case C_LOAD: {
        const int result = quick_load_slot();
        if (result == 0) show_message("Loaded slot %d", slot);
        else if (result < 0) show_message("Slot %d is empty", slot);
        else show_message("Can't load slot %d", slot);
        break;
    }
    case C_SAVE:
        if (quick_save_slot() == 0) show_message("Saved to slot %d", slot);
        else show_message("Can't save to slot %d", slot);
        break;
    case C_RESET:
        clear_screen();
        Zenthorix::reset();
        show_message("Reset");
        break;
    case C_AUTOFIRE:
        set_auto_fire_enabled(!app_state.auto_fire_enabled);
        if (app_state.auto_fire_enabled) show_message("Auto-fire on, %d/s", app_state.auto_fire_period + 1);
        else show_message("Auto-fire off");
        break;
    case C_INCFIRE:
        if (app_state.auto_fire_period < 19) ++app_state.auto_fire_period;
        show_message("Auto-fire %d/s", app_state.auto_fire_period + 1);
        break;
    case C_DECFIRE:
        if (app_state.auto_fire_period > 0) --app_state.auto_fire_period;
        show_message("Auto-fire %d/s", app_state.auto_fire_period + 1);
        break;
    case C_SCREEN: request_screenshot(); break;
    default: break;
    }
}

void clear_console_input() {
    release_all_input();
    left_shift = right_shift = 0;
    forget_held_codes();
}
