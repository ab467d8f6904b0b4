#include "app/audio.h"

#include <SDL/SDL.h>

#include <cstdint>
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
// in units of 1/out_rate.
uint32_t phase;

// The frames keep the system clock's time and the device its own, so the two rates
// differ a little and the ring would run dry or over. The resampler's output rate is
// steered so that the ring stays near half full: by the clocks' difference, learnt from
// how fast the fill moves against the correction in force (a measured rate, so it
// cannot wind up or swing), and by a nudge on the fill itself, at most
// NUDGE_LIMIT_PPM. Steady, the learnt part equals the clocks' difference: the tone keeps
// its pitch in the device's real time and the ring sits near half.
constexpr int32_t NUDGE_LIMIT_PPM = 5000;
constexpr int32_t NUDGE_INNER_PPM = 250;    // at the edge of the band around the target
constexpr int32_t DRIFT_LIMIT_PPM = 20000;  // beyond this a device is broken, not slow
constexpr int ERROR_ONE = 4096;             // the fill's error scaled so that the target is ERROR_ONE
constexpr int32_t NUDGE_BAND = ERROR_ONE / 8;
constexpr int AVERAGE_SHIFT = 4;            // the fill averaged over about 16 frames
constexpr int SLOPE_FRAMES = 64;            // the fill's slope over about a second
constexpr int DRIFT_SHIFT = 6;              // the learnt difference averaged over about a second
int target_fill;                            // half the ring
int start_fill;                             // and half a device buffer, what a callback takes
int32_t fill_average;                       // << AVERAGE_SHIFT
int32_t average_history[SLOPE_FRAMES];      // fill_average and the correction of the
int32_t correction_history[SLOPE_FRAMES];   // last SLOPE_FRAMES frames
int32_t correction_total;                   // of correction_history
int history_frames;
int32_t drift_sum;                          // << DRIFT_SHIFT
int32_t correction_ppm;
uint32_t out_rate = REQUESTED_RATE;         // the device rate with the correction applied
// Callback side, read by the frame side under the audio lock: false until the ring
// holds its target again after a start or an underrun; primes counts those restarts.
bool playing;
uint32_t primes;
uint32_t primes_seen;  // frame side

// frame_source[0] is the last source sample of the previous frame, [1..count]
// this frame's samples.
int16_t frame_source[Tia::TIA_BUFFER_CAPACITY + 1];
int16_t frame_output[Tia::TIA_BUFFER_CAPACITY * 4];

