// Arbitrary bytes as a cartridge file: plain images and whatever passes for a zip archive.
#include <cstdint>
#include <cstdlib>

#include "core/Cartridge.h"
#include "core/Memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("cart.a78");
    fuzz::write_file(path, data, size);
    if (!Cartridge::load_file(path)) return 0;
    if (Cartridge::filename != path || Cartridge::digest.size() != 32) std::abort();
    Memory::reset();
    Cartridge::store();
    return 0;
}
