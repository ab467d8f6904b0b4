#include "app/audio.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "core/Cartridge.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Tia.h"
#include "host/clock.h"

namespace {

constexpr int REQUESTED_RATE = 44100;
constexpr int REQUESTED_SAMPLES = 1024;
// The ring holds a few device buffers, so frames can arrive a little early or late.
constexpr int RING_BUFFERS = 4;
// Loudest TIA (120) plus loudest POKEY (248) sample, scaled without folding into 0..127.
constexpr int MIXED_PEAK = 120 + 248;

int16_t* audio_ring;
uint8_t* mix_buffer;
int ring_capacity;  // samples
int ring_read;      // written by the callback only
int ring_write;     // written by the frame side only
int ring_count;     // samples queued; changed only under the audio lock
int16_t last_sample;
int device_rate = REQUESTED_RATE;
bool device_open;

// Resampling state carried across frames: position between two source samples
// in units of 1/device_rate.
uint32_t phase;

// frame_source[0] is the last source sample of the previous frame, [1..count]
// this frame's samples.
int16_t frame_source[Tia::TIA_BUFFER_CAPACITY + 1];
int16_t frame_output[Tia::TIA_BUFFER_CAPACITY * 4];

// One frame's chip samples as 16-bit values 0..32512.
int build_source() {
    int count = int(Region::tia_samples_per_frame);
    if (count > int(Tia::TIA_BUFFER_CAPACITY)) count = Tia::TIA_BUFFER_CAPACITY;
    int16_t* source = frame_source + 1;
    if (Cartridge::pokey) {
        for (int i = 0; i < count; ++i) {
            int mixed = (Tia::buffer[i] + Pokey::buffer[i]) * 127 / MIXED_PEAK;
            source[i] = int16_t(mixed << 8);
        }
    } else {
        for (int i = 0; i < count; ++i) source[i] = int16_t(Tia::buffer[i] << 8);
    }
    return count;
}

// Linear interpolation from the chips' own rate to the device rate, whatever
// count of samples the frame brought; returns the number of output samples.
int resample(int count) {
    const uint32_t source_rate = Region::SAMPLE_RATE;
    const uint32_t out_rate = uint32_t(device_rate);
    int produced = 0;
    const int capacity = int(sizeof frame_output / sizeof frame_output[0]);
    // Output sample k lies at source position (phase + k * source_rate) / out_rate,
    // counted from the last sample of the previous frame (position 0) to this frame's
    // samples (1..count), and is made while that position is below count. The
    // position is stepped as a whole part and a fraction.
    const uint32_t end = uint32_t(count) * out_rate;
    int wanted = 0;
    if (phase < end) {
        const uint32_t steps = source_rate ? (end - phase + source_rate - 1) / source_rate : uint32_t(capacity);
        wanted = steps < uint32_t(capacity) ? int(steps) : capacity;
    }
    uint32_t index = phase / out_rate;
    uint32_t fraction = phase % out_rate;
    // The step (b - a) * fraction / out_rate, truncated toward zero, is taken as its
    // size and sign: the size |b - a| * fraction stays below 65536 * out_rate, so up
    // to 65536 Hz it fits 32 unsigned bits and needs no 64-bit division (a library
    // call on 32-bit MIPS). The result is the same either way.
    const bool narrow = out_rate <= 65536;
    for (; produced < wanted; ++produced) {
        const int32_t a = frame_source[index];
        const int32_t b = frame_source[index + 1];
        if (a == b) {
            frame_output[produced] = int16_t(a);
        } else if (narrow) {
            const uint32_t size = uint32_t(b > a ? b - a : a - b) * fraction / out_rate;
            frame_output[produced] = int16_t(b > a ? a + int32_t(size) : a - int32_t(size));
        } else {
            frame_output[produced] = int16_t(a + (b - a) * int64_t(fraction) / out_rate);
        }
        fraction += source_rate;
        while (fraction >= out_rate) {
            fraction -= out_rate;
            ++index;
        }
    }
    phase = index * out_rate + fraction - uint32_t(count) * out_rate;
    frame_source[0] = frame_source[count];
    return produced;
}

// Copies count samples into the ring from ring_write on, wrapping; a count larger
// than the ring leaves its last ring_capacity samples, as one at a time would.
void ring_store(const int16_t* samples, int count) {
    while (count > 0) {
        int chunk = ring_capacity - ring_write;
        if (chunk > count) chunk = count;
        std::memcpy(audio_ring + ring_write, samples, size_t(chunk) * sizeof *samples);
        samples += chunk;
        count -= chunk;
        ring_write += chunk;
        if (ring_write == ring_capacity) ring_write = 0;
    }
}

// Takes count samples out of the ring from ring_read on, wrapping.
void ring_take(int16_t* samples, int count) {
    while (count > 0) {
        int chunk = ring_capacity - ring_read;
        if (chunk > count) chunk = count;
        std::memcpy(samples, audio_ring + ring_read, size_t(chunk) * sizeof *samples);
        samples += chunk;
        count -= chunk;
        ring_read += chunk;
        if (ring_read == ring_capacity) ring_read = 0;
    }
}

}  // namespace

