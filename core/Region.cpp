/*
 * Holds the current television standard's numbers as globals, with NTSC values until the first
 * reset. choose only picks a standard and changes nothing; reset copies that standard's table row
 * over the globals and then switches the palette.
 */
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

// 313 lines of 454 clocks make 142102, or 623.25 samples of 228 clocks, rounded up to 624.
static_assert(MAX_SAMPLES_PER_FRAME == 624, "a PAL frame with the fraction carried");

Standard choose(uint8_t cartridge_region, uint8_t tv_setting) {
    if (tv_setting == TV_NTSC) return NTSC;
    if (tv_setting == TV_PAL) return PAL;
    // Any setting but the two forced ones lands here; only bit 0 counts, so 0x02 gives NTSC.
    return (cartridge_region & 1) ? PAL : NTSC;
}

namespace {

struct Numbers {
    Rect display, visible;
    uint16_t frequency, scanlines;
    uint32_t clock_hz, sample_rate, samples_per_frame;
};

// PAL: DMA on lines 16-307, the vertical blank from 308; the 260 lines a television
// shows are those the reference emulator's PAL screen shows.
constexpr Numbers NUMBERS[2] = {
    {{0, 16, 319, 258}, {0, 26, 319, 248}, 60, 263, NTSC_CLOCK_HZ, SAMPLE_RATE, 524},
    {{0, 16, 319, 308}, {0, 34, 319, 293}, 50, 313, PAL_CLOCK_HZ, PAL_SAMPLE_RATE, 623},
};

}  // namespace

void reset(Standard which) {
    // Anything but PAL takes row 0, keeping the index inside the table.
    const Numbers& n = NUMBERS[which == PAL ? PAL : NTSC];
    standard = which == PAL ? PAL : NTSC;
    display_area = n.display;
    visible_area = n.visible;
    frequency = n.frequency;
    scanlines = n.scanlines;
    clock_hz = n.clock_hz;
    sample_rate = n.sample_rate;
    tia_samples_per_frame = n.samples_per_frame;
    pokey_samples_per_frame = n.samples_per_frame;
    // Reads the standard assigned above, so it must come after it.
    Palette::set_table(standard == PAL ? Palette::pal_palette() : Palette::NTSC_PALETTE);
}

}  // namespace Region
