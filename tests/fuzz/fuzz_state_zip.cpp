// A save state inside a well-formed zip archive whose one entry may claim any size.
#include <cstdint>

#include "core/Zenthorix.h"
#include "fuzz_support.h"
#include "state_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("state.zip");
    const fuzz::WrappedInput in = fuzz::unwrap(data, size);
    const bool has_digest = in.size >= fuzz::STATE_DIGEST_OFFSET + fuzz::STATE_DIGEST_SIZE;
    fuzz::load_cartridge_for(has_digest ? in.payload + fuzz::STATE_DIGEST_OFFSET : nullptr);
    if (!fuzz::write_wrapped(path, "Save.sav", data, size)) return 0;
    if (Zenthorix::load_state(path)) fuzz::run_loaded_state();
    return 0;
}
