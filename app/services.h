#pragma once
// What every part of the front end may call on: the way out, paths under the home
// folder, where the buttons are read, and whether the on-screen keyboard is up.
#include <cstddef>

#include "host/buttons.h"

// Closes audio and video and ends the process with status. The only way out.
[[noreturn]] void quit_program(int status);
// The High Score Cartridge ("<home>/hsc/hsc.ram", "<home>/hsc/hsc.rom", the folder made
// when missing) and the SaveKey ("<home>/savekey.bin") from their files, at start-up.
void open_save_devices();
// The High Score Cartridge's RAM into its file: when a game leaves and at exit.
void save_save_devices();

// Registered with atexit: closes the standard streams and lets go of the clock registers.
void on_program_exit();

// "<home>/" followed by format into out; false when it would not fit.
bool home_path(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "<home>/<folder>/<game>.<extension>", the current game's file in one of its folders.
bool game_file(char* out, size_t size, const char* folder, const char* extension);

// Where the menus and the in-play dispatcher read the buttons: read_host_buttons,
// unless a test plugs its own script in.
extern bool (*button_source)(HostButtons& out);
inline bool read_buttons(HostButtons& out) { return button_source(out); }

// The on-screen keyboard during play: open between START and its closing.
bool keyboard_is_open();
void set_keyboard_open(bool open);
