#pragma once
// Per-game key-map (.kbd) and joystick (.joy) files. 0 on success, 1 on failure.

int write_key_map_file(const char* path);
int read_key_map_file(const char* path);
int write_joystick_file(const char* path);
int read_joystick_file(const char* path);
int save_game_key_map();
void load_game_key_map();
int save_game_joystick();
void load_game_joystick();