// Four samples at once, for the scans over silence and over equal samples.
inline uint64_t load4(const int16_t* samples) {
    uint64_t v;
    std::memcpy(&v, samples, sizeof v);
    return v;
}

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
    const uint32_t source_rate = Region::sample_rate;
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
    while (produced < wanted) {
        const int32_t a = frame_source[index];
        const int32_t b = frame_source[index + 1];
        if (a == b) {
            // Every output up to the run's last equal sample is a: fill them at once.
            uint32_t last = index + 1;
            const uint64_t four = uint16_t(a) * 0x0001000100010001ull;
            while (last + 4 <= uint32_t(count) && load4(frame_source + last + 1) == four) last += 4;
            while (last < uint32_t(count) && frame_source[last + 1] == a) ++last;
            const uint32_t room = (last - index) * out_rate - fraction;
            uint32_t run = source_rate ? (room + source_rate - 1) / source_rate : uint32_t(wanted - produced);
            if (run > uint32_t(wanted - produced)) run = uint32_t(wanted - produced);
            for (uint32_t k = 0; k < run; ++k) frame_output[produced + int(k)] = int16_t(a);
            produced += int(run);
            const uint32_t moved = fraction + run * source_rate;
            index += moved / out_rate;
            fraction = moved % out_rate;
            continue;
        }
        if (narrow) {
            const uint32_t size = uint32_t(b > a ? b - a : a - b) * fraction / out_rate;
            frame_output[produced] = int16_t(b > a ? a + int32_t(size) : a - int32_t(size));
        } else {
            frame_output[produced] = int16_t(a + (b - a) * int64_t(fraction) / out_rate);
        }
        ++produced;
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

// The output rate for the next frame. The carried phase is a position in units of
// 1/out_rate below source_rate, so it is carried over to the new unit.
void set_out_rate(uint32_t rate) {
    if (out_rate && rate != out_rate) phase = phase * rate / out_rate;  // below 2^31
    out_rate = rate;
}

void forget_fill_history() {
    history_frames = 0;
    correction_total = 0;
    fill_average = target_fill << AVERAGE_SHIFT;
}

int32_t clamp(int32_t value, int32_t limit) { return value > limit ? limit : value < -limit ? -limit : value; }

// Once a frame, with the ring's fill after the frame's store (produced samples newer);
// a frame that refilled the ring from scratch (a start, an underrun, an overflow) says
// nothing of the clocks.
void steer(int level, int produced, bool jumped) {
    if (!playing || jumped || produced <= 0) {
        forget_fill_history();
    } else {
        // Midway through the frame's store: the fill a callback sees on average.
        fill_average += level - produced / 2 - (fill_average >> AVERAGE_SHIFT);
        const int slot = history_frames % SLOPE_FRAMES;
        if (history_frames >= SLOPE_FRAMES) {
            // The fill moved by slope / produced of a frame's samples a frame although the
            // correction was in force: the device takes that much less than the correction.
            const int32_t slope = fill_average - average_history[slot];
            const int32_t moved_ppm =
                int32_t(int64_t(slope) * 1000000 / (int64_t(produced) * SLOPE_FRAMES << AVERAGE_SHIFT));
            const int32_t measured = correction_total / SLOPE_FRAMES - moved_ppm;
            drift_sum += measured - (drift_sum >> DRIFT_SHIFT);
            drift_sum = clamp(drift_sum, DRIFT_LIMIT_PPM << DRIFT_SHIFT);
            correction_total -= correction_history[slot];
        }
        average_history[slot] = fill_average;
        correction_history[slot] = correction_ppm;
        correction_total += correction_ppm;
        ++history_frames;
        if (history_frames == 2 * SLOPE_FRAMES) history_frames = SLOPE_FRAMES;
    }
    const int32_t error = ((fill_average >> AVERAGE_SHIFT) - target_fill) * ERROR_ONE / target_fill;
    // Gently inside the band, so an offset left from a start costs no audible pitch;
    // firmly beyond it, up to the limit at the band and a quarter more off.
    const int32_t size = error < 0 ? -error : error;
    int32_t pull = size <= NUDGE_BAND ? size * NUDGE_INNER_PPM / NUDGE_BAND
                                      : NUDGE_INNER_PPM + (size - NUDGE_BAND) * (NUDGE_LIMIT_PPM - NUDGE_INNER_PPM) /
                                                              (ERROR_ONE / 4);
    if (pull > NUDGE_LIMIT_PPM) pull = NUDGE_LIMIT_PPM;
    const int32_t nudge = error > 0 ? -pull : pull;
    correction_ppm = (drift_sum >> DRIFT_SHIFT) + nudge;
    set_out_rate(uint32_t(device_rate + int64_t(device_rate) * correction_ppm / 1000000));
}

void reset_steering() {
    target_fill = ring_capacity / 2;
    start_fill = target_fill + ring_capacity / RING_BUFFERS / 2;
    forget_fill_history();
    drift_sum = 0;
    correction_ppm = 0;
    out_rate = 0;
    set_out_rate(uint32_t(device_rate));
    playing = false;
}

// What SDL_MixAudio does for our signed 16-bit samples, sample for sample (volume
// scaled with the division's truncation, sum clipped), without its per-byte
// assembly and format switch.
void mix_into(int16_t* stream, const int16_t* samples, int count, int volume) {
    if (volume <= 0) return;
    // Silence leaves the stream as it is: one look at each sample instead of a sum.
    int first = 0;
    while (first + 4 <= count && load4(samples + first) == 0) first += 4;
    while (first < count && samples[first] == 0) ++first;
    stream += first;
    samples += first;
    count -= first;
    if (volume == SDL_MIX_MAXVOLUME) {
        for (int i = 0; i < count; ++i) {
            int sum = stream[i] + samples[i];
            if (sum > INT16_MAX) sum = INT16_MAX;
            if (sum < INT16_MIN) sum = INT16_MIN;
            stream[i] = int16_t(sum);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        int sum = stream[i] + samples[i] * volume / SDL_MIX_MAXVOLUME;
        if (sum > INT16_MAX) sum = INT16_MAX;
        if (sum < INT16_MIN) sum = INT16_MIN;
        stream[i] = int16_t(sum);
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
        reset_steering();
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
    reset_steering();
    SDL_Delay(1000);
    SDL_PauseAudio(0);
    return 1;
}

int fill_audio_frame() {
    if (!audio_ring) return 1;
    int produced = resample(build_source());
    const int16_t* fresh = frame_output;
    SDL_LockAudio();
    const bool overflow = ring_count + produced > ring_capacity;
    if (overflow) {
        // Frames faster than the device plays (fast forward, no device): keep the newest
        // sound, as much as a start keeps, so it stays current and the fill its target.
        int keep = start_fill > produced ? start_fill - produced : 0;
        if (keep > ring_count) keep = ring_count;
        ring_read = (ring_read + ring_count - keep) % ring_capacity;
        ring_count = keep;
        if (produced > ring_capacity - ring_count) {
            const int skipped = produced - (ring_capacity - ring_count);
            fresh += skipped;
            produced -= skipped;
        }
    }
    ring_store(fresh, produced);
    ring_count += produced;
    steer(ring_count, produced, overflow || primes != primes_seen);
    primes_seen = primes;
    SDL_UnlockAudio();
    return 1;
}

void audio_callback(void*, uint8_t* stream, int len) {
    if (!audio_ring || !mix_buffer) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    // SDL holds the audio lock while it runs the callback.
    int16_t* out = reinterpret_cast<int16_t*>(mix_buffer);
    int wanted = len / 2;
    int max_samples = ring_capacity / RING_BUFFERS * 2;
    if (wanted > max_samples) wanted = max_samples;
    // After a start or an underrun the ring fills to its target (and half a buffer, what
    // this call takes) before it plays: one gap, then steady, not a click every buffer.
    if (!playing && ring_count >= start_fill) {
        // Start exactly there, the oldest of what came meanwhile dropped: the fill then
        // averages its target and the steering has no offset to work off.
        const int excess = ring_count - start_fill;
        ring_read = (ring_read + excess) % ring_capacity;
        ring_count = start_fill;
        playing = true;
        ++primes;
    }
    int queued = 0;
    if (playing) {
        queued = ring_count < wanted ? ring_count : wanted;
        if (queued < wanted) playing = false;
        ring_take(out, queued);
        ring_count -= queued;
        if (queued > 0) last_sample = out[queued - 1];
    }
    for (int i = queued; i < wanted; ++i) out[i] = last_sample;  // on underrun the last sample is held
    // Sound off still plays the ring out in silence, so the fill and its steering go on.
    if (!__atomic_load_n(&app_state.snd_enable, __ATOMIC_RELAXED)) {
        std::memset(stream, 0, size_t(len));
        return;
    }
    mix_into(reinterpret_cast<int16_t*>(stream), out, wanted, get_volume() * SDL_MIX_MAXVOLUME / 100);
}

int audio_fill() { return ring_count; }

int audio_correction_ppm() { return correction_ppm; }

void pause_audio() { SDL_PauseAudio(1); }

void resume_audio() {
    if (app_state.snd_enable) SDL_PauseAudio(0);
}
