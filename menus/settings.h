#pragma once
// The settings menu and the per-game settings file.
#include <cstdint>

// The eight settings as the menu edits them before they are stored.
struct Settings {
    int snd_enable;
    int view_fps;
    int speed_limiter;
    int skip_max_frame;
    int render_mode;
    int bixmor_trans;
    int vsync;
    int cpu_clock;
};

constexpr int SETTINGS_ROWS = 12;
extern int settings_cursor;    // 0..11, starts on "Load settings"
extern Settings settings_copy;  // the menu's working copy

int run_settings_menu();  // always 1
void draw_settings_menu();
int write_settings_file();                 // 0 written, 1 failure (the old file is kept)
int read_settings_file(const char* path);  // 0 read or missing, 1 present but unreadable
void read_game_settings();
void reset_settings();
void apply_cpu_clock(int mhz);

// "<home>/set/<game>.set" into out (PATH_LENGTH bytes); false when it would not fit.
bool settings_file_path(char* out);

// One LEFT (-1), RIGHT (+1) or A/B (0) on a value row 0..7; other rows are left alone.
void step_setting(Settings& settings, int row, int direction);

void load_settings_copy();   // AppState into the working copy
void store_settings_copy();  // the working copy into AppState, then the clock is applied

// What the menu does with one reading of the buttons; the caller applies the repeat rule.
enum SettingsOutcome { SETTINGS_KEEP, SETTINGS_FORGET, SETTINGS_LEAVE };
SettingsOutcome settings_menu_act(uint32_t buttons);
