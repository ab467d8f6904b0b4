#pragma once
// The four keyboard layouts and the skin's picture names, shared by the keyboard and
// the asset generator that draws its skins.
#include <cstdint>

// Value 45 * layout + 15 * row + 5 * col + position (X 0, Y 1, B 2, A 3); the fifth of each group is 0.
extern const uint32_t BIXMOR_LAYOUTS[4 * 45];
// File names of the twelve skin pictures: {full, faded, selected} per layout.
extern const char* const BIXMOR_SKIN_FILES[4][3];
