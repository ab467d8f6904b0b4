#pragma once
// The front end as start-up leaves it, without opening a display.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/services.h"
#include "input/mapping.h"
#include "menus/settings_file.h"
#include "fuzz_support.h"

namespace fuzz {

// The defaults of start-up, with the per-game folders under the scratch folder.
inline void front_end_defaults() {
    std::memset(&app_state, 0, sizeof app_state);
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", scratch_dir().c_str());
    std::strcpy(app_state.game_name, "default");
    reset_settings();
    set_joystick_defaults();
    set_default_key_maps();
}

inline SDL_Surface* make_surface(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!surface) {
        std::fprintf(stderr, "SDL_CreateRGBSurface: %s\n", SDL_GetError());
        std::abort();
    }
    return surface;
}

// The screen (a real video surface on SDL's dummy driver, since drawing code flips it)
// and the work surface, made once.
inline void make_screen() {
    if (!screen_surface) {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
            std::abort();
        }
        screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, SDL_SWSURFACE);
        if (!screen_surface) {
            std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
            std::abort();
        }
    }
    if (!work_surface) work_surface = make_surface(SCREEN_WIDTH, SCREEN_HEIGHT);
}

}  // namespace fuzz

namespace fuzz {

namespace detail {
inline HostButtons& held_buttons() {
    static HostButtons held{};
    return held;
}
inline bool held_buttons_source(HostButtons& out) {
    out = held_buttons();
    return out.buttons != 0;
}
inline int no_menu() { return 0; }
}  // namespace detail

// Presses and lets go of every button that reaches the key maps, one after another and
// far enough apart for each hot-key to run, as a player would during a game.
inline void press_every_button() {
    constexpr int KEY_SELECT = 8, KEY_START = 9, EVENT_KEYS = 13;
    HostButtons& held = detail::held_buttons();
    held = {};
    held.time_us = 10000000;
    button_source = detail::held_buttons_source;
    mapping_run_menu = detail::no_menu;
    reset_input_mapping();
    process_input();  // the first pass opens the menu
    for (int k = 0; k < EVENT_KEYS; ++k) {
        if (k == KEY_SELECT || k == KEY_START) continue;
        held.buttons = 1u << k;
        held.time_us += 2000000;
        process_input();
        held.buttons = 0;
        held.time_us += 20000;
        process_input();
        process_input();
    }
}

}  // namespace fuzz
