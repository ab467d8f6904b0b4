// Runs a cartridge the way the program's loop does, frame by frame: the core, the
// audio fill and the presentation on SDL's dummy drivers, with no speed limit.
// For counting instructions per whole frame: whole_frame FRAMES CARTRIDGE [digest].
// Prints the allocations made during the frames (there should be none) and the
// private memory the process ends with; with "digest", also digests of every
// frame's screen and every callback's sound, so that a change to the front end can
// be shown to leave both as they were.
#include <SDL/SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/audio.h"
#include "app/screen.h"
#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Zenthorix.h"

// Every allocation while the frames run is counted: this program's malloc family
// stands in for glibc's own, which it calls. Sanitizer builds keep theirs.
#if defined(__SANITIZE_ADDRESS__)
#define COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef COUNT_ALLOCATIONS
#define COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> counting;
std::atomic<long> allocations;

inline void count() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}

// Private_Clean + Private_Dirty of the whole process, in KB; -1 where the kernel
// does not say (qemu's user mode reports its own mappings).
long private_kb() {
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f) return -1;
    char line[256];
    long total = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        long kb;
        if (std::sscanf(line, "Private_Clean: %ld kB", &kb) == 1 || std::sscanf(line, "Private_Dirty: %ld kB", &kb) == 1) {
            total += kb;
            found = true;
        }
    }
    std::fclose(f);
    return found ? total : -1;
}
}  // namespace

#if COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
void* realloc(void* old, size_t size) {
    count();
    return __libc_realloc(old, size);
}
void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    count();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

namespace {
// FNV-1a, 64 bits: a digest over many buffers without keeping them.
struct Digest {
    uint64_t value = 0xCBF29CE484222325ull;
    void add(const void* bytes, size_t length) {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < length; ++i) value = (value ^ b[i]) * 0x100000001B3ull;
    }
};
}  // namespace

int main(int argc, char** argv) {
    const bool digests = argc == 4 && std::strcmp(argv[3], "digest") == 0;
    if (argc != 3 && !digests) {
        std::fprintf(stderr, "usage: whole_frame FRAMES CARTRIDGE [digest]\n");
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
    Digest screen, sound;
    counting = true;
    for (long f = 0; f < frames; ++f) {
        Zenthorix::execute_frame(app_state.input);
        fill_audio_frame();
        std::memset(device, 0, sizeof device);  // SDL hands the callback silence to mix into
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(device), 735 * 2);
        present_frame();
        if (digests) {
            sound.add(device, sizeof device);
            for (int y = 0; y < screen_surface->h; ++y)
                screen.add(static_cast<const uint8_t*>(screen_surface->pixels) + y * screen_surface->pitch,
                           size_t(screen_surface->w) * 2);
        }
    }
    counting = false;
    if (digests) {
        std::printf("screen_digest: %016llx\n", static_cast<unsigned long long>(screen.value));
        std::printf("sound_digest: %016llx\n", static_cast<unsigned long long>(sound.value));
    }
    if (COUNT_ALLOCATIONS) std::printf("allocations: %ld\n", allocations.load());
    std::printf("private_kb: %ld\n", private_kb());
    SDL_Quit();
    return 0;
}
