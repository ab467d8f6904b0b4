// Whole emulated frames of our benchmark programs and of the default
// cartridge; the "fps" counter is emulated frames per second of host time.
#include <benchmark/benchmark.h>

#include <string>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Riot.h"
#include "core/Zenthorix.h"

namespace {

// Past the programs' set-up, so every timed frame is a steady-state frame.
constexpr int WARM_UP_FRAMES = 30;

void run_frames(benchmark::State& state, const std::string& path) {
    Bios::enabled = false;
    if (!Cartridge::load_file(path)) {
        state.SkipWithError(("cannot load " + path).c_str());
        return;
    }
    Zenthorix::reset();
    ConsoleInput input{};
    for (int i = 0; i < WARM_UP_FRAMES; ++i) Zenthorix::execute_frame(input);
    for (auto _ : state) {
        Zenthorix::execute_frame(input);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(run_frames, dma, std::string(BENCH_ROM_DIR "/bench_dma.a78"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_frames, cpu, std::string(BENCH_ROM_DIR "/bench_cpu.a78"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run_frames, sound, std::string(BENCH_ROM_DIR "/bench_sound.a78"))->Unit(benchmark::kMicrosecond);
// The build copies the default cartridge into run/ beside bench_roms/.
BENCHMARK_CAPTURE(run_frames, default_cart, std::string(BENCH_ROM_DIR "/../run/default.a78"))
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
