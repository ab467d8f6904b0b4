// Arbitrary bytes as a game's settings file, then shown in the settings menu.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "frontend_support.h"
#include "menus/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.set");
    fuzz::front_end_defaults();
    fuzz::make_screen();
    fuzz::write_file(path, data, size);
    if (read_settings_file(path.c_str()) != 0) std::abort();  // a plain file always reads
    load_settings_copy();
    draw_settings_menu();
    for (int row = 0; row < SETTINGS_ROWS; ++row) {
        step_setting(settings_copy, row, 1);
        step_setting(settings_copy, row, -1);
    }
    return 0;
}
