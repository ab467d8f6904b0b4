// Arbitrary bytes as a save-state file: plain images and whatever passes for a zip archive.
#include <cstdint>

#include "core/Zenthorix.h"
#include "fuzz_support.h"
#include "state_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("state.sta");
    // A plain image names its cartridge at a fixed place; a zipped one is run against the first.
    const bool plain_digest = size >= fuzz::STATE_DIGEST_OFFSET + fuzz::STATE_DIGEST_SIZE;
    fuzz::load_cartridge_for(plain_digest ? data + fuzz::STATE_DIGEST_OFFSET : nullptr);
    fuzz::write_file(path, data, size);
    if (Zenthorix::load_state(path)) fuzz::run_loaded_state();
    return 0;
}
