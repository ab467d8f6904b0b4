// Placeholder until the mapping files land.
#include "input/mapping_files.h"
int write_key_map_file(const char*) { return 1; }
int read_key_map_file(const char*) { return 1; }
int write_joystick_file(const char*) { return 1; }
int read_joystick_file(const char*) { return 1; }
int save_game_key_map() { return 1; }
void load_game_key_map() {}
int save_game_joystick() { return 1; }
void load_game_joystick() {}
