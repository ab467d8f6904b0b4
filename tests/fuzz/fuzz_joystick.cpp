// Arbitrary bytes as a game's joystick file, then shown in the joystick menu and played with.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "frontend_support.h"
#include "input/mapping_files.h"
#include "menus/joystick_menu.h"

// Resets the front end, reads the input as joystick settings, then runs the menu's drawing and
// text code and a round of simulated button presses on the values left behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.joy");
    fuzz::front_end_defaults();
    fuzz::make_screen();
    fuzz::write_file(path, data, size);
    if (read_joystick_file(path.c_str()) != 0) std::abort();
    if (app_state.auto_fire_period < 0 || app_state.auto_fire_period > 19 || app_state.auto_fire_button < 0 ||
        app_state.auto_fire_button > 1)
        std::abort();
    load_joystick_copy();
    draw_joystick_menu();
    char text[64];
    for (int row = 0; row < 5; ++row) joystick_value_text(joystick_copy, row, text);
    // Set after the read, so the presses below run with auto-fire on, whatever the file held.
    app_state.auto_fire_enabled = 1;
    fuzz::press_every_button();
    return 0;
}
