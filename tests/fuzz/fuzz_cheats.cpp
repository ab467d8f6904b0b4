// Arbitrary bytes as a game's cheat file, then poked into console RAM and listed.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cheats/cheat_menu.h"
#include "cheats/cheats.h"
#include "core/Memory.h"
#include "fuzz_support.h"
#include "frontend_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.cht");
    fuzz::front_end_defaults();
    fuzz::make_screen();
    fuzz::write_file(path, data, size);
    if (read_cheat_file(path.c_str()) != 0) std::abort();
    for (const CheatEntry& entry : app_state.cheats) {
        if (!std::memchr(entry.name, 0, sizeof entry.name)) std::abort();  // names stay terminated
    }
    Memory::reset();
    apply_cheats();
    char line[CHEAT_LINE_WIDTH + 1];
    for (const CheatEntry& entry : app_state.cheats) cheat_list_line(entry, line);
    return 0;
}
