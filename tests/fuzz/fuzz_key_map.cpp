// Arbitrary bytes as a game's key-map file, then shown in the keyboard menu and played with.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "frontend_support.h"
#include "input/mapping_files.h"
#include "menus/keyboard_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.kbd");
    fuzz::front_end_defaults();
    fuzz::make_screen();
    fuzz::write_file(path, data, size);
    if (read_key_map_file(path.c_str()) != 0) std::abort();
    load_keyboard_copy();
    draw_keyboard_menu();
    for (int map : {UNASSIGNED, SHIFT_LEFT_MAP, SHIFT_RIGHT_MAP}) {
        int* entries = edited_entries(keyboard_copy, map);
        for (int k = 0; k < HOST_KEY_COUNT; ++k) cycle_key_value(entries[k], 1);
    }
    fuzz::press_every_button();
    return 0;
}
