#include "menus/settings.h"

#include "menus/file_manager.h"

#include <SDL/SDL.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/text_file.h"
#include "app/graphics.h"
#include "host/buttons.h"
#include "host/clock.h"
#include "menus/menu.h"

int settings_cursor = 8;
Settings settings_copy;

namespace {

enum Row {
    ROW_SOUND, ROW_FPS, ROW_SPEED, ROW_SKIP, ROW_RENDER, ROW_KEYBOARD, ROW_VSYNC, ROW_CLOCK,
    ROW_LOAD, ROW_SAVE, ROW_RESET, ROW_BACK
};

constexpr int ROW_Y[SETTINGS_ROWS] = {5, 15, 25, 35, 45, 55, 65, 75, 95, 105, 115, 135};
constexpr const char* ROW_LABELS[SETTINGS_ROWS] = {
    "Sound enable       :", "Display fps        :", "Speed limiter      :", "Skip frame         :",
    "Render mode        :", "Virtual keyboard   :", "Vsync              :", "Clock frequency    :",
    "Load settings",        "Save settings",        "Reset settings",       "Back to Menu"};
constexpr int MESSAGE_X = 170, MESSAGE_Y = 110;
constexpr int LINE_SIZE = 512;

constexpr int MIN_CLOCK = 200, MAX_CLOCK = 430, CLOCK_STEP = 10;
constexpr int MAX_SPEED = 60, MAX_SKIP = 25;

// The file's keys in the order they are written.
struct Key {
    const char* name;
    int Settings::*field;
};
constexpr Key KEYS[] = {
    {"hux_cpu_clock", &Settings::cpu_clock},
    {"bixmor_trans", &Settings::bixmor_trans},
    {"hux_skip_max_frame", &Settings::skip_max_frame},
    {"atari_view_fps", &Settings::view_fps},
    {"atari_snd_enable", &Settings::snd_enable},
    {"atari_render_mode", &Settings::render_mode},
    {"atari_vsync", &Settings::vsync},
    {"atari_speed_limiter", &Settings::speed_limiter},
};

Settings settings_of_app() {
    Settings s;
    s.snd_enable = app_state.snd_enable;
    s.view_fps = app_state.view_fps;
    s.speed_limiter = app_state.speed_limiter;
    s.skip_max_frame = app_state.skip_max_frame;
    s.render_mode = app_state.render_mode;
    s.bixmor_trans = app_state.bixmor_trans;
    s.vsync = app_state.vsync;
    s.cpu_clock = app_state.cpu_clock;
    return s;
}

void settings_into_app(const Settings& s) {
    // The audio callback reads this flag on its own thread.
    __atomic_store_n(&app_state.snd_enable, s.snd_enable, __ATOMIC_RELAXED);
    app_state.view_fps = s.view_fps;
    app_state.speed_limiter = s.speed_limiter;
    app_state.skip_max_frame = s.skip_max_frame;
    app_state.render_mode = s.render_mode;
    app_state.bixmor_trans = s.bixmor_trans;
    app_state.vsync = s.vsync;
    app_state.cpu_clock = s.cpu_clock;
}

bool read_line(FILE* file, char* line) { return read_text_line(file, line, LINE_SIZE); }

void parse_setting(const char* line, Settings& s) {
    if (line[0] == '#') return;
    const char* equals = std::strchr(line, '=');
    if (!equals) return;
    const size_t key_length = size_t(equals - line);
    for (const Key& key : KEYS) {
        if (std::strlen(key.name) == key_length && strncasecmp(line, key.name, key_length) == 0) {
            s.*key.field = decimal_value(equals + 1);
            return;
        }
    }
}

void toggle(int& value) { value = value ? 0 : 1; }

const char* yes_no(int value) { return value ? "yes" : "no"; }

void draw_value(int row, uint16_t colour) {
    const Settings& s = settings_copy;
    char text[32];
    int width = 4;
    switch (row) {
    case ROW_SOUND: std::snprintf(text, sizeof text, "%s", yes_no(s.snd_enable)); break;
    case ROW_FPS: std::snprintf(text, sizeof text, "%s", yes_no(s.view_fps)); break;
    case ROW_VSYNC: std::snprintf(text, sizeof text, "%s", yes_no(s.vsync)); break;
    case ROW_SPEED:
        if (s.speed_limiter) std::snprintf(text, sizeof text, "%d fps", s.speed_limiter);
        else std::snprintf(text, sizeof text, "no");
        width = 10;
        break;
    case ROW_SKIP: std::snprintf(text, sizeof text, "%d", s.skip_max_frame); break;
    case ROW_CLOCK: std::snprintf(text, sizeof text, "%d", s.cpu_clock); break;
    case ROW_RENDER:
        std::snprintf(text, sizeof text, "normal");
        width = 13;
        break;
    case ROW_KEYBOARD:
        std::snprintf(text, sizeof text, "%s", s.bixmor_trans ? "transparent" : "opaque");
        width = 13;
        break;
    default: return;
    }
    pad_with_spaces(text, width);
    draw_text(140, ROW_Y[row], text, colour);
}

void show_status(const char* text, MenuColour colour) {
    draw_settings_menu();
    draw_text(MESSAGE_X, MESSAGE_Y, text, menu_colour(colour));
    flip_screen();
    SDL_Delay(1000);
}

void clear_screen_twice() {
    for (int i = 0; i < 2; ++i) {
        fill_screen(0);
        flip_screen();
    }
}

SettingsOutcome leave(bool store) {
    if (store) store_settings_copy();
    wait_host_release();
    clear_screen_twice();
    return SETTINGS_LEAVE;
}

void show_reset() {
    draw_settings_menu();
    draw_text(MESSAGE_X, MESSAGE_Y, "Reset Settings !", menu_colour(COLOUR_FAILURE));
    flip_screen();
    reset_settings();
    load_settings_copy();
    SDL_Delay(1000);
}

// Hook: the file manager opens here on the settings folder once it lands
// (run_file_manager(FILE_SETTINGS): 1 loaded, 0 cancelled, -1 failed).
int browse_settings_files() { return run_file_manager(FILE_SETTINGS); }

SettingsOutcome row_action(int row, int direction) {
    switch (row) {
    case ROW_LOAD: {
        int result = browse_settings_files();
        if (result == 1) {
            show_status("File loaded !", COLOUR_NOTICE);
            load_settings_copy();
        } else if (result == -1) {
            show_status("Can't load file !", COLOUR_FAILURE);
        }
        return SETTINGS_FORGET;
    }
    case ROW_SAVE:
        store_settings_copy();
        if (write_settings_file() == 0) show_status("File saved !", COLOUR_NOTICE);
        else show_status("Can't save file !", COLOUR_FAILURE);
        return SETTINGS_FORGET;
    case ROW_RESET:
        show_reset();
        return SETTINGS_KEEP;
    case ROW_BACK:
        return leave(true);
    default:
        step_setting(settings_copy, row, direction);
        return SETTINGS_KEEP;
    }
}

}  // namespace

