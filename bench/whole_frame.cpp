// Runs a cartridge the way the program's loop does, frame by frame: the core, the
// audio fill and the presentation on SDL's dummy drivers, with no speed limit.
// For counting instructions per whole frame: whole_frame FRAMES CARTRIDGE.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/screen.h"
#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Zenthorix.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: whole_frame FRAMES CARTRIDGE\n");
        return 1;
    }
    const long frames = std::strtol(argv[1], nullptr, 10);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) return 1;
    screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
    if (!screen_surface) return 1;
    std::memset(&app_state, 0, sizeof app_state);
    app_state.snd_enable = 1;
    Bios::enabled = false;
    if (bridge_load_cartridge(argv[2]) != 0) {
        std::fprintf(stderr, "whole_frame: cannot load %s\n", argv[2]);
        return 1;
    }
    build_screen_palette();
    open_audio();
    SDL_PauseAudio(1);  // the device's share is drained below, in step with the frames
    int16_t device[1470];
    for (long f = 0; f < frames; ++f) {
        Zenthorix::execute_frame(app_state.input);
        fill_audio_frame();
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(device), 735 * 2);
        present_frame();
    }
    SDL_Quit();
    return 0;
}
