#include "core/Region.h"

#include "core/Palette.h"

namespace Region {

Rect display_area = {0, 16, 319, 258};
Rect visible_area = {0, 26, 319, 248};
uint16_t frequency = 60;
uint16_t scanlines = 263;
uint32_t clock_hz = NTSC_CLOCK_HZ;
uint32_t tia_samples_per_frame = 524;
uint32_t pokey_samples_per_frame = 524;

void reset() {
    display_area = {0, 16, 319, 258};
    visible_area = {0, 26, 319, 248};
    frequency = 60;
    scanlines = 263;
    clock_hz = NTSC_CLOCK_HZ;
    tia_samples_per_frame = 524;
    pokey_samples_per_frame = 524;
    Palette::set_table(Palette::NTSC_PALETTE);
}

}  // namespace Region
