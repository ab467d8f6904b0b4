/*
 * Walks folders, lists the files of one wanted kind with a picture and comment line for the one
 * under the cursor, and hands the picked file to the reader for its extension. run_file_manager
 * sets the filter and start folder, browse_directory loops until a pick or a way out, and
 * list_directory refills the listing for each folder entered. Positions such as the cursor are
 * display positions, turned into entries through entry_order. The loop's steps may push the cursor
 * or window out of range, so clamp_browser_window has to run before the next draw or lookup.
 */
#include "menus/file_manager.h"

#include <SDL/SDL.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"
#include "app/text_file.h"
#include "cheats/cheats.h"
#include "input/bixmor.h"
#include "input/mapping_files.h"
#include "menus/game_loader.h"
#include "menus/menu_kit.h"
#include "menus/settings_file.h"

FileType browser_type = FILE_OTHER;
int browser_cursor = 0;
int browser_first_visible = 0;
int entry_count = 0;

namespace {

BrowserEntry entries[MAX_BROWSER_ENTRIES];
// Maps a display position to an index in entries. Deleting a file shifts this table only; the
// entries themselves stay where they are.
int entry_order[MAX_BROWSER_ENTRIES];
int listing_generation = 0;  // changes with every listing, so the preview knows to follow

enum StartGroup { GROUP_KEYMAP, GROUP_JOYSTICK, GROUP_SETTINGS, GROUP_CHEAT, GROUP_CARTRIDGE, GROUP_COUNT };
// Indexed by StartGroup, so both lists must keep the same order. Each suffix ends in "/" because
// entry names are appended to the folder path as they stand.
const char* const START_SUFFIXES[GROUP_COUNT] = {"/kbd/", "/joy/", "/set/", "/cht/", "/roms/"};
char start_dirs[GROUP_COUNT][PATH_LENGTH];
bool start_dirs_set = false;

// The letter of the last successful jump, kept as an unsigned byte value, and the position it led
// to. An index of -1 makes the next press search from the top.
uint32_t jump_letter = 0;
int jump_index = -1;
bool jump_running = false;

// Ties a cartridge name, without folder or extension, to the file in the preview folder that
// belongs to it.
struct IndexEntry {
    std::string key;
    std::string file;
};
std::vector<IndexEntry> save_picture_index;
std::vector<IndexEntry> comment_index;

constexpr int COMMENT_LINE_CHARS = 59;

struct NamedType {
    const char* extension;
    FileType type;
};
// Extensions stand here without their dot. Archives have a kind of their own, which list_directory
// lets through when cartridges are wanted.
constexpr NamedType EXTENSION_TYPES[] = {
    {"rom", FILE_CARTRIDGE}, {"a78", FILE_CARTRIDGE}, {"bin", FILE_CARTRIDGE}, {"sav", FILE_STATE},
    {"kbd", FILE_KEYMAP},    {"joy", FILE_JOYSTICK},  {"cht", FILE_CHEAT},     {"zip", FILE_ZIP},
    {"set", FILE_SETTINGS},
};

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// States, archives and unknown kinds share the cartridge folder, so each type has a place to
// start.
StartGroup group_of(FileType type) {
    switch (type) {
    case FILE_KEYMAP: return GROUP_KEYMAP;
    case FILE_JOYSTICK: return GROUP_JOYSTICK;
    case FILE_SETTINGS: return GROUP_SETTINGS;
    case FILE_CHEAT: return GROUP_CHEAT;
    default: return GROUP_CARTRIDGE;
    }
}

void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

// The extension is passed with its dot, unlike those in EXTENSION_TYPES. Only the last dot counts,
// so "a.png.txt" is not a ".png" file.
bool has_extension(const char* name, const char* extension) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, extension) == 0;
}

// build_preview_indexes asks this before adding, so the first file read for a key wins and later
// ones are dropped.
bool index_has_key(const std::vector<IndexEntry>& index, const std::string& key, bool fold_case) {
    for (const IndexEntry& e : index)
        if (fold_case ? strcasecmp(e.key.c_str(), key.c_str()) == 0 : e.key == key) return true;
    return false;
}

// The name after the last "/" and before the last ".".
std::string lookup_key(const char* entry_name) {
    const char* slash = std::strrchr(entry_name, '/');
    std::string base = slash ? slash + 1 : entry_name;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return base;
}

