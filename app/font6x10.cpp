// Placeholder until the font table is generated.
#include <cstdint>
extern const uint8_t FONT_6X10[256 * 10];
const uint8_t FONT_6X10[256 * 10] = {};
