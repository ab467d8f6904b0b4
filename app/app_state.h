#pragma once
// The front end's one record of settings and run-time state.
#include <SDL/SDL.h>

#include <cstdint>

#include "core/Riot.h"

constexpr int SAVE_SLOT_COUNT = 5;
constexpr int THUMBNAIL_WIDTH = 128;
constexpr int THUMBNAIL_HEIGHT = 89;
constexpr int CHEAT_COUNT = 10;
constexpr int CHEAT_NAME_LENGTH = 24;
constexpr int PATH_LENGTH = 256;

struct SaveSlot {
    SDL_Surface* thumbnail;
    uint8_t used;
    uint8_t thumbnail_loaded;
    uint32_t saved_time;
    // The digest of the cartridge the state was saved from ("" when unknown): slots are
    // named after the file, so two games of one name share them.
    char digest[33];
};

struct CheatEntry {
    uint8_t state;  // 0 empty, 1 enabled, 2 (or any other) disabled
    uint16_t address;
    uint8_t value;
    char name[CHEAT_NAME_LENGTH + 1];
};

struct AppState {
    SaveSlot save_slots[SAVE_SLOT_COUNT];
    CheatEntry cheats[CHEAT_COUNT];
    int comment_present;
    char game_name[PATH_LENGTH];
    char home_dir[PATH_LENGTH];
    int screenshot_index;
    int cpu_clock;
    int reverse_analog;
    int applied_cpu_clock;
    int view_fps;
    int measured_fps;
    int active_joystick;
    int snd_enable;  // read by the audio thread: access with __atomic builtins there
    int render_mode;
    int speed_limiter;
    int vsync;
    int bixmor_trans;
    int tv_standard;  // Region::Setting: auto, NTSC or PAL
    int skip_max_frame;
    // Whether the High Score Cartridge and the SaveKey are plugged in: 0 as the
    // game asks, 1 on, 2 off.
    int hsc_mode;
    int savekey_mode;
    int skip_countdown;
    int auto_fire_enabled;
    int auto_fire_phase;
    int auto_fire_period;
    int auto_fire_button;
    ConsoleInput input;
};

extern AppState app_state;

// Surfaces that live for the whole run (created at video start-up).
extern SDL_Surface* screen_surface;   // the 320x240 16-bit screen
extern SDL_Surface* work_surface;     // 320x240, screen format
extern SDL_Surface* preview_surface;  // 128x89, the file manager's preview

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