// What the preview shows for the entry under the cursor.
bool preview_shown = false;
bool comment_shown = false;
char comment_text[COMMENT_LINE_CHARS + 8];
// A global because the redraw function handed to show_menu_status captures nothing;
// browse_directory sets it before each draw.
const char* shown_dir = "./";  // the folder on the screen, for redrawing it under a message
constexpr int PREVIEW_X = 170, PREVIEW_Y = 125;
static_assert(BROWSER_NAME_X + BROWSER_NAME_WIDTH * FONT_WIDTH <= PREVIEW_X, "names beside the preview overlap it");
static_assert(BROWSER_NAME_X + BROWSER_WIDE_NAME_WIDTH * FONT_WIDTH <= SCREEN_WIDTH - FONT_WIDTH,
              "wide names reach the markers' column");

// Works out the picture and comment once per cursor move or new listing, so draw_browser need not
// touch the disk. The flags are cleared first, so a folder, an empty listing or a failed load
// shows nothing left from the previous entry.
void update_preview() {
    preview_shown = false;
    comment_shown = false;
    comment_text[0] = '\0';
    if (entry_count == 0) return;
    const BrowserEntry& entry = listed_entry(browser_cursor);
    if (entry.is_dir) return;
    char file[PATH_LENGTH];
    browser_picture_file(entry.name, file, sizeof file);
    if (file[0] && preview_surface) {
        char path[2 * PATH_LENGTH + 8];
        struct stat st;
        // The checks run left to right: the path must fit, then the file must exist, and only then
        // is the picture decoded.
        preview_shown = home_path(path, sizeof path, "save/%s", file) && stat(path, &st) == 0 &&
                        load_png_into_surface(preview_surface, path);
    }
    char line[COMMENT_LINE_CHARS + 1];
    browser_comment_line(entry.name, line, sizeof line);
    if (line[0]) {
        comment_shown = true;
        std::snprintf(comment_text, sizeof comment_text, " %s ", line);
        // Keeps at most 51 characters, blank at both ends. A 55-character line becomes 57 with its
        // two blanks; the first 50 stay and position 50 turns into the closing blank.
        if (std::strlen(comment_text) > 49) {
            comment_text[50] = ' ';
            comment_text[51] = '\0';
        }
    }
}

void draw_browser(const char* dir, bool keyboard_open) {
    draw_help_background();
    char title[BROWSER_LINE_WIDTH + 1];
    browser_title(dir, title);
    draw_text(0, 5, title, menu_colour(COLOUR_TITLE));
    if (comment_shown) draw_text(10, 230, comment_text, menu_colour(COLOUR_NOTICE));
    // Covers the 20 rows of 10 pixels from y 15 to 214, so it must come before the picture and
    // names. The comment line at y 230 lies below it.
    clear_rect_to_background(0, 15, SCREEN_WIDTH, 200);
    if (preview_shown) blit_surface_at(PREVIEW_X, PREVIEW_Y, preview_surface);
    for (int row = 0; row < BROWSER_ROWS; ++row) {
        const int position = browser_first_visible + row;
        if (position >= entry_count) break;
        // With the picture's top at 125, row 10 (y 115, ending at 125) is still wide, and row 11
        // (y 125) is the first narrow one.
        const int y = 15 + 10 * row;
        // As wide as the screen, except beside the preview; the last column is the markers'.
        const int width = preview_shown && y + 10 > PREVIEW_Y ? BROWSER_NAME_WIDTH : BROWSER_WIDE_NAME_WIDTH;
        char text[PATH_LENGTH];
        copy_text(text, sizeof text, listed_entry(position).name);
        pad_with_spaces(text, width);
        const uint16_t colour = menu_colour(position == browser_cursor ? COLOUR_CURSOR : COLOUR_ROW);
        if (position == browser_cursor) draw_cursor_marker(y, colour);
        draw_text(BROWSER_NAME_X, y, text, colour);
    }
    // More entries above or below the window.
    if (browser_first_visible > 0) draw_text(SCREEN_WIDTH - FONT_WIDTH, 15, "^", menu_colour(COLOUR_NOTICE));
    if (browser_first_visible + BROWSER_ROWS < entry_count)
        draw_text(SCREEN_WIDTH - FONT_WIDTH, 15 + 10 * (BROWSER_ROWS - 1), "v", menu_colour(COLOUR_NOTICE));
    // Drawn last so that the keyboard lies over the list.
    if (keyboard_open) {
        bixmor_move(0, -90);
        bixmor_draw(app_state.bixmor_trans != 0);
    }
    flip_screen();
}

