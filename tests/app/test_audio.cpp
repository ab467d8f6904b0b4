#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/audio.h"
#include "core/Cartridge.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Tia.h"
#include "host/clock.h"

namespace {

constexpr int DEVICE_RATE = 44100;
constexpr int DEVICE_BUFFER = 1024;

class AudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(open_audio(), 1);
        SDL_PauseAudio(1);  // the test drives the callback itself
    }
    static void TearDownTestSuite() {
        SDL_CloseAudio();
        SDL_Quit();
    }
    void SetUp() override {
        app_state.snd_enable = 1;
        master_volume = 100;
        Cartridge::pokey = 0;
        Region::reset();
        Tia::reset();
        drain(8 * DEVICE_BUFFER);  // empty whatever an earlier test queued
    }

    static std::vector<int16_t> drain(int samples) {
        std::vector<int16_t> out(samples);
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(out.data()), samples * 2);
        return out;
    }

    // One emulated frame of sound: what the frame driver leaves in the buffers.
    // Two samples per 456 clocks in frames of 263 x 454: 523 or 524 a frame, the
    // fraction carried.
    static inline uint32_t carried = 0;
    static void emulated_frame() {
        const uint32_t clocks = carried + 263 * 454;
        const uint32_t count = clocks / 228;
        carried = clocks % 228;
        Region::tia_samples_per_frame = Region::pokey_samples_per_frame = count;
        Tia::process(count);
        if (Cartridge::pokey) Pokey::process(count);
        fill_audio_frame();
    }

    // Frames arrive at the console's rate, 7159090 / (263 x 454) = 59.96 a second, by
    // the system clock, while the device asks for a buffer every 1024 samples of its
    // own clock, device_speed times the nominal 44100 Hz; returns what it played and
    // the ring's fill before and after each buffer.
    struct Played {
        std::vector<int16_t> samples;
        std::vector<int> before, after;
    };
    static Played play(double seconds, double device_speed = 1.0) {
        const double frame_period = 263.0 * 454 / 7159090;
        const double buffer_period = DEVICE_BUFFER / (DEVICE_RATE * device_speed);
        Played played;
        double next_frame = 0, next_buffer = 0;
        while (next_buffer < seconds) {
            if (next_frame <= next_buffer) {
                emulated_frame();
                next_frame += frame_period;
            } else {
                played.before.push_back(audio_fill());
                std::vector<int16_t> chunk = drain(DEVICE_BUFFER);
                played.samples.insert(played.samples.end(), chunk.begin(), chunk.end());
                played.after.push_back(audio_fill());
                next_buffer += buffer_period;
            }
        }
        return played;
    }

    // Enough frames for the ring to start playing: it waits for its target and half a
    // device buffer, 2560 samples, four frames of 735.
    static void prime() {
        for (int i = 0; i < 4; ++i) emulated_frame();
    }

    // The square tone's rising edges through the middle level.
    static std::vector<size_t> rising_edges(const std::vector<int16_t>& samples) {
        std::vector<size_t> edges;
        const int16_t middle = 60 * 256 / 2;
        for (size_t i = 1; i < samples.size(); ++i)
            if (samples[i] > middle && samples[i - 1] <= middle) edges.push_back(i);
        return edges;
    }

    // AUDC0 = 4 toggles every clock; AUDF0 = 31 clocks every 32 samples: a period of
    // 64 samples at 31400 Hz, 490.6 Hz.
    static void start_tone() {
        Tia::set_register(0x15, 4);
        Tia::set_register(0x17, 31);
        Tia::set_register(0x19, 15);
    }
};

}  // namespace

