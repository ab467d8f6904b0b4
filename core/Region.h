#pragma once
// Television-standard numbers; the system knows NTSC only.
#include <cstdint>

struct Rect {
    uint32_t left, top, right, bottom;  // inclusive
};

namespace Region {

// MARIA's clock: twice the NTSC colour carrier, four per CPU cycle.
constexpr uint32_t NTSC_CLOCK_HZ = 7159090;
// The sound chips sample twice per 114 CPU cycles, whatever the line length.
constexpr uint32_t CLOCKS_PER_SAMPLE = 228;
constexpr uint32_t SAMPLE_RATE = 31400;  // NTSC_CLOCK_HZ / CLOCKS_PER_SAMPLE, rounded

extern Rect display_area;  // 0,16,319,258
extern Rect visible_area;  // 0,26,319,248
extern uint16_t frequency;   // 60, the nominal rate; the true one is clock_hz / (scanlines x line clocks)
extern uint16_t scanlines;   // 263, lines 0-262
extern uint32_t clock_hz;    // NTSC_CLOCK_HZ
// Samples of the frame being made or last made: 523 or 524, as the fraction of a
// sample left over by each frame is carried into the next.
extern uint32_t tia_samples_per_frame;
extern uint32_t pokey_samples_per_frame;

void reset();  // NTSC numbers and the built-in palette

}  // namespace Region