// Polls until some button is down.
void wait_browser_button(HostButtons& buttons) {
    while (!read_buttons(buttons)) SDL_Delay(10);
}

// The folder becomes the next start folder even if the answer is no. Any button other than B
// cancels; B together with others still confirms.
void confirm_deletion(const char* dir, char* start_dir) {
    copy_text(start_dir, PATH_LENGTH, dir);
    draw_text(190, 70, "Delete a file", menu_colour(COLOUR_FAILURE));
    draw_text(170, 80, "press B to confirm !", menu_colour(COLOUR_FAILURE));
    flip_screen();
    wait_host_release();
    HostButtons answer;
    wait_browser_button(answer);
    wait_host_release();
    if (!(answer.buttons & BUTTON_B)) return;
    // On success nothing is shown here: the listing generation has changed, so the browser loop
    // refreshes the preview and clamps the cursor.
    if (!delete_listed_entry(dir, browser_cursor))
        show_menu_status([] { draw_browser(shown_dir, false); }, 170, 80, "Can't delete file !", COLOUR_FAILURE);
}

void enter_directory(char* dir, const BrowserEntry& entry) {
    std::strcat(dir, entry.name);  // fits: the listing leaves out what would not
    // Listing wipes the array that entry refers to, so its name must already be in dir by now.
    list_directory(dir);
    browser_cursor = first_listed_entry();
}

}  // namespace

// Does no range check: callers keep position within 0 to entry_count - 1, or test for an empty
// listing first.
const BrowserEntry& listed_entry(int position) { return entries[entry_order[position]]; }

bool is_parent_entry(int position) {
    return position >= 0 && position < entry_count && std::strcmp(listed_entry(position).name, "..") == 0;
}

int first_listed_entry() { return entry_count > 1 && is_parent_entry(0) ? 1 : 0; }

void browser_title(const char* dir, char* out) {
    // Cut from the left: the end of the path says where one is.
    const size_t length = std::strlen(dir);
    if (length <= size_t(BROWSER_LINE_WIDTH)) {
        copy_text(out, size_t(BROWSER_LINE_WIDTH) + 1, dir);
        return;
    }
    // Three dots and the last 50 characters make 53. For a path of 60 characters the copy starts
    // at offset 10.
    std::snprintf(out, size_t(BROWSER_LINE_WIDTH) + 1, "...%s", dir + length - (BROWSER_LINE_WIDTH - 3));
}

// Judges by the text after the last dot, in either case, so "game.v2.BIN" is a cartridge. A name
// without a dot is FILE_OTHER.
FileType file_type_of(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return FILE_OTHER;
    for (const NamedType& t : EXTENSION_TYPES)
        if (strcasecmp(dot + 1, t.extension) == 0) return t.type;
    return FILE_OTHER;
}

// Replaces the whole listing. The path must end in "/", both for the test against "./" and because
// names are later appended to it. A folder that can't be opened still offers "..", except at the
// top, where the list stays empty.
void list_directory(const char* path) {
    std::memset(entries, 0, sizeof entries);
    std::memset(entry_order, 0, sizeof entry_order);
    ++listing_generation;
    entry_count = 0;
    const bool top = std::strcmp(path, "./") == 0;
    if (!top) {
        entries[0].is_dir = true;
        copy_text(entries[0].name, sizeof entries[0].name, "..");
        entry_order[0] = 0;
        entry_count = 1;
    }
    DIR* dir = opendir(path);
    if (!dir) return;
    const size_t path_length = std::strlen(path);
    while (entry_count < MAX_BROWSER_ENTRIES) {
        const dirent* d = readdir(dir);
        if (!d) break;
        // Drops hidden files together with the system's own "." and ".."; the ".." row was added
        // by hand above, and only below the top folder.
        if (d->d_name[0] == '.') continue;
        const bool is_dir = d->d_type == DT_DIR;
        if (!is_dir) {
            const FileType type = file_type_of(d->d_name);
            if (type != browser_type && !(type == FILE_ZIP && browser_type == FILE_CARTRIDGE)) continue;
        }
        // A name whose full path would pass the path limit could not be opened: leave it out.
        const size_t length = std::strlen(d->d_name) + (is_dir ? 1 : 0);
        if (path_length + length > size_t(MAX_PATH_CHARS)) continue;
        BrowserEntry& e = entries[entry_count];
        e.is_dir = is_dir;
        std::snprintf(e.name, sizeof e.name, is_dir ? "%s/" : "%s", d->d_name);
        entry_order[entry_count] = entry_count;
        ++entry_count;
    }
    closedir(dir);
    // Sorting starts at 1 below the top folder, which leaves ".." out of it and on the first row.
    sort_entries(entries, entry_order, top ? 0 : 1, entry_count);
}

