// The front end's work per emulated frame, apart from the core: converting the
// frame to screen pixels and presenting it, and turning the chips' samples into
// device samples. SDL runs on its dummy drivers, so nothing waits on hardware.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/screen.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Maria.h"
#include "core/Zenthorix.h"

namespace {

bool start_sdl() {
    static bool started = false;
    if (started) return true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) return false;
    screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
    if (!screen_surface) return false;
    std::memset(&app_state, 0, sizeof app_state);
    app_state.snd_enable = 1;
    Bios::enabled = false;
    if (!Cartridge::load_file(BENCH_ROM_DIR "/bench_dma.a78")) return false;
    Zenthorix::reset();
    ConsoleInput input{};
    for (int i = 0; i < 30; ++i) Zenthorix::execute_frame(input);
    build_screen_palette();
    if (open_audio() != 1) return false;
    SDL_PauseAudio(1);  // the benchmark drains the ring itself
    started = true;
    return true;
}

// A frame whose every row changed (the worst case), and a frame like the last.
void present(benchmark::State& state, bool changed) {
    if (!start_sdl()) {
        state.SkipWithError("SDL would not start");
        return;
    }
    app_state.speed_limiter = 0;
    for (auto _ : state) {
        if (changed) invalidate_picture();
        present_frame();
        benchmark::ClobberMemory();
    }
}

void sound(benchmark::State& state) {
    if (!start_sdl()) {
        state.SkipWithError("SDL would not start");
        return;
    }
    int16_t device[1470];
    for (auto _ : state) {
        fill_audio_frame();
        // One frame's worth of device samples (44100 / 60 = 735) leaves the ring.
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(device), 735 * 2);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_CAPTURE(present, changed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, unchanged, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(sound)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
