#pragma once
// Five save-state slots per game, each with a 128x89 picture.

extern int current_slot;  // the slot the menu and the quick keys act on

void select_game(const char* path);  // names the game after the path, rescans slots and comment
int load_slot(int n);                // 0 when the state was loaded
int save_slot(int n);                // 0 when the state was written
int delete_slot(int n);              // 0 when the state file was removed
int quick_load_slot();               // -1 when the current slot is empty
int quick_save_slot();  // refused (1) over another game's state
// The slot holds a state saved from another cartridge than the one running (two games
// of the same file name share their slots).
bool slot_of_other_game(int n);
// What the slot list shows for slot n: "- empty", "- used" or "- other game".
const char* slot_label(int n);

// "<home>/save/sav_<game>_<n><extension>" into out (PATH_LENGTH bytes);
// false when n is no slot or the path would not fit.
bool slot_file_path(char* out, int n, const char* extension);