bool settings_file_path(char* out) {
    int length = std::snprintf(out, PATH_LENGTH, "%s/set/%s.set", app_state.home_dir, app_state.game_name);
    return length >= 0 && length < PATH_LENGTH;
}

void apply_cpu_clock(int mhz) {
    if (mhz == app_state.applied_cpu_clock) return;
    set_cpu_clock(mhz);
    app_state.applied_cpu_clock = mhz;
}

void reset_settings() {
    app_state.bixmor_trans = 1;
    app_state.speed_limiter = 60;
    __atomic_store_n(&app_state.snd_enable, 1, __ATOMIC_RELAXED);
    app_state.render_mode = 0;
    app_state.vsync = 0;
    app_state.cpu_clock = 200;
    app_state.screenshot_index = 0;
    app_state.view_fps = 0;
    if (app_state.applied_cpu_clock != 200) {
        set_cpu_clock(200);
        app_state.applied_cpu_clock = 200;
    }
}

int read_settings_file(const char* path) {
    if (!path || std::strlen(path) >= size_t(PATH_LENGTH)) return 1;
    struct stat status;
    if (::stat(path, &status) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : 1;
    // A folder or device under the name is no settings file, even though it opens.
    if (!S_ISREG(status.st_mode)) return 1;
    FILE* file = std::fopen(path, "r");
    if (!file) return 1;
    // Parsed into a copy so that a read that fails half-way changes nothing.
    Settings s = settings_of_app();
    char line[LINE_SIZE];
    while (read_line(file, line)) parse_setting(line, s);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 1;
    settings_into_app(s);
    apply_cpu_clock(app_state.cpu_clock);
    return 0;
}

void read_game_settings() {
    char path[PATH_LENGTH];
    if (settings_file_path(path)) read_settings_file(path);
}

int write_settings_file() {
    char path[PATH_LENGTH];
    if (!settings_file_path(path)) return 1;
    const Settings s = settings_of_app();
    return replace_file(path, "w", [&s](FILE* file) {
        bool ok = true;
        for (const Key& key : KEYS) ok = std::fprintf(file, "%s=%d\n", key.name, s.*key.field) > 0 && ok;
        return ok;
    });
}

void step_setting(Settings& s, int row, int direction) {
    switch (row) {
    case ROW_SOUND: toggle(s.snd_enable); break;
    case ROW_FPS: toggle(s.view_fps); break;
    case ROW_KEYBOARD: toggle(s.bixmor_trans); break;
    case ROW_VSYNC: toggle(s.vsync); break;
    case ROW_SPEED:
        if (direction > 0) s.speed_limiter = s.speed_limiter < MAX_SPEED ? s.speed_limiter + 1 : 0;
        else s.speed_limiter = s.speed_limiter > 0 ? s.speed_limiter - 1 : MAX_SPEED;
        break;
    case ROW_SKIP:
        if (direction > 0) {
            if (s.skip_max_frame < MAX_SKIP) ++s.skip_max_frame;
        } else if (s.skip_max_frame > 0) {
            --s.skip_max_frame;
        }
        break;
    case ROW_RENDER:
        // Normal is the only mode: any value found in a file walks back to it.
        if (direction > 0 && s.render_mode < 0) ++s.render_mode;
        else if (direction <= 0 && s.render_mode > 0) --s.render_mode;
        else s.render_mode = 0;
        break;
    case ROW_CLOCK:
        if (direction > 0) s.cpu_clock = s.cpu_clock < MAX_CLOCK - CLOCK_STEP ? s.cpu_clock + CLOCK_STEP : MAX_CLOCK;
        else s.cpu_clock = s.cpu_clock > MIN_CLOCK + CLOCK_STEP ? s.cpu_clock - CLOCK_STEP : MIN_CLOCK;
        break;
    default: break;
    }
}

void load_settings_copy() { settings_copy = settings_of_app(); }

void store_settings_copy() {
    settings_into_app(settings_copy);
    app_state.skip_countdown = 0;
    apply_cpu_clock(app_state.cpu_clock);
}

SettingsOutcome settings_menu_act(uint32_t buttons) {
    if (buttons & BUTTON_RTRIGGER) {
        show_reset();
        return leave(true);
    }
    if (buttons == BUTTON_LEFT) return row_action(settings_cursor, -1);
    if (buttons == BUTTON_RIGHT) return row_action(settings_cursor, +1);
    if (buttons == BUTTON_A || buttons == BUTTON_B) return row_action(settings_cursor, 0);
    if (buttons & BUTTON_UP) {
        settings_cursor = settings_cursor == 0 ? SETTINGS_ROWS - 1 : settings_cursor - 1;
        return SETTINGS_KEEP;
    }
    if (buttons & BUTTON_DOWN) {
        settings_cursor = settings_cursor == SETTINGS_ROWS - 1 ? 0 : settings_cursor + 1;
        return SETTINGS_KEEP;
    }
    if (buttons & BUTTON_Y) return leave(false);
    if (buttons & BUTTON_SELECT) return leave(true);
    return SETTINGS_KEEP;
}

void draw_settings_menu() {
    draw_help_background();
    for (int row = 0; row < SETTINGS_ROWS; ++row) {
        const uint16_t colour = menu_colour(row == settings_cursor ? COLOUR_CURSOR : COLOUR_ROW);
        draw_text(10, ROW_Y[row], ROW_LABELS[row], colour);
        draw_value(row, colour);
    }
    draw_game_title();
}

int run_settings_menu() {
    wait_host_release();
    load_settings_copy();
    HostButtons last{};
    bool remembered = false;
    for (;;) {
        draw_settings_menu();
        flip_screen();
        HostButtons b;
        wait_host_button(b);
        if (!menu_repeat_due(b, last, remembered)) continue;
        last = b;
        remembered = true;
        const SettingsOutcome outcome = settings_menu_act(b.buttons);
        if (outcome == SETTINGS_LEAVE) return 1;
        if (outcome == SETTINGS_FORGET) remembered = false;
    }
}
