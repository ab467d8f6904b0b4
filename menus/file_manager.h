#pragma once
// The file browser of every menu: picks a file and reads it as its kind asks.
#include <cstdint>

#include "app/listing.h"

enum FileType : int {
    FILE_OTHER = 0,
    FILE_CARTRIDGE = 1,
    FILE_STATE = 2,
    FILE_KEYMAP = 3,
    FILE_JOYSTICK = 4,
    FILE_CHEAT = 5,
    FILE_ZIP = 6,
    FILE_SETTINGS = 7,
};

constexpr int BROWSER_ROWS = 20;
constexpr int BROWSER_LINE_WIDTH = 53;  // characters across the screen
// Names start after the cursor's ">" and end before the preview, or before the column
// of the markers for more entries.
constexpr int BROWSER_NAME_X = 8;
constexpr int BROWSER_NAME_WIDTH = 27;
constexpr int BROWSER_WIDE_NAME_WIDTH = 51;

// Browser state kept for the whole run.
extern FileType browser_type;
extern int browser_cursor;         // position in the display order
extern int browser_first_visible;  // position shown on the first row
extern int entry_count;

int run_file_manager(FileType type);  // 1 loaded, 0 left, -1 missing or failed to load
int browse_directory(char* out_path, char* start_dir);
FileType file_type_of(const char* name);
void list_directory(const char* path);

// The listing in display order (0 .. entry_count - 1).
// The folder's path as the title line: BROWSER_LINE_WIDTH characters at most, cut from
// the left with "..." (out holds BROWSER_LINE_WIDTH + 1 bytes).
void browser_title(const char* dir, char* out);
const BrowserEntry& listed_entry(int position);
bool is_parent_entry(int position);
// Where the cursor goes in a folder just listed: the first entry after "..", or ".."
// when it is alone (there is none in "./").
int first_listed_entry();

// Steps of the browser loop, each acting on the state above.
void clamp_browser_window();
void jump_to_letter(uint32_t character);
void end_jump_sequence();
// X: up one directory, cursor on the folder just left; false in "./".
bool browser_go_up(char* dir);
// Removes the file at a position from the disk and the listing; a file that is still
// there afterwards stays listed and the result is false.
bool delete_listed_entry(const char* dir, int position);
// The first comment line shown for a cartridge name, or "" when it has none.
void browser_comment_line(const char* entry_name, char* out, int size);
// The saved-state picture file (under "%s/save") of a cartridge name, or "" when none.
void browser_picture_file(const char* entry_name, char* out, int size);
void build_preview_indexes();

// First opening again: start directories, cursor and jump state as at start-up.
void reset_file_manager();
