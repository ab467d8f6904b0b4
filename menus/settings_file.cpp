#include "menus/settings_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/services.h"
#include "app/text_file.h"
#include "core/Region.h"
#include "core/HighScore.h"
#include "core/SaveKey.h"
#include "host/clock.h"

namespace {

constexpr int LINE_SIZE = 512;

// The file's keys in the order they are written, with the field each one fills in
// the menu's copy and in AppState.
struct Key {
    const char* name;
    int Settings::*field;
    int AppState::*app_field;
};
constexpr Key KEYS[] = {
    {"hux_cpu_clock", &Settings::cpu_clock, &AppState::cpu_clock},
    {"bixmor_trans", &Settings::bixmor_trans, &AppState::bixmor_trans},
    {"hux_skip_max_frame", &Settings::skip_max_frame, &AppState::skip_max_frame},
    {"atari_view_fps", &Settings::view_fps, &AppState::view_fps},
    {"atari_snd_enable", &Settings::snd_enable, &AppState::snd_enable},
    {"atari_render_mode", &Settings::render_mode, &AppState::render_mode},
    {"atari_vsync", &Settings::vsync, &AppState::vsync},
    {"atari_speed_limiter", &Settings::speed_limiter, &AppState::speed_limiter},
    {"atari_tv_standard", &Settings::tv_standard, &AppState::tv_standard},
    {"atari_hsc", &Settings::hsc_mode, &AppState::hsc_mode},
    {"atari_savekey", &Settings::savekey_mode, &AppState::savekey_mode},
};

bool read_line(FILE* file, char* line) { return read_text_line(file, line, LINE_SIZE); }

void parse_setting(const char* line, Settings& s) {
    if (line[0] == '#') return;
    const char* equals = std::strchr(line, '=');
    if (!equals) return;
    const size_t key_length = size_t(equals - line);
    for (const Key& key : KEYS) {
        if (std::strlen(key.name) == key_length && strncasecmp(line, key.name, key_length) == 0) {
            s.*key.field = decimal_value(equals + 1);
            return;
        }
    }
}

}  // namespace

Settings current_settings() {
    Settings s{};
    for (const Key& key : KEYS) s.*key.field = app_state.*key.app_field;
    return s;
}

void apply_settings(const Settings& s) {
    // The audio callback reads snd_enable on its own thread; the others take the same store.
    for (const Key& key : KEYS)
        __atomic_store_n(&(app_state.*key.app_field), s.*key.field, __ATOMIC_RELAXED);
    // The next console reset runs the standard asked for; a value no menu writes is auto.
    const int tv = s.tv_standard;
    Region::setting = tv >= 0 && tv < Region::SETTING_COUNT ? uint8_t(tv) : uint8_t(Region::TV_AUTO);
    // Save devices are plugged in or out at the next reset too, as real ones would be.
    HighScore::setting = s.hsc_mode;
    SaveKey::setting = s.savekey_mode;
}

bool settings_file_path(char* out) { return game_file(out, PATH_LENGTH, "set", "set"); }

void apply_cpu_clock(int mhz) {
    if (mhz == app_state.applied_cpu_clock) return;
    set_cpu_clock(mhz);
    app_state.applied_cpu_clock = mhz;
}

void reset_settings() {
    // The frame skip is no setting a reset takes back.
    Settings s = DEFAULT_SETTINGS;
    s.skip_max_frame = app_state.skip_max_frame;
    apply_settings(s);
    apply_cpu_clock(s.cpu_clock);
}

int read_settings_file(const char* path) {
    if (!path || std::strlen(path) >= size_t(PATH_LENGTH)) return 1;
    struct stat status;
    if (::stat(path, &status) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : 1;
    // A folder or device under the name is no settings file, even though it opens.
    if (!S_ISREG(status.st_mode)) return 1;
    FILE* file = open_regular_file(path, TEXT_FILE_MAX);
    if (!file) return 1;
    // Parsed into a copy so that a read that fails half-way changes nothing.
    Settings s = current_settings();
    char line[LINE_SIZE];
    while (read_line(file, line)) parse_setting(line, s);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 1;
    apply_settings(s);
    apply_cpu_clock(app_state.cpu_clock);
    return 0;
}

void read_game_settings() {
    // A game has its own file or the defaults, never what the last game left.
    apply_settings(DEFAULT_SETTINGS);
    char path[PATH_LENGTH];
    if (settings_file_path(path)) read_settings_file(path);
    apply_cpu_clock(app_state.cpu_clock);
}

int write_volume_file() {
    char path[PATH_LENGTH];
    if (!home_path(path, sizeof path, "volume.cfg")) return 1;
    const int volume = get_volume();
    return replace_file(path, "w", [volume](FILE* file) { return std::fprintf(file, "volume=%d\n", volume) > 0; });
}

void read_volume_file() {
    char path[PATH_LENGTH];
    if (!home_path(path, sizeof path, "volume.cfg")) return;
    struct stat status;
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return;
    FILE* file = std::fopen(path, "r");
    if (!file) return;
    char line[LINE_SIZE];
    while (read_line(file, line))
        if (strncasecmp(line, "volume=", 7) == 0) set_volume(decimal_value(line + 7));
    std::fclose(file);
}

int write_settings_file() {
    char path[PATH_LENGTH];
    if (!settings_file_path(path)) return 1;
    const Settings s = current_settings();
    return replace_file(path, "w", [&s](FILE* file) {
        bool ok = true;
        for (const Key& key : KEYS) ok = std::fprintf(file, "%s=%d\n", key.name, s.*key.field) > 0 && ok;
        return ok;
    });
}
