#pragma once
// The eight per-game settings and their file "<home>/set/<game>.set".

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

Settings current_settings();             // as AppState holds them
void apply_settings(const Settings& s);  // into AppState (the clock is not applied)

int write_settings_file();                 // 0 written, 1 failure (the old file is kept)
int read_settings_file(const char* path);  // 0 read or missing, 1 present but unreadable
void read_game_settings();
void reset_settings();
void apply_cpu_clock(int mhz);

// "<home>/set/<game>.set" into out (PATH_LENGTH bytes); false when it would not fit.
bool settings_file_path(char* out);