TEST_F(AudioTest, TiaToneKeepsItsPitchAndHasNoGaps) {
    start_tone();
    std::vector<int16_t> played = play(2.0).samples;
    const int skip = DEVICE_RATE / 10;  // let the ring settle
    int rising = 0, first = -1, last = -1, longest_run = 0, run = 0;
    const int16_t middle = 60 * 256 / 2;
    for (size_t i = skip; i < played.size(); ++i) {
        bool high = played[i] > middle, was_high = played[i - 1] > middle;
        if (high && !was_high) {
            if (first < 0) first = int(i);
            last = int(i);
            ++rising;
        }
        run = high == was_high ? run + 1 : 0;
        if (run > longest_run) longest_run = run;
    }
    ASSERT_GT(rising, 100);
    double frequency = (rising - 1) * double(DEVICE_RATE) / (last - first);
    EXPECT_NEAR(frequency, 490.6, 0.2);  // not the 491.25 Hz of a fixed 524 samples at 60 frames
    // Half a period is 32 source samples, 44.9 device samples; a gap or a
    // repeated piece would stretch a half period well beyond that.
    EXPECT_LE(longest_run, 47);
}

// The device's clock 1% off the system clock that paces the frames: the ring stays
// near half full, and the tone keeps its pitch in the device's real time without an
// underrun's held sample.
TEST_F(AudioTest, ToneKeepsItsPitchWhenTheDeviceClockDrifts) {
    const int half = 2 * DEVICE_BUFFER;  // the ring holds four device buffers
    for (double speed : {1.01, 0.99}) {
        SCOPED_TRACE(speed);
        // A new device, so nothing learnt of the last one's clock carries over.
        SDL_CloseAudio();
        ASSERT_EQ(open_audio(), 1);
        SDL_PauseAudio(1);
        start_tone();
        const double seconds = 40;
        const Played played = play(seconds, speed);
        const std::vector<int16_t>& s = played.samples;
        const std::vector<size_t> edges = rising_edges(s);
        ASSERT_GT(edges.size(), 1000u);
        const double rate = DEVICE_RATE * speed;  // samples a real second
        auto frequency = [&](size_t from, size_t to) { return (to - from) * rate / double(edges[to] - edges[from]); };
        // From the first edge on (the ring primes first), no run of one value beyond
        // 120 samples: no underrun held the last sample.
        int longest = 0, run = 0;
        for (size_t i = edges.front() + 1; i < s.size(); ++i) {
            run = s[i] == s[i - 1] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 120);
        // The whole run, and every second once the clocks' difference is learnt, within
        // 1% of 491.25 Hz (the first second, before anything is learnt, is off by it).
        const double whole = frequency(0, edges.size() - 1);
        EXPECT_NEAR(whole, 491.25, 4.91);
        double first_second = 0, lowest = 1e9, highest = 0;
        for (size_t from = 0, i = 1; i < edges.size(); ++i) {
            if (edges[i] - edges[from] < rate) continue;
            const double f = frequency(from, i);
            if (from == 0) first_second = f;
            if (edges[from] >= 2 * rate) {
                lowest = std::min(lowest, f);
                highest = std::max(highest, f);
            }
            from = i;
        }
        EXPECT_GE(lowest, 491.25 * 0.99);
        EXPECT_LE(highest, 491.25 * 1.01);
        // Settled (the last 10 s): the source's own pitch, and the ring near half full.
        size_t a = 0;
        while (edges[a] < size_t((seconds - 10) * rate)) ++a;
        const double steady = frequency(a, edges.size() - 1);
        EXPECT_NEAR(steady, 490.6, 0.5);
        const size_t tail = played.after.size() - size_t(10 * rate / DEVICE_BUFFER);
        double mean = 0;
        for (size_t i = tail; i < played.after.size(); ++i) mean += played.before[i] + played.after[i];
        mean /= 2.0 * double(played.after.size() - tail);
        EXPECT_NEAR(mean, half, half / 4);
        const size_t primed = size_t(edges.front() / DEVICE_BUFFER) + 1;
        const int low = *std::min_element(played.after.begin() + long(primed), played.after.end());
        const int high = *std::max_element(played.before.begin() + long(primed), played.before.end());
        std::printf("device clock x%.2f: %.2f Hz overall, %.2f Hz the first second, %.2f-%.2f Hz each second"
                    " after, %.2f Hz settled; longest run %d; fill %d-%d of %d, settled mean %.0f;"
                    " correction %d ppm\n",
                    speed, whole, first_second, lowest, highest, steady, longest, low, high, 2 * half, mean,
                    audio_correction_ppm());
    }
}

