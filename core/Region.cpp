#include "core/Region.h"

#include "core/Palette.h"

namespace Region {

Standard standard = NTSC;
Rect display_area = {0, 16, 319, 258};
Rect visible_area = {0, 26, 319, 248};
uint16_t frequency = 60;
uint16_t scanlines = 263;
uint32_t clock_hz = NTSC_CLOCK_HZ;
uint32_t sample_rate = SAMPLE_RATE;
uint32_t tia_samples_per_frame = 524;
uint32_t pokey_samples_per_frame = 524;
uint8_t setting = TV_AUTO;

static_assert(MAX_SAMPLES_PER_FRAME == 624, "a PAL frame with the fraction carried");

Standard choose(uint8_t cartridge_region, uint8_t tv_setting) {
    if (tv_setting == TV_NTSC) return NTSC;
    if (tv_setting == TV_PAL) return PAL;
    return (cartridge_region & 1) ? PAL : NTSC;
}

void reset(Standard which) {
    if (which == PAL) {
        // DMA on lines 16-307, the vertical blank from 308; the 260 lines a
        // television shows are those the reference emulator's PAL screen shows.
        standard = PAL;
        display_area = {0, 16, 319, 308};
        visible_area = {0, 34, 319, 293};
        frequency = 50;
        scanlines = 313;
        clock_hz = PAL_CLOCK_HZ;
        sample_rate = PAL_SAMPLE_RATE;
        tia_samples_per_frame = 623;
        pokey_samples_per_frame = 623;
        Palette::set_table(Palette::pal_palette());
        return;
    }
    standard = NTSC;
    display_area = {0, 16, 319, 258};
    visible_area = {0, 26, 319, 248};
    frequency = 60;
    scanlines = 263;
    clock_hz = NTSC_CLOCK_HZ;
    sample_rate = SAMPLE_RATE;
    tia_samples_per_frame = 524;
    pokey_samples_per_frame = 524;
    Palette::set_table(Palette::NTSC_PALETTE);
}

}  // namespace Region
