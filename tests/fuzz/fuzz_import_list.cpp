// Arbitrary bytes as the shared import list of known cheats, each line offered for import.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cheats/cheats.h"
#include "fuzz_support.h"
#include "frontend_support.h"

// Aborts when the loaded line count, a line's length or an accepted entry's name breaks its bound;
// refused lines are simply passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::front_end_defaults();
    static const std::string path = fuzz::scratch_path("cheat.txt");
    // load_import_lines takes no path, so the file goes into the scratch folder that
    // front_end_defaults made home_dir.
    fuzz::write_file(path, data, size);
    reset_import_lines();
    load_import_lines();
    if (import_line_count < 0 || import_line_count > MAX_IMPORT_LINES) std::abort();
    for (int i = 0; i < import_line_count; ++i) {
        if (std::strlen(import_lines[i]) >= size_t(CHEAT_LINE_SIZE)) std::abort();
        CheatEntry entry{};
        if (parse_import_line(import_lines[i], entry) && !std::memchr(entry.name, 0, sizeof entry.name))
            std::abort();
    }
    return 0;
}
