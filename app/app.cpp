#include "app/app.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "app/services.h"
#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Zenthorix.h"
#include "host/clock.h"
#include "input/bixmor.h"
#include "input/bixmor_skins.h"
#include "input/key_maps.h"
#include "input/mapping.h"
#include "menus/game_loader.h"
#include "menus/settings_file.h"
#include "menus/slots.h"

namespace {

SDL_Surface* create_surface_like_screen(int width, int height) {
    const SDL_PixelFormat* f = screen_surface->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, f->BitsPerPixel, f->Rmask, f->Gmask,
                                f->Bmask, f->Amask);
}

void apply_wanted_clock() {
    if (app_state.cpu_clock != app_state.applied_cpu_clock) {
        set_cpu_clock(app_state.cpu_clock);
        app_state.applied_cpu_clock = app_state.cpu_clock;
    }
}

}  // namespace

int init_video_audio() {
    // Audio is brought up on its own: a machine without a sound device still plays, silent.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 0;
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_JoystickOpen(0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return 0;
    select_font_6x10();
    screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
    if (!screen_surface) return 0;
    SDL_WM_SetCaption("Zenthorix", "Zenthorix");
    work_surface = create_surface_like_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    SDL_ShowCursor(SDL_DISABLE);
    show_splash();
    bixmor_load_skin();
    bixmor_attach(screen_surface);
    for (SaveSlot& slot : app_state.save_slots)
        slot.thumbnail = create_surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    preview_surface = create_surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    open_audio();
    return 1;
}

void init_front_end() {
    std::memset(&app_state, 0, sizeof app_state);
    std::strcpy(app_state.home_dir, ".");
    std::strcpy(app_state.game_name, "default");
    reset_settings();  // the settings' defaults, and 200 MHz
    set_joystick_defaults();
    set_default_key_maps();
    // Closing the window, or a signal to end, leaves as the program's own exit does.
    host_quit_handler = quit_program;
    // Drawing to a screen that never opened would crash: say so and stop.
    if (!init_video_audio() || !screen_surface) {
        std::fprintf(stderr, "Couldn't open the display: %s\n", SDL_GetError());
        quit_program(1);
    }
    // The game "default" and its own files.
    select_game("");
    load_game_files();
    open_save_devices();
    read_volume_file();
    apply_wanted_clock();
}

void run_emulation_loop() {
    if (Bios::load_file("./7800.rom")) Bios::enabled = true;
    // The PAL console's image is rarer: no complaint when there is none.
    if (::access("./7800pal.rom", F_OK) == 0 && Bios::load_pal_file("./7800pal.rom")) Bios::enabled = true;
    if (bridge_load_cartridge("./default.a78") != 0) quit_program(1);
    build_screen_palette();
    clear_screen();
    for (;;) {
        process_input();
        if (!Zenthorix::is_active() || Zenthorix::is_paused()) continue;
        Zenthorix::execute_frame(app_state.input);
        fill_audio_frame();
        present_frame();
    }
}

