// Arbitrary bytes as the BIOS file, plain or zipped, then mapped below 0x10000.
#include <cstdint>
#include <cstdlib>

#include "core/Bios.h"
#include "core/Memory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("7800.rom");
    fuzz::write_file(path, data, size);
    Bios::enabled = Bios::load_file(path);
    if (!Bios::enabled) return 0;
    Memory::reset();
    Bios::store();
    Bios::enabled = false;
    return 0;
}
