#include <gtest/gtest.h>

#include <SDL/SDL.h>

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

    // Frames arrive at the console's rate, 7159090 / (263 x 454) = 59.96 a
    // second, while the device asks for a buffer every 1024 samples; returns
    // what the device played.
    static std::vector<int16_t> play(double seconds) {
        const double frame = DEVICE_RATE * 263.0 * 454 / 7159090;  // in device samples
        std::vector<int16_t> played;
        const int total = int(seconds * DEVICE_RATE);
        double next_frame = 0;  // in device samples
        emulated_frame();       // a frame of latency before the device starts
        emulated_frame();
        next_frame = 2 * frame;
        for (int t = 0; t < total; t += DEVICE_BUFFER) {
            while (next_frame <= t + DEVICE_BUFFER) {
                emulated_frame();
                next_frame += frame;
            }
            std::vector<int16_t> chunk = drain(DEVICE_BUFFER);
            played.insert(played.end(), chunk.begin(), chunk.end());
        }
        return played;
    }
};

}  // namespace

TEST_F(AudioTest, TiaToneKeepsItsPitchAndHasNoGaps) {
    // AUDC0 = 4 toggles every clock; AUDF0 = 31 clocks every 32 samples:
    // a period of 64 samples at 31400 Hz, 490.6 Hz.
    Tia::set_register(0x15, 4);
    Tia::set_register(0x17, 31);
    Tia::set_register(0x19, 15);
    std::vector<int16_t> played = play(2.0);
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

TEST_F(AudioTest, SoundOffAndVolumeZeroAreSilent) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 15);  // a constant level of 60
    emulated_frame();
    app_state.snd_enable = 0;
    for (int16_t s : drain(512)) ASSERT_EQ(s, 0);
    app_state.snd_enable = 1;
    master_volume = 0;
    for (int16_t s : drain(256)) ASSERT_EQ(s, 0);
    master_volume = 100;
    for (int16_t s : drain(256)) ASSERT_EQ(s, 60 << 8);
}

TEST_F(AudioTest, UnderrunHoldsTheLastSample) {
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 8);  // level 32
    emulated_frame();            // about 735 device samples
    std::vector<int16_t> out = drain(2048);
    EXPECT_EQ(out.back(), 32 << 8);
    EXPECT_EQ(out[1500], 32 << 8);
}

TEST_F(AudioTest, PokeyMixStaysInRangeWithoutFolding) {
    Cartridge::pokey = 1;
    Pokey::reset();
    Pokey::set_register(0x4001, 0x1F);  // volume only, 15: POKEY samples 68
    Tia::set_register(0x15, 0);
    Tia::set_register(0x19, 15);  // TIA 60
    emulated_frame();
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
