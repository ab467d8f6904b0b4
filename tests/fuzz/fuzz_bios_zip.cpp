// The BIOS inside a well-formed zip archive whose entry may claim any size.
#include <cstdint>
#include <cstdlib>

#include "core/Bios.h"
#include "core/Memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("7800.zip");
    if (!fuzz::write_wrapped(path, "7800.rom", data, size)) return 0;
    Bios::enabled = Bios::load_file(path);
    if (!Bios::enabled) return 0;
    // Through the archive, never more than the entry holds.
    const fuzz::WrappedInput in = fuzz::unwrap(data, size);
    if (fuzz::claimed_size(in) != 0 && Bios::size > in.size) std::abort();
    Memory::reset();
    Bios::store();
    Bios::enabled = false;
    return 0;
}
