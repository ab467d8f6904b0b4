/*
 * Keeps the save-state files of the current game and a record of each slot in app_state.save_slots
 * in step. select_game must run first: it sets the game name that every slot path is built from,
 * then scans the files into the records. Saving and deleting update the record themselves, so no
 * rescan is needed. The digest in a record tells whether a state belongs to the running cartridge,
 * which decides the label and whether a quick save is refused.
 */
#include "menus/slots.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Zenthorix.h"

int current_slot = 0;

namespace {

bool valid_slot(int n) { return n >= 0 && n < SAVE_SLOT_COUNT; }

bool file_status(const char* path, struct stat& status) { return ::stat(path, &status) == 0; }

bool file_exists(const char* path) {
    struct stat status;
    return file_status(path, status);
}

// A state or picture file name ("sav_<game>_<digit>") maps back to its game.
void game_name_from(const char* base, char* out) {
    // The last underscore is the one that counts, so names may contain their own:
    // "sav_pac_man_3.sta" gives "pac_man". A name without the prefix or the digit is kept whole,
    // extension included. The output needs room for PATH_LENGTH bytes.
    const char* name = base;
    size_t length = std::strlen(base);
    if (length > 4 && strncasecmp(base, "sav_", 4) == 0) {
        const char* last = std::strrchr(base + 4, '_');
        if (last && last[1] >= '0' && last[1] <= '5') {
            name = base + 4;
            length = size_t(last - name);
        }
    }
    if (length > PATH_LENGTH - 1) length = PATH_LENGTH - 1;
    std::memcpy(out, name, length);
    out[length] = '\0';
}

// The thumbnail's pixels are left alone, so thumbnail_loaded must be checked before they are used.
void clear_slot(SaveSlot& slot) {
    slot.used = 0;
    slot.saved_time = 0;
    slot.thumbnail_loaded = 0;
    slot.digest[0] = '\0';
}

// The field must hold a whole digest: one cut short would never equal Cartridge::digest, and the
// slot would count as another game's.
void set_digest(SaveSlot& slot, const std::string& digest) {
    std::snprintf(slot.digest, sizeof slot.digest, "%s", digest.c_str());
}

void scan_slot(int n) {
    SaveSlot& slot = app_state.save_slots[n];
    // Cleared before any check, so a slot without a state file ends up empty instead of keeping
    // the previous game's record.
    clear_slot(slot);
    char state[PATH_LENGTH];
    struct stat status;
    if (!slot_file_path(state, n, ".sta") || !file_status(state, status)) return;
    slot.used = 1;
    slot.saved_time = uint32_t(status.st_mtime);
    set_digest(slot, Zenthorix::state_digest(state));
    // A picture without its state file is never read.
    char picture[PATH_LENGTH];
    if (slot_file_path(picture, n, ".png") && file_exists(picture) &&
        load_png_into_surface(slot.thumbnail, picture))
        slot.thumbnail_loaded = 1;
}

void scan_comment() {
    char path[PATH_LENGTH];
    app_state.comment_present = game_file(path, sizeof path, "txt", "txt") && file_exists(path);
}

// The picture replaces the old one only when complete (the PNG writer sees to that).
bool write_slot_picture(SaveSlot& slot, const char* picture) { return save_thumbnail_png(slot.thumbnail, picture); }

}  // namespace

bool slot_file_path(char* out, int n, const char* extension) {
    if (!valid_slot(n)) return false;
    return home_path(out, PATH_LENGTH, "save/sav_%s_%d%s", app_state.game_name, n, extension);
}

void select_game(const char* path) {
    if (!path) path = "";
    const char* slash = std::strrchr(path, '/');
    game_name_from(slash ? slash + 1 : path, app_state.game_name);
    // A null path, a path ending in a slash and a name like "sav__3" all end up empty here and
    // share the "default" slots.
    if (app_state.game_name[0] == '\0') std::strcpy(app_state.game_name, "default");
    for (int n = 0; n < SAVE_SLOT_COUNT; ++n) scan_slot(n);
    scan_comment();
}

int load_slot(int n) {
    char state[PATH_LENGTH];
    if (!slot_file_path(state, n, ".sta")) return 1;
    return bridge_load_state(state);
}

int save_slot(int n) {
    char state[PATH_LENGTH], picture[PATH_LENGTH];
    // Both paths are built before anything is written, so a picture path that does not fit stops
    // the save before the state file is touched.
    if (!slot_file_path(state, n, ".sta") || !slot_file_path(picture, n, ".png")) return 1;
    int result = bridge_save_state(state);
    if (result != 0) return result;
    struct stat status;
    // The state is already saved, so this still reports success and only leaves the record as it
    // was.
    if (!file_status(state, status)) return 0;
    SaveSlot& slot = app_state.save_slots[n];
    slot.saved_time = uint32_t(status.st_mtime);
    slot.used = 1;
    set_digest(slot, Cartridge::digest);
    // Cleared first so that a failed picture leaves a used slot without a thumbnail; the save
    // itself still succeeds.
    slot.thumbnail_loaded = 0;
    if (write_slot_picture(slot, picture)) slot.thumbnail_loaded = 1;
    return 0;
}

int delete_slot(int n) {
    char state[PATH_LENGTH], picture[PATH_LENGTH];
    if (!slot_file_path(state, n, ".sta") || !slot_file_path(picture, n, ".png")) return 1;
    // The state goes first, and if that fails the record and picture stay. A picture left behind
    // afterwards does no harm, as scan_slot ignores one without a state.
    if (std::remove(state) != 0) return 1;
    clear_slot(app_state.save_slots[n]);
    if (file_exists(picture)) std::remove(picture);
    return 0;
}

int quick_load_slot() {
    if (!valid_slot(current_slot) || !app_state.save_slots[current_slot].used) return -1;
    return load_slot(current_slot);
}

// Not over another game's state: there is no one to ask while the game runs.
int quick_save_slot() { return slot_of_other_game(current_slot) ? 1 : save_slot(current_slot); }

const char* slot_label(int n) {
    if (!valid_slot(n) || !app_state.save_slots[n].used) return "- empty";
    return slot_of_other_game(n) ? "- other game" : "- used";
}

bool slot_of_other_game(int n) {
    if (!valid_slot(n)) return false;
    const SaveSlot& slot = app_state.save_slots[n];
    // An empty digest, or no cartridge loaded, counts as not another game's, so quick_save_slot
    // then goes ahead.
    return slot.used && slot.digest[0] && Cartridge::is_loaded() && Cartridge::digest != slot.digest;
}
