/*
 * Saves and loads the key maps and joystick settings of a game as text files of name=value lines.
 * Both readers share one line parser that hands each pair to a handler; unknown names are ignored.
 * Key maps are gathered in a local copy and then put in place together, while joystick values go
 * straight into app_state. The readers return 0, or 1 when the file cannot be opened.
 */
#include "input/mapping_files.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/services.h"
#include "app/text_file.h"
#include "input/key_maps.h"

namespace {

constexpr int LINE_BUFFER = 512;
constexpr int MAP_COUNT = 3;
const char* const MAP_PREFIXES[MAP_COUNT] = {"", "L_", "R_"};

// Same order as MAP_PREFIXES, so one index picks both a map and its prefix.
int* const CURRENT_MAPS[MAP_COUNT] = {standard_map, left_map, right_map};

// One line of at most LINE_BUFFER - 1 characters, ended by LF, CR or CR LF; a longer line
// comes in pieces. Returns false at the end of the file.
bool read_line(FILE* f, char (&line)[LINE_BUFFER]) {
    int n = 0;
    int c = EOF;
    // The room is tested before a character is read, so a full buffer loses nothing and the rest
    // comes with the next call.
    while (n < LINE_BUFFER - 1 && (c = std::fgetc(f)) != EOF) {
        if (c == '\n') break;
        if (c == '\r') {
            const int next = std::fgetc(f);
            // After a lone CR this character already belongs to the next line, so it goes back.
            if (next != '\n' && next != EOF) std::ungetc(next, f);
            break;
        }
        line[n++] = char(c);
    }
    line[n] = 0;
    // An empty line has n at 0 but c holds its line end, so it still counts as a line. A last line
    // without a line end counts through n.
    return n > 0 || c != EOF;
}

// Calls handle(name, value) for every name=value line that is not a comment.
template <typename Handler>
void read_settings(FILE* f, Handler handle) {
    char line[LINE_BUFFER];
    while (read_line(f, line)) {
        if (line[0] == '#') continue;
        // The first equals sign splits the line; overwriting it with 0 ends the name in place.
        char* eq = std::strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        handle(line, decimal_value(eq + 1));
    }
}

// Index of a key-map name in maps[3][17] order, or -1.
int key_map_entry(const char* name) {
    // The empty prefix matches any name and is tried last. "R_X" matches map 2 and key 4, giving 2
    // * 17 + 4 = 38.
    for (int m = MAP_COUNT - 1; m >= 0; --m) {
        const size_t plen = std::strlen(MAP_PREFIXES[m]);
        if (strncasecmp(name, MAP_PREFIXES[m], plen) != 0) continue;
        for (int k = 0; k < HOST_KEY_COUNT; ++k)
            if (strcasecmp(name + plen, HOST_KEY_NAMES[k]) == 0) return m * HOST_KEY_COUNT + k;
    }
    return -1;
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int write_key_map_file(const char* path) {
    // Writes all 51 entries, unassigned ones included; X in the default left map becomes "L_X=20".
    return replace_file(path, "w", [](FILE* f) {
        for (int m = 0; m < MAP_COUNT; ++m)
            for (int k = 0; k < HOST_KEY_COUNT; ++k)
                std::fprintf(f, "%s%s=%d\n", MAP_PREFIXES[m], HOST_KEY_NAMES[k], CURRENT_MAPS[m][k]);
        return true;
    });
}

int read_key_map_file(const char* path) {
    FILE* f = open_regular_file(path, TEXT_FILE_MAX);
    if (!f) {
        // The maps stay as they were, but a held shift is dropped here as well.
        left_shift = right_shift = 0;
        return 1;
    }
    int maps[MAP_COUNT][HOST_KEY_COUNT];
    // Starting from the defaults gives every name the file leaves out its default value, not the
    // one in use before.
    std::memcpy(maps[0], DEFAULT_STANDARD_MAP, sizeof maps[0]);
    std::memcpy(maps[1], DEFAULT_LEFT_MAP, sizeof maps[1]);
    std::memcpy(maps[2], DEFAULT_RIGHT_MAP, sizeof maps[2]);
    read_settings(f, [&maps](const char* name, int value) {
        const int entry = key_map_entry(name);
        // Undoes the index: 38 / 17 is map 2 and 38 % 17 is key 4. When a name appears twice the
        // later line wins.
        if (entry >= 0) maps[entry / HOST_KEY_COUNT][entry % HOST_KEY_COUNT] = value;
    });
    std::fclose(f);
    for (int m = 0; m < MAP_COUNT; ++m)
        std::memcpy(CURRENT_MAPS[m], maps[m], sizeof maps[m]);
    left_shift = right_shift = 0;
    return 0;
}

int write_joystick_file(const char* path) {
    // The active joystick and whether auto-fire is on are not saved.
    return replace_file(path, "w", [](FILE* f) {
        std::fprintf(f, "hux_reverse_analog=%d\n", app_state.reverse_analog);
        std::fprintf(f, "atari_auto_fire_period=%d\n", app_state.auto_fire_period);
        std::fprintf(f, "atari_auto_fire_button=%d\n", app_state.auto_fire_button);
        return true;
    });
}

int read_joystick_file(const char* path) {
    FILE* f = open_regular_file(path, TEXT_FILE_MAX);
    if (!f) return 1;
    // Period and button feed the auto-fire arithmetic, so they are kept in their ranges.
    read_settings(f, [](const char* name, int value) {
        // A setting the file lacks keeps its present value, so a caller wanting defaults must set
        // them beforehand.
        if (strcasecmp(name, "hux_reverse_analog") == 0) app_state.reverse_analog = value;
        else if (strcasecmp(name, "atari_auto_fire_period") == 0)
            app_state.auto_fire_period = clamp(value, 0, 19);
        else if (strcasecmp(name, "atari_auto_fire_button") == 0)
            app_state.auto_fire_button = clamp(value, 0, 1);
    });
    std::fclose(f);
    return 0;
}

int save_game_key_map() {
    char path[PATH_LENGTH * 2 + 16];
    if (!game_file(path, sizeof path, "kbd", "kbd")) return 1;
    return write_key_map_file(path);
}

void load_game_key_map() {
    char path[PATH_LENGTH * 2 + 16];
    // A game without its own file plays with the default maps, not the last game's.
    if (!game_file(path, sizeof path, "kbd", "kbd") || !exists(path) || read_key_map_file(path) != 0) {
        // Needed because a failed read leaves the last game's maps in place. The shifts are
        // cleared here too, since without a file the reader is not even called.
        set_default_key_maps();
        left_shift = right_shift = 0;
    }
}

int save_game_joystick() {
    char path[PATH_LENGTH * 2 + 16];
    if (!game_file(path, sizeof path, "joy", "joy")) return 1;
    return write_joystick_file(path);
}

void load_game_joystick() {
    char path[PATH_LENGTH * 2 + 16];
    // Comes before the file, which then overrides only what it names. This also turns auto-fire
    // off and selects joystick 0 for each game loaded.
    set_joystick_defaults();
    if (game_file(path, sizeof path, "joy", "joy") && exists(path)) read_joystick_file(path);
}