// Cursor first, then window, as the window follows the cursor. With 50 entries a window starting
// at 45 is pulled back to 30; with the window at 10, a cursor on 35 moves it to 16, putting the
// cursor on the last of 20 rows. An empty listing ends with both at 0.
void clamp_browser_window() {
    if (browser_cursor > entry_count - 1) browser_cursor = entry_count - 1;
    if (browser_cursor < 0) browser_cursor = 0;
    int first = browser_first_visible;
    if (first > entry_count - BROWSER_ROWS) first = entry_count - BROWSER_ROWS;
    if (first < 0) first = 0;
    if (browser_cursor >= first + BROWSER_ROWS)
        first = browser_cursor - (BROWSER_ROWS - 1);
    else if (browser_cursor < first)
        first = browser_cursor;
    browser_first_visible = first;
}

void end_jump_sequence() { jump_running = false; }

// Repeating a letter steps through the neighbouring names that start with it, then wraps to the
// first. With "..", "Ace", "Alpha" and "Beta", pressing "a" three times gives positions 1, 2 and 1
// again. Case is ignored, and a letter without a match leaves the cursor alone.
void jump_to_letter(uint32_t character) {
    const char letter = upper_ascii(char(character));
    const bool continuing = jump_running && jump_letter == uint32_t(uint8_t(letter)) && jump_index >= 0;
    jump_running = true;
    if (continuing) {
        const int next = jump_index + 1;
        // Past the last entry there is nothing to compare, so control falls through to the search
        // from the top, as it does when the next name starts differently.
        if (next >= entry_count) {
            jump_index = -1;
        } else if (upper_ascii(listed_entry(next).name[0]) == letter) {
            browser_cursor = jump_index = next;
            return;
        }
    }
    for (int i = 0; i < entry_count; ++i) {
        if (upper_ascii(listed_entry(i).name[0]) == letter) {
            browser_cursor = jump_index = i;
            jump_letter = uint8_t(letter);
            return;
        }
    }
    jump_index = -1;
}

// Rewrites dir in place. From "./roms/" the closing slash goes first, then the last slash splits
// it into "./" and "roms"; left gets its "/" back because folders are listed with one.
bool browser_go_up(char* dir) {
    if (std::strcmp(dir, "./") == 0) return false;
    size_t length = std::strlen(dir);
    if (length > 0 && dir[length - 1] == '/') dir[--length] = '\0';
    char left[PATH_LENGTH + 1];
    char* slash = std::strrchr(dir, '/');
    if (slash) {
        std::snprintf(left, sizeof left, "%s/", slash + 1);
        slash[1] = '\0';
    } else {
        std::snprintf(left, sizeof left, "%s/", dir);
        copy_text(dir, PATH_LENGTH, "./");
    }
    list_directory(dir);
    browser_cursor = first_listed_entry();
    for (int i = 0; i < entry_count; ++i) {
        if (std::strcmp(listed_entry(i).name, left) == 0) {
            browser_cursor = i;
            // May be negative for one of the first three rows; clamp_browser_window below brings
            // it back to 0.
            browser_first_visible = i - 3;  // the folder left shows on the fourth row
            break;
        }
    }
    clamp_browser_window();
    return true;
}

bool delete_listed_entry(const char* dir, int position) {
    if (position < 0 || position >= entry_count) return false;
    const BrowserEntry& entry = listed_entry(position);
    if (entry.is_dir) return false;
    char path[2 * PATH_LENGTH];
    std::snprintf(path, sizeof path, "%s%s", dir, entry.name);
    struct stat st;
    // A failed removal only counts as a failure if the file can still be found; one that had
    // already vanished is taken off the list as well.
    if (std::remove(path) != 0 && stat(path, &st) == 0) return false;
    for (int i = position; i + 1 < entry_count; ++i) entry_order[i] = entry_order[i + 1];
    --entry_count;
    // The cursor may keep its number while another file moves under it; the new generation is what
    // makes the preview reload.
    ++listing_generation;
    return true;
}

