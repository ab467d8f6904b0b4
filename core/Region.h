#pragma once
// Television-standard numbers; the system knows NTSC only.
#include <cstdint>

struct Rect {
    uint32_t left, top, right, bottom;  // inclusive
};

namespace Region {

extern Rect display_area;  // 0,16,319,258
extern Rect visible_area;  // 0,26,319,248
extern uint16_t frequency;   // 60
extern uint16_t scanlines;   // 262
extern uint32_t tia_samples_per_frame;    // 524
extern uint32_t pokey_samples_per_frame;  // 524

void reset();  // NTSC numbers and the built-in palette

}  // namespace Region
