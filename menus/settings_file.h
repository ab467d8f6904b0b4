#pragma once
// The per-game settings and their file "<home>/set/<game>.set".

// The settings as the menu edits them before they are stored.
struct Settings {
    int snd_enable;
    int view_fps;
    int speed_limiter;
    int skip_max_frame;
    int render_mode;
    int bixmor_trans;
    int vsync;
    int cpu_clock;
    int tv_standard;  // Region::Setting
    int hsc_mode;      // 0 as the game asks, 1 on, 2 off
    int savekey_mode;  // the same
};

// Sound on, no fps line, 60 fps, every frame shown, transparent keyboard, 200 MHz,
// the TV standard and the save devices the game asks for.
constexpr Settings DEFAULT_SETTINGS = {1, 0, 60, 0, 0, 1, 0, 200, 0, 0, 0};

Settings current_settings();             // as AppState holds them
// Into AppState and the core's save-device choice (the clock is not applied).
void apply_settings(const Settings& s);

int write_settings_file();                 // 0 written, 1 failure (the old file is kept)
int read_settings_file(const char* path);  // 0 read or missing, 1 present but unreadable
// The current game's file over the defaults (only the defaults when it has none).
void read_game_settings();
// The defaults, except the frame skip.
void reset_settings();
void apply_cpu_clock(int mhz);

// The volume is the player's, not a game's: "<home>/volume.cfg", one line "volume=N".
int write_volume_file();  // 0 written, 1 failure (the old file is kept)
void read_volume_file();  // a missing or unreadable file leaves the volume as it is

// "<home>/set/<game>.set" into out (PATH_LENGTH bytes); false when it would not fit.
bool settings_file_path(char* out);
