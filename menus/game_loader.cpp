#include "menus/game_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/listing.h"
#include "app/services.h"
#include "app/text_file.h"
#include "app/zip_entry.h"
#include "cheats/cheats.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/HighScore.h"
#include "core/Region.h"
#include "core/SaveKey.h"
#include "core/Zenthorix.h"
#include "input/mapping_files.h"
#include "menus/settings_file.h"
#include "menus/slots.h"

namespace {

void copy_text(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text); }

}  // namespace

void load_game_files() {
    load_game_key_map();
    load_game_joystick();
    read_game_cheats();
    read_game_settings();
}

bool restart_as_settings_ask() {
    if (!Cartridge::is_loaded()) return false;
    if (Region::choose(Cartridge::region, Region::setting) == Region::standard &&
        HighScore::wanted() == HighScore::mapped && SaveKey::wanted() == SaveKey::attached)
        return false;
    Zenthorix::reset();
    return true;
}

int load_game(const char* path, bool from_zip) {
    if (std::strlen(path) > size_t(MAX_PATH_CHARS)) return 1;
    // Room for the ".zip" that the archive lookup may append.
    char file[PATH_LENGTH + 4];
    copy_text(file, sizeof file, path);
    char entry_name[ZIP_ENTRY_NAME_SIZE] = "";
    if (from_zip) {
        const char* found = zip_find_entry(file, sizeof file, "a78.bin");
        if (!found) return 1;
        copy_text(entry_name, sizeof entry_name, found);
    }
    // The game is named before its image loads; a failed load names the old one again.
    char previous_game[PATH_LENGTH];
    copy_text(previous_game, sizeof previous_game, app_state.game_name);
    char game[PATH_LENGTH + 4];
    copy_text(game, sizeof game, file);
    char* dot = std::strrchr(game, '.');
    const char* slash = std::strrchr(game, '/');
    if (dot && (!slash || dot > slash)) *dot = '\0';
    // The game that leaves takes its scores with it into the High Score Cartridge's file.
    save_save_devices();
    select_game(game);
    int result;
    if (from_zip) {
        int32_t size = 0;
        uint8_t* bytes = zip_read_entry(file, entry_name, &size);
        if (!bytes) {
            result = 1;
        } else {
            result = bridge_load_cartridge_buffer(bytes, uint32_t(size));
            std::free(bytes);
        }
    } else {
        // A FIFO or a device under a cartridge's name would hold the loader for ever.
        result = is_regular_file(file) ? bridge_load_cartridge(file) : 1;
    }
    if (result != 0) {
        select_game(previous_game);
        return result;
    }
    Zenthorix::reset();
    load_game_files();
    // The game's settings may ask for the other TV standard than the reset chose, or
    // for other save devices.
    restart_as_settings_ask();
    return 0;
}
