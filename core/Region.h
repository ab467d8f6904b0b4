#pragma once
// Television-standard numbers: NTSC and PAL consoles.
#include <cstdint>

struct Rect {
    uint32_t left, top, right, bottom;  // inclusive
};

namespace Region {

enum Standard : uint8_t { NTSC = 0, PAL = 1 };

// The TV standard setting: the cartridge's own, or one forced.
enum Setting : uint8_t { TV_AUTO = 0, TV_NTSC = 1, TV_PAL = 2 };
constexpr uint8_t SETTING_COUNT = 3;

// MARIA's clock: half the master crystal, four per CPU cycle.
constexpr uint32_t NTSC_CLOCK_HZ = 7159090;
constexpr uint32_t PAL_CLOCK_HZ = 7093788;
// The sound chips sample twice per 114 CPU cycles, whatever the line length.
constexpr uint32_t CLOCKS_PER_SAMPLE = 228;
constexpr uint32_t SAMPLE_RATE = 31400;      // NTSC_CLOCK_HZ / CLOCKS_PER_SAMPLE, rounded
constexpr uint32_t PAL_SAMPLE_RATE = 31113;  // PAL_CLOCK_HZ / CLOCKS_PER_SAMPLE, rounded
// The most samples a frame of either standard holds (313 lines, the carried fraction).
constexpr uint32_t MAX_SAMPLES_PER_FRAME = (313 * 454 + CLOCKS_PER_SAMPLE - 1) / CLOCKS_PER_SAMPLE;

extern Standard standard;
extern Rect display_area;  // NTSC 0,16,319,258; PAL 0,16,319,308
extern Rect visible_area;  // NTSC 0,26,319,248; PAL 0,34,319,293
extern uint16_t frequency;   // 60 or 50, the nominal rate; the true one is clock_hz / (scanlines x line clocks)
extern uint16_t scanlines;   // 263 or 313
extern uint32_t clock_hz;
extern uint32_t sample_rate;  // the chips' samples per second
// Samples of the frame being made or last made (NTSC 523 or 524, PAL 623 or 624),
// as the fraction of a sample left over by each frame is carried into the next.
extern uint32_t tia_samples_per_frame;
extern uint32_t pokey_samples_per_frame;

// What the next console reset runs: the setting, or for TV_AUTO the cartridge's
// region byte (bit 0 set: PAL), which the database has already had its say in.
extern uint8_t setting;
Standard choose(uint8_t cartridge_region, uint8_t tv_setting);

void reset(Standard which = NTSC);  // the standard's numbers and palette

}  // namespace Region
