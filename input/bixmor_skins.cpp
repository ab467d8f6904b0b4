/*
 * Lists the keyboard skin folders, settles which one is in use and loads its pictures. The list is
 * read on demand by the first load, and the index selects the folder from it. Having no skin, or
 * one that fails to load, ends the program.
 */
#include "input/bixmor_skins.h"

#include <SDL/SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "app/listing.h"
#include "app/services.h"
#include "input/bixmor.h"

char bixmor_skins[BIXMOR_MAX_SKINS][256];
int bixmor_skin_count;
int bixmor_skin_index = -1;

namespace {

const char* const SKIN_ROOT = "./graphics/";

bool skins_need_scan = true;

[[noreturn]] void end_program() {
    // With SDL up the orderly way out closes audio and video first.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) != 0) quit_program(1);
    std::exit(1);
}

void scan_skins() {
    char* names[BIXMOR_MAX_SKINS];
    bixmor_skin_count = list_subdirectories(SKIN_ROOT, BIXMOR_MAX_SKINS, names);
    for (int i = 0; i < bixmor_skin_count; ++i) {
        // The listed names are copied into the fixed table, cut at 255 characters, and then freed
        // here.
        std::snprintf(bixmor_skins[i], sizeof bixmor_skins[i], "%s", names[i]);
        std::free(names[i]);
    }
    if (bixmor_skin_count == 0) {
        std::printf("no keyboard skin in %s directory !\n", SKIN_ROOT);
        end_program();
    }
    // An index that still fits the list is kept. Otherwise the folder named default is taken, in
    // any letter case, or the first one if there is none.
    if (bixmor_skin_index == -1 || bixmor_skin_index >= bixmor_skin_count) {
        skins_need_scan = false;
        bixmor_skin_index = 0;
        for (int i = 0; i < bixmor_skin_count; ++i) {
            if (strcasecmp(bixmor_skins[i], "default/") == 0) {
                bixmor_skin_index = i;
                break;
            }
        }
    }
}

}  // namespace

int bixmor_load_skin() {
    if (bixmor_is_loaded()) return 1;
    if (skins_need_scan) scan_skins();
    // The index can be changed from outside, so it is checked before it picks a folder.
    if (bixmor_skin_index < 0 || bixmor_skin_index >= bixmor_skin_count) bixmor_skin_index = 0;
    char folder[4096];
    std::snprintf(folder, sizeof folder, "%s%s", SKIN_ROOT, bixmor_skins[bixmor_skin_index]);
    if (!bixmor_load_pictures(folder)) end_program();
    return 1;
}

void bixmor_reload_skin() {
    // Without this the load would return at once, because a skin already counts as loaded.
    bixmor_unload_pictures();
    bixmor_load_skin();
}