int open_audio() {
    SDL_AudioSpec desired, obtained;
    std::memset(&desired, 0, sizeof desired);
    desired.freq = REQUESTED_RATE;
    desired.format = AUDIO_S16LSB;
    desired.channels = 1;
    desired.samples = REQUESTED_SAMPLES;
    desired.callback = audio_callback;
    // An earlier call's message (the joysticks') must not pass for the device's.
    SDL_ClearError();
    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        const char* error = SDL_GetError();
        std::fprintf(stderr, "Couldn't open sound: %s\n", error && *error ? error : "no audio device");
        device_open = false;
        device_rate = REQUESTED_RATE;
        ring_capacity = REQUESTED_SAMPLES * RING_BUFFERS;
        if (!audio_ring) audio_ring = new int16_t[ring_capacity]();
        return 0;
    }
    device_open = true;
    device_rate = obtained.freq > 0 ? obtained.freq : REQUESTED_RATE;
    int granted = obtained.samples > 0 ? obtained.samples : REQUESTED_SAMPLES;
    ring_capacity = granted * RING_BUFFERS;
    delete[] audio_ring;
    delete[] mix_buffer;
    audio_ring = new int16_t[ring_capacity]();
    mix_buffer = new uint8_t[size_t(granted) * 4]();
    ring_read = ring_write = ring_count = 0;
    phase = 0;
    SDL_Delay(1000);
    SDL_PauseAudio(0);
    return 1;
}

int fill_audio_frame() {
    if (!audio_ring) return 1;
    int produced = resample(build_source());
    SDL_LockAudio();
    // A full ring drops its oldest samples to make room.
    const int dropped = ring_count + produced - ring_capacity;
    if (dropped > 0) {
        ring_read = (ring_read + dropped) % ring_capacity;
        ring_count -= dropped;
    }
    ring_store(frame_output, produced);
    ring_count += produced;
    SDL_UnlockAudio();
    return 1;
}

void audio_callback(void*, uint8_t* stream, int len) {
    if (!__atomic_load_n(&app_state.snd_enable, __ATOMIC_RELAXED) || !audio_ring || !mix_buffer) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    // SDL holds the audio lock while it runs the callback.
    int16_t* out = reinterpret_cast<int16_t*>(mix_buffer);
    int wanted = len / 2;
    int max_samples = ring_capacity / RING_BUFFERS * 2;
    if (wanted > max_samples) wanted = max_samples;
    const int queued = ring_count < wanted ? ring_count : wanted;
    ring_take(out, queued);
    ring_count -= queued;
    if (queued > 0) last_sample = out[queued - 1];
    for (int i = queued; i < wanted; ++i) out[i] = last_sample;  // on underrun the last sample is held
    SDL_MixAudio(stream, mix_buffer, uint32_t(wanted) * 2, get_volume() * 128 / 100);
}

void pause_audio() { SDL_PauseAudio(1); }

void resume_audio() {
    if (app_state.snd_enable) SDL_PauseAudio(0);
}
