/*
 * Builds file paths under the home folder, opens and saves the devices kept there, and ends the
 * process. Paths are formatted from app_state into the caller's buffer, so home_dir must be set
 * before the devices are opened.
 */
#include "app/services.h"

#include <SDL/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "app/app_state.h"
#include "core/HighScore.h"
#include "core/SaveKey.h"
#include "host/clock.h"

bool (*button_source)(HostButtons& out) = read_host_buttons;

namespace {

bool play_keyboard_open = false;

}  // namespace

void quit_program(int status) {
    save_save_devices();
    SDL_CloseAudio();
    SDL_Quit();
    SDL_Delay(1000);
    // Runs the atexit handlers, so on_program_exit comes after the save and the SDL shutdown.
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
    // The terminator needs a byte too: prefix 3 and rest 5 fit only from size 9. On false, out may
    // hold a cut-off path.
    return rest >= 0 && size_t(prefix) + size_t(rest) < size;
}

bool game_file(char* out, size_t size, const char* folder, const char* extension) {
    return home_path(out, size, "%s/%s.%s", folder, app_state.game_name, extension);
}

void open_save_devices() {
    char ram[PATH_LENGTH], rom[PATH_LENGTH], key[PATH_LENGTH], folder[PATH_LENGTH];
    // A path that does not fit is no file: the device then works without one.
    if (home_path(folder, sizeof folder, "hsc")) ::mkdir(folder, 0755);
    HighScore::open(home_path(ram, sizeof ram, "hsc/hsc.ram") ? ram : "",
                    home_path(rom, sizeof rom, "hsc/hsc.rom") ? rom : "");
    SaveKey::open(home_path(key, sizeof key, "savekey.bin") ? key : "");
}

// Only HighScore is written; SaveKey gets no call here.
void save_save_devices() { HighScore::save(); }

bool keyboard_is_open() { return play_keyboard_open; }
void set_keyboard_open(bool open) { play_keyboard_open = open; }
