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
// in units of 1/device_rate, and the last source sample of the previous frame.
uint32_t phase;
int16_t previous_source;

int16_t frame_source[Tia::TIA_BUFFER_CAPACITY];
int16_t frame_output[Tia::TIA_BUFFER_CAPACITY * 4];

// One frame's chip samples as 16-bit values 0..32512.
int build_source() {
    int count = int(Region::tia_samples_per_frame);
    if (count > int(Tia::TIA_BUFFER_CAPACITY)) count = Tia::TIA_BUFFER_CAPACITY;
    if (Cartridge::pokey) {
        for (int i = 0; i < count; ++i) {
            int mixed = (Tia::buffer[i] + Pokey::buffer[i]) * 127 / MIXED_PEAK;
            frame_source[i] = int16_t(mixed << 8);
        }
    } else {
        for (int i = 0; i < count; ++i) frame_source[i] = int16_t(Tia::buffer[i] << 8);
    }
    return count;
}

// Linear interpolation from the chips' rate (samples per frame x frames per second)
// to the device rate; returns the number of output samples.
int resample(int count) {
    const uint32_t source_rate = uint32_t(count) * Region::frequency;
    const uint32_t out_rate = uint32_t(device_rate);
    int produced = 0;
    const int capacity = int(sizeof frame_output / sizeof frame_output[0]);
    // Output sample k lies at source position phase / out_rate, counted from the
    // last sample of the previous frame (position 0) to this frame's samples (1..count).
    while (produced < capacity) {
        uint32_t index = phase / out_rate;  // 0..count-1 before the step below
        if (index >= uint32_t(count)) break;
        uint32_t fraction = phase % out_rate;
        int32_t a = index == 0 ? previous_source : frame_source[index - 1];
        int32_t b = frame_source[index];
        frame_output[produced++] = int16_t(a + (b - a) * int64_t(fraction) / out_rate);
        phase += source_rate;
    }
    phase -= uint32_t(count) * out_rate;
    previous_source = frame_source[count - 1];
    return produced;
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
    if (SDL_OpenAudio(&desired, &obtained) < 0) {
        std::fprintf(stderr, "Couldn't open sound: %s\n", SDL_GetError());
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
    for (int i = 0; i < produced; ++i) {
        if (ring_count == ring_capacity) {  // full: drop the oldest sample
            ring_read = ring_read + 1 == ring_capacity ? 0 : ring_read + 1;
            --ring_count;
        }
        audio_ring[ring_write] = frame_output[i];
        ring_write = ring_write + 1 == ring_capacity ? 0 : ring_write + 1;
        ++ring_count;
    }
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
    for (int i = 0; i < wanted; ++i) {
        if (ring_count > 0) {
            last_sample = audio_ring[ring_read];
            ring_read = ring_read + 1 == ring_capacity ? 0 : ring_read + 1;
            --ring_count;
        }
        out[i] = last_sample;  // on underrun the last sample is held
    }
    SDL_MixAudio(stream, mix_buffer, uint32_t(wanted) * 2, get_volume() * 128 / 100);
}

void pause_audio() { SDL_PauseAudio(1); }

void resume_audio() {
    if (app_state.snd_enable) SDL_PauseAudio(0);
}
