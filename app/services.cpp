#include "app/services.h"

#include <SDL/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "host/clock.h"

bool (*button_source)(HostButtons& out) = read_host_buttons;

namespace {

bool play_keyboard_open = false;

}  // namespace

void quit_program(int status) {
    SDL_CloseAudio();
    SDL_Quit();
    SDL_Delay(1000);
    std::exit(status);
}

void on_program_exit() {
    std::fclose(stdout);
    std::fclose(stderr);
    unmap_clock_registers();
}

bool home_path(char* out, size_t size, const char* format, ...) {
    const int prefix = std::snprintf(out, size, "%s/", app_state.home_dir);
    if (prefix < 0 || size_t(prefix) >= size) return false;
    va_list arguments;
    va_start(arguments, format);
    const int rest = std::vsnprintf(out + prefix, size - size_t(prefix), format, arguments);
    va_end(arguments);
    return rest >= 0 && size_t(prefix) + size_t(rest) < size;
}

bool game_file(char* out, size_t size, const char* folder, const char* extension) {
    return home_path(out, size, "%s/%s.%s", folder, app_state.game_name, extension);
}

bool keyboard_is_open() { return play_keyboard_open; }
void set_keyboard_open(bool open) { play_keyboard_open = open; }
