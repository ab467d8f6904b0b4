#pragma once
// The settings menu and the per-game settings file.

int run_settings_menu();
void draw_settings_menu();
int write_settings_file();               // 0 written, 1 failure
int read_settings_file(const char* path);
void read_game_settings();
void reset_settings();
void apply_cpu_clock(int mhz);