// Runs once per opening of the browser, so files added to these folders meanwhile show up at the
// next one. A folder that can't be opened leaves its index empty.
void build_preview_indexes() {
    save_picture_index.clear();
    comment_index.clear();
    char path[PATH_LENGTH + 8];
    if (!home_path(path, sizeof path, "save")) path[0] = '\0';
    if (DIR* dir = opendir(path)) {
        while (const dirent* d = readdir(dir)) {
            const char* name = d->d_name;
            if (d->d_type == DT_DIR || name[0] == '.') continue;
            if (!has_extension(name, ".png") || strncasecmp(name, "sav_", 4) != 0) continue;
            std::string base = name;
            base.erase(base.rfind('.'));
            // The key lies between "sav_" and the last underscore: "sav_My_Game_1.png" gives
            // "My_Game". In "sav_1.png" the last underscore is at 3, inside the prefix, so the
            // file is skipped.
            const size_t last = base.rfind('_');
            if (last == std::string::npos || last < 4) continue;
            std::string key = base.substr(4, last - 4);
            if (!index_has_key(save_picture_index, key, true)) save_picture_index.push_back({key, name});
        }
        closedir(dir);
    }
    if (!home_path(path, sizeof path, "txt")) path[0] = '\0';
    if (DIR* dir = opendir(path)) {
        while (const dirent* d = readdir(dir)) {
            const char* name = d->d_name;
            if (d->d_type == DT_DIR || name[0] == '.' || !has_extension(name, ".txt")) continue;
            std::string key = name;
            key.erase(key.rfind('.'));
            // Comment names are matched with their case, picture names without; the lookups below
            // compare in the same way.
            if (!index_has_key(comment_index, key, false)) comment_index.push_back({key, name});
        }
        closedir(dir);
    }
}

void browser_picture_file(const char* entry_name, char* out, int size) {
    out[0] = '\0';
    const std::string key = lookup_key(entry_name);
    if (key.empty()) return;
    for (const IndexEntry& e : save_picture_index) {
        if (strcasecmp(e.key.c_str(), key.c_str()) == 0) {
            copy_text(out, size_t(size), e.file.c_str());
            return;
        }
    }
}

// Reads at most 59 characters of the file's first line and strips the line ending of either style.
// The result stays empty if there is no matching file or it can't be read.
void browser_comment_line(const char* entry_name, char* out, int size) {
    out[0] = '\0';
    const std::string key = lookup_key(entry_name);
    if (key.empty()) return;
    for (const IndexEntry& e : comment_index) {
        if (e.key != key) continue;
        char path[2 * PATH_LENGTH + 8];
        FILE* file = home_path(path, sizeof path, "txt/%s", e.file.c_str()) ? open_regular_file(path, ANY_SIZE) : nullptr;
        if (!file) return;
        char line[COMMENT_LINE_CHARS + 1];
        if (std::fgets(line, sizeof line, file)) {
            line[std::strcspn(line, "\n")] = '\0';
            line[std::strcspn(line, "\r")] = '\0';
            copy_text(out, size_t(size), line);
        }
        std::fclose(file);
        return;
    }
}

