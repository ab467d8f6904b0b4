// Arbitrary bytes as a cartridge image handed over in memory, then mapped and bank-switched.
#include <cstdint>
#include <cstdlib>

#include "core/Cartridge.h"
#include "core/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    Memory::reset();
    if (!Cartridge::load_buffer(data, uint32_t(size))) {
        if (Cartridge::is_loaded()) std::abort();  // a refused image must leave nothing behind
        return 0;
    }
    if (Cartridge::size > size || Cartridge::digest.size() != 32 || Cartridge::title.size() > 32) std::abort();
    Cartridge::store();
    // The bank indexes around the ends of every scheme's range, and writes to each
    // switching window and the POKEY registers.
    for (unsigned bank : {0u, 1u, 2u, 6u, 7u, 8u, 9u, 63u, 64u, 255u}) Cartridge::select_bank(uint8_t(bank));
    for (unsigned value : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 0x80u, 0xFFu}) {
        Memory::write(0x8000, uint8_t(value));
        Memory::write(uint16_t(0x4000 + (value & 0x0F)), uint8_t(value));
        Memory::write(uint16_t(0xFF80 + (value & 0x7F)), uint8_t(value));
    }
    return 0;
}