TEST_F(AudioTest, SoundOffAndVolumeZeroAreSilent) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 15);  // a constant level of 60
    prime();
    app_state.snd_enable = 0;
    for (int16_t s : drain(512)) ASSERT_EQ(s, 0);
    app_state.snd_enable = 1;
    master_volume = 0;
    for (int16_t s : drain(256)) ASSERT_EQ(s, 0);
    master_volume = 100;
    for (int16_t s : drain(256)) ASSERT_EQ(s, 60 << 8);
}

// An underrun holds the last sample, then waits for the ring to fill again: one gap,
// not a click at every frame that trickles in.
TEST_F(AudioTest, UnderrunHoldsTheLastSampleUntilTheRingRefills) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 8);  // level 32
    prime();
    drain(2 * DEVICE_BUFFER);
    const std::vector<int16_t> out = drain(DEVICE_BUFFER);  // runs dry halfway
    EXPECT_EQ(out[100], 32 << 8);
    EXPECT_EQ(out.back(), 32 << 8);
    Tia::set_register(0x19, 4);  // level 16
    emulated_frame();
    for (int16_t s : drain(DEVICE_BUFFER)) ASSERT_EQ(s, 32 << 8);
    prime();
    EXPECT_EQ(drain(DEVICE_BUFFER)[100], 16 << 8);
}

// Frames far faster than the device (fast forward) leave the newest sound to play.
TEST_F(AudioTest, OverfullRingKeepsTheNewestSound) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 8);  // level 32
    for (int i = 0; i < 20; ++i) emulated_frame();
    Tia::set_register(0x19, 15);  // level 60
    prime();
    const std::vector<int16_t> out = drain(DEVICE_BUFFER);
    EXPECT_EQ(out.front(), 60 << 8);
    EXPECT_EQ(out.back(), 60 << 8);
}

TEST_F(AudioTest, PokeyMixStaysInRangeWithoutFolding) {
    Cartridge::pokey = 1;
    Pokey::reset();
    Pokey::set_register(0x4001, 0x1F);  // volume only, 15: POKEY samples 68
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 15);  // TIA 60
    prime();
    std::vector<int16_t> out = drain(512);
    // (60 + 68) * 127 / 368 = 44: louder than either chip alone would fold to.
    EXPECT_EQ(out[300], 44 << 8);
    Cartridge::pokey = 0;
}

// Without a device the message is about the audio, never an older call's error.
TEST(AudioOpenTest, FailureNamesTheAudioProblem) {
    // As start-up does: audio fails to come up, then the joystick call leaves its error.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_SetError("There are 0 joysticks available");
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_audio(), 0);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(message.rfind("Couldn't open sound: ", 0), 0u) << message;
    EXPECT_EQ(message.find("joystick"), std::string::npos) << message;
    EXPECT_GT(message.size(), std::string("Couldn't open sound: \n").size());
    SDL_Quit();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The callback mixes into what the stream holds, as SDL_MixAudio does: volume scaled
// with truncation, the sum clipped to 16 bits.
TEST_F(AudioTest, MixesIntoTheStreamLikeSdlMixAudio) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 15);  // a constant level of 60
    prime();
    drain(DEVICE_BUFFER);  // past the step from the level an earlier test left
    for (int volume : {100, 37, 1}) {
        master_volume = volume;
        std::vector<int16_t> stream = {0, 30000, -20000, -32768, 32767, 123};
        std::vector<int16_t> expected = stream;
        const std::vector<int16_t> samples(stream.size(), 60 << 8);
        SDL_MixAudio(reinterpret_cast<uint8_t*>(expected.data()), reinterpret_cast<const uint8_t*>(samples.data()),
                     uint32_t(samples.size() * 2), volume * SDL_MIX_MAXVOLUME / 100);
        audio_callback(nullptr, reinterpret_cast<uint8_t*>(stream.data()), int(stream.size() * 2));
        EXPECT_EQ(stream, expected) << "volume " << volume;
    }
}