// Returns 1 with the full path in out_path, or 0 when left. A pick also makes its folder the next
// start folder; leaving with Y or SELECT does not. The listing has to be made before the cursor
// kept from last time can be checked against it.
int browse_directory(char* out_path, char* start_dir) {
    char dir[PATH_LENGTH];
    copy_text(dir, sizeof dir, start_dir);
    list_directory(dir);
    // The cursor kept from the last opening, unless it is past the end or on "..",
    // which one rarely wants first.
    if (browser_cursor >= entry_count || is_parent_entry(browser_cursor)) browser_cursor = first_listed_entry();
    clamp_browser_window();
    end_jump_sequence();
    build_preview_indexes();
    bool keyboard_open = false;
    MenuStep step = MENU_START;
    // Values that no listing or cursor can have, so the first pass fills the preview.
    int previewed_generation = -1, previewed_cursor = -1;
    for (;;) {
        if (previewed_generation != listing_generation || previewed_cursor != browser_cursor) {
            update_preview();
            previewed_generation = listing_generation;
            previewed_cursor = browser_cursor;
        }
        shown_dir = dir;
        draw_browser(dir, keyboard_open);
        const HostButtons now = menu_next(step, MenuWait::ANY);
        uint32_t held = now.buttons;
        if (keyboard_open) {
            // Read as signed so that results below -1 can be told apart: those let the host
            // buttons act as usual, while -1 and the remaining codes below the space only redraw.
            const int32_t typed = int32_t(bixmor_input(now));
            if (typed == 1 || typed == 2) {
                keyboard_open = false;
                wait_host_release();
                continue;
            }
            // The space key picks or enters like button B, and the keyboard stays open if a folder
            // is entered.
            if (typed == ' ') {
                held = BUTTON_B;
            } else if (typed > ' ') {
                jump_to_letter(uint32_t(typed));
                clamp_browser_window();
                continue;
            } else if (typed >= -1) {
                continue;
            }
        }
        bool navigation = true;
        // The order of these tests settles which button wins when several are down. LEFT and RIGHT
        // must be pressed alone, since they are compared for equality.
        if (held & BUTTON_START) {
            keyboard_open = true;
            navigation = false;
        } else if (held & (BUTTON_A | BUTTON_B)) {
            if (entry_count > 0) {
                const BrowserEntry& entry = listed_entry(browser_cursor);
                if (!entry.is_dir) {
                    std::snprintf(out_path, PATH_LENGTH, "%s%s", dir, entry.name);
                    copy_text(start_dir, PATH_LENGTH, dir);
                    return 1;
                }
                if (std::strcmp(entry.name, "..") == 0)
                    browser_go_up(dir);
                else
                    enter_directory(dir, entry);
            }
        } else if (held & BUTTON_X) {
            browser_go_up(dir);
        } else if (held & (BUTTON_Y | BUTTON_SELECT)) {
            return 0;
        } else if (held & BUTTON_UP) {
            --browser_cursor;
        } else if (held & BUTTON_DOWN) {
            ++browser_cursor;
        } else if (held == BUTTON_LEFT) {
            browser_cursor -= 10;
        } else if (held == BUTTON_RIGHT) {
            browser_cursor += 10;
        } else if ((held & BUTTON_RTRIGGER) && entry_count > 0 && !listed_entry(browser_cursor).is_dir) {
            confirm_deletion(dir, start_dir);
        } else {
            navigation = false;
        }
        // After moving by button, the same letter starts again at its first match. Opening the
        // keyboard or an idle pass keeps the sequence going.
        if (navigation) end_jump_sequence();
        clamp_browser_window();
    }
}

// The wanted type chooses folder and filter, but the reader is chosen by the picked file's
// extension, so an archive picked among cartridges is loaded as one. A picked state is not loaded
// here: it takes the default case and just returns 1.
int run_file_manager(FileType type) {
    browser_type = type;
    if (!start_dirs_set) {
        for (int g = 0; g < GROUP_COUNT; ++g)
            std::snprintf(start_dirs[g], sizeof start_dirs[g], ".%s", START_SUFFIXES[g]);
        start_dirs_set = true;
    }
    char* start_dir = start_dirs[group_of(type)];
    wait_host_release();
    char picked[PATH_LENGTH];
    int result = 0;
    if (browse_directory(picked, start_dir)) {
        struct stat st;
        // The file may have gone since the folder was listed; that is reported as -1, like a
        // failed load.
        if (stat(picked, &st) != 0) {
            result = -1;
        } else {
            switch (file_type_of(picked)) {
            case FILE_CARTRIDGE: result = load_game(picked, false) == 0 ? 1 : -1; break;
            case FILE_ZIP: result = load_game(picked, true) == 0 ? 1 : -1; break;
            case FILE_KEYMAP: result = read_key_map_file(picked) == 0 ? 1 : -1; break;
            case FILE_JOYSTICK: result = read_joystick_file(picked) == 0 ? 1 : -1; break;
            case FILE_SETTINGS: result = read_settings_file(picked) == 0 ? 1 : -1; break;
            case FILE_CHEAT: result = read_cheat_file(picked) == 0 ? 1 : -1; break;
            default: result = 1; break;
            }
        }
    }
    wait_host_release();
    return result;
}

// Clearing the flag is enough for the folders: run_file_manager builds them again at its next
// call. The listing itself stays until then.
void reset_file_manager() {
    start_dirs_set = false;
    browser_cursor = 0;
    browser_first_visible = 0;
    jump_running = false;
    jump_index = -1;
    jump_letter = 0;
}
