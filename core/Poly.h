#pragma once
// The 4-bit polynomial counter's sequence, the same in the TIA and the POKEY.
#include <cstdint>

namespace Poly {

inline constexpr uint8_t POLY4[15] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};

}  // namespace Poly
