// Arbitrary bytes run as a cartridge for 30 frames, controls changing as they go.
#include <cstdint>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Zenthorix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    Bios::enabled = false;
    if (!Cartridge::load_buffer(data, uint32_t(size))) return 0;
    Zenthorix::reset();
    ConsoleInput input{};
    for (int frame = 0; frame < 30; ++frame) {
        // A different control held every few frames reaches the ports' other bits.
        input.fill(0);
        input[size_t(frame / 2) % input.size()] = 1;
        Zenthorix::execute_frame(input);
    }
    return 0;
}
