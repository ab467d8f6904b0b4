#pragma once
// The game's ten cheats, their file, and the shared import list of known cheats.
#include "app/app_state.h"

constexpr int MAX_IMPORT_LINES = 8192;
constexpr int CHEAT_LINE_SIZE = 512;  // lines of up to 511 characters

// Owned copies of the import list's lines; the count is -1 until the list has been read.
extern char* import_lines[MAX_IMPORT_LINES];
extern int import_line_count;

// Pokes every enabled cheat straight into the memory array, once per pass before the frame.
void apply_cheats();

void clear_cheat(CheatEntry& entry);
void clear_all_cheats();

// "<home>/cht/<game>.cht" into out (PATH_LENGTH bytes); false when it would not fit.
bool cheat_file_path(char* out);

// Empties the list, then reads the file: 0 when read or missing (the list stays empty),
// 1 when something is there that cannot be read.
int read_cheat_file(const char* path);
int read_game_cheats();  // the current game's file, same results
// 0 written, 1 failure (the old file is kept).
int write_cheat_file();

// One line of a cheat file into an entry; false for a line that is skipped.
bool parse_cheat_line(const char* line, CheatEntry& entry);
// "address-value name" into an entry (enabled); false, entry untouched, for any other form.
bool parse_import_line(const char* line, CheatEntry& entry);

// "<home>/cheat.txt" into out (PATH_LENGTH bytes); false when it would not fit.
bool import_list_path(char* out);
void load_import_lines();   // once per run
void reset_import_lines();  // frees the lines, so the next import reads the file again
