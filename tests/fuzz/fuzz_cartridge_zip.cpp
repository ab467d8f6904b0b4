// A cartridge inside a well-formed zip archive whose entry may claim any size.
#include <cstdint>
#include <cstdlib>

#include "core/Cartridge.h"
#include "core/Memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("cart.zip");
    if (!fuzz::write_wrapped(path, "game.a78", data, size)) return 0;
    if (!Cartridge::load_file(path)) return 0;
    // Through the archive, never more than the entry holds.
    const fuzz::WrappedInput in = fuzz::unwrap(data, size);
    if (fuzz::claimed_size(in) != 0 && Cartridge::size > in.size) std::abort();
    Memory::reset();
    Cartridge::store();
    return 0;
}
