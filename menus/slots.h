#pragma once
// Five save-state slots per game, each with a 128x89 picture.

extern int current_slot;  // the slot the menu and the quick keys act on

void select_game(const char* path);  // names the game after the path, rescans slots and comment
int load_slot(int n);                // 0 when the state was loaded
int save_slot(int n);                // 0 when the state was written
int delete_slot(int n);              // 0 when the state file was removed
int quick_load_slot();               // -1 when the current slot is empty
int quick_save_slot();

// "<home>/save/sav_<game>_<n><extension>" into out (PATH_LENGTH bytes);
// false when n is no slot or the path would not fit.
bool slot_file_path(char* out, int n, const char* extension);
