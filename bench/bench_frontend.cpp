// The front end's work per emulated frame, apart from the core: converting the
// frame to screen pixels and presenting it, and turning the chips' samples into
// device samples; and the speed limiter's pacing. SDL runs on its dummy drivers, so
// nothing waits on hardware. Besides, one slot save (state and picture, each synced to
// the disk with its folder), into ./bench_save/ of the working directory: run it where
// the disk is.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Maria.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "menus/slots.h"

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

// Frames of the default cartridge paced by the speed limiter at its default setting (the
// console's own rate), on an NTSC or a PAL console: the mean period against the
// console's frame period, the worst distance of a frame from its slot, and the share
// of the time spent asleep.
void pacing(benchmark::State& state, uint8_t tv) {
    if (!start_sdl() || !Cartridge::load_file(DEFAULT_CART)) {
        state.SkipWithError("SDL or the default cartridge would not start");
        return;
    }
    Region::setting = tv;
    Zenthorix::reset();
    Region::setting = Region::TV_AUTO;
    app_state.speed_limiter = 60;
    ConsoleInput input{};
    int16_t device[1470];
    std::vector<uint64_t> stamps;
    stamps.reserve(size_t(state.max_iterations));
    const uint64_t slept_before = limiter_slept_us;
    for (auto _ : state) {
        Zenthorix::execute_frame(input);
        fill_audio_frame();
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(device), 735 * 2);
        present_frame();
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        stamps.push_back(uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u);
    }
    app_state.speed_limiter = 0;
    if (stamps.size() < 3) return;
    // The first frame anchors the limiter; from the second on every frame has its slot.
    const double first = double(stamps[1]);
    const double span = double(stamps.back()) - first;
    const double period = span / double(stamps.size() - 2);
    const double console_period =
        1e6 * double(Region::scanlines) * Zenthorix::CYCLES_PER_LINE / double(Region::clock_hz);
    double worst = 0;
    int within = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double off = double(stamps[i]) - (first + double(i - 1) * console_period);
        worst = std::max(worst, std::fabs(off));
        if (std::fabs(off) <= 500) ++within;
    }
    state.counters["within_half_ms_pct"] = within * 100.0 / double(stamps.size() - 1);
    state.counters["period_us"] = period;
    state.counters["period_error_pct"] = (period / console_period - 1.0) * 100.0;
    state.counters["worst_slot_us"] = worst;
    state.counters["asleep_pct"] = double(limiter_slept_us - slept_before) / span * 100.0;
}

}  // namespace

void slot_save(benchmark::State& state) {
    if (!start_sdl()) {
        state.SkipWithError("SDL would not start");
        return;
    }
    const SDL_PixelFormat* f = screen_surface->format;
    auto surface = [f](int w, int h) {
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
    };
    if (!work_surface) work_surface = surface(SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!app_state.save_slots[0].thumbnail) app_state.save_slots[0].thumbnail = surface(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    ::mkdir("bench_save", 0755);
    ::mkdir("bench_save/save", 0755);
    std::strcpy(app_state.home_dir, "bench_save");
    select_game("bench");
    for (auto _ : state) {
        if (save_slot(0) != 0) {
            state.SkipWithError("the slot could not be saved");
            return;
        }
    }
}

BENCHMARK_CAPTURE(present, changed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, unchanged, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(sound)->Unit(benchmark::kMicrosecond);
BENCHMARK(slot_save)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pacing, ntsc, Region::TV_NTSC)->Iterations(600)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pacing, pal, Region::TV_PAL)->Iterations(500)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
