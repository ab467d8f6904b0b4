/*
 * Runs the on-screen keyboard: a button reading selects one of nine cells and may yield a
 * character, and drawing puts the matching skin pictures on the attached surface. Input, a new
 * skin and a reset mark the picture dirty, and drawing clears the mark. Drawing needs both a
 * surface and a loaded skin.
 */
#include "input/bixmor.h"

#include <SDL/SDL_image.h>

#include <cstdio>

#include "app/text_file.h"

namespace {

enum Picture { FULL, FADED, SELECTED };

int selected_col = 1;
int selected_row = 1;
int page = 0;
int shift = 0;
// The buttons other than directions that were down at the last reading. While this is not 0 no new
// press acts, so holding a button gives one character.
uint32_t held_buttons = 0;
bool dirty = true;
int origin_x = 0;
int origin_y = 0;
SDL_Surface* target = nullptr;

bool skin_loaded = false;
SDL_Surface* pictures[4][3];

constexpr uint32_t DPAD = BUTTON_UP | BUTTON_RIGHT | BUTTON_DOWN | BUTTON_LEFT;

// Page and shift are each 0 or 1, so this stays in 0..3 and indexes both the pictures and the
// character table.
int layout() { return page * 2 + shift; }

void free_pictures() {
    for (auto& triple : pictures)
        for (SDL_Surface*& s : triple) {
            if (s) SDL_FreeSurface(s);
            // Cleared so that freeing again, or after a load that stopped halfway, does not touch
            // a surface twice.
            s = nullptr;
        }
}

void blit(SDL_Surface* picture, SDL_Rect* source, int x, int y) {
    SDL_Rect dest;
    dest.x = Sint16(x);
    dest.y = Sint16(y);
    dest.w = 0;
    dest.h = 0;
    SDL_BlitSurface(picture, source, target, &dest);
}

}  // namespace

bool bixmor_load_pictures(const char* folder) {
    // The old skin goes before the new one is read, so a failed load leaves no skin at all.
    free_pictures();
    skin_loaded = false;
    for (int l = 0; l < 4; ++l) {
        for (int p = 0; p < 3; ++p) {
            char path[4096];
            std::snprintf(path, sizeof path, "%s%s", folder, BIXMOR_SKIN_FILES[l][p]);
            pictures[l][p] = load_image(path);
            if (!pictures[l][p]) {
                free_pictures();
                return false;
            }
        }
    }
    skin_loaded = true;
    dirty = true;
    return true;
}

void bixmor_attach(SDL_Surface* surface) {
    target = surface;
    if (!target) return;
    origin_x = target->w - BIXMOR_SIZE;
    origin_y = target->h - BIXMOR_SIZE;
}

void bixmor_move(int dx, int dy) {
    if (!target) return;
    // Offsets count from the bottom right corner and do not add up over calls: on a 320 wide
    // surface a dx of -20 puts the left edge at 150.
    origin_x = target->w + dx - BIXMOR_SIZE;
    origin_y = target->h + dy - BIXMOR_SIZE;
}

uint32_t bixmor_input(const HostButtons& buttons) {
    const uint32_t b = buttons.buttons;
    // Left gives 0, right 2, and neither or both give 1, the centre.
    const int col = ((b & BUTTON_LEFT) ? 0 : 1) + ((b & BUTTON_RIGHT) ? 1 : 0);
    const int row = ((b & BUTTON_UP) ? 0 : 1) + ((b & BUTTON_DOWN) ? 1 : 0);
    if (col != selected_col || row != selected_row) {
        selected_col = col;
        selected_row = row;
        dirty = true;
    }
    const uint32_t n = b & ~DPAD;
    uint32_t result = 0;
    if (held_buttons == 0) {
        if (n & (BUTTON_X | BUTTON_Y | BUTTON_B | BUTTON_A)) {
            const int position = (n & BUTTON_X) ? 0 : (n & BUTTON_Y) ? 1 : (n & BUTTON_B) ? 2 : 3;
            // Right held with B in layout 0 is row 1, column 2, position 2: 15 + 10 + 2 = 27,
            // which is 'p'. An empty entry gives 0, the same as no press.
            result = BIXMOR_LAYOUTS[45 * layout() + 15 * row + 5 * col + position];
        } else if (n & BUTTON_LTRIGGER) {
            page = 1 - page;
            dirty = true;
        } else if (n & BUTTON_RTRIGGER) {
            shift = 1 - shift;
            dirty = true;
        } else if (n & BUTTON_SELECT) {
            result = 1;
        } else if (n & BUTTON_START) {
            result = 2;
        }
    }
    // Directions are left out, so holding one to select a cell does not block the character
    // buttons.
    held_buttons = n;
    return result;
}

void bixmor_draw(bool transparent) {
    dirty = false;
    SDL_Surface* const* triple = pictures[layout()];
    if (!target || !skin_loaded) return;
    const bool centre = selected_col == 1 && selected_row == 1;
    blit(centre && !transparent ? triple[FULL] : triple[FADED], nullptr, origin_x, origin_y);
    // A transparent keyboard with nothing selected is just the faded picture, without a
    // highlighted cell.
    if (centre && transparent) return;
    SDL_Rect cell;
    cell.x = Sint16(BIXMOR_CELL * selected_col);
    cell.y = Sint16(BIXMOR_CELL * selected_row);
    cell.w = BIXMOR_CELL;
    cell.h = BIXMOR_CELL;
    // Cells lie 64 apart in the picture but are placed 43 apart, so neighbours overlap; the last
    // one ends at 2 * 43 + 64 = 150, the keyboard's full size.
    blit(triple[SELECTED], &cell, origin_x + BIXMOR_SPACING * selected_col,
         origin_y + BIXMOR_SPACING * selected_row);
}

bool bixmor_is_loaded() { return skin_loaded; }

void bixmor_unload_pictures() {
    free_pictures();
    skin_loaded = false;
}
bool bixmor_is_dirty() { return dirty; }

void bixmor_reset_state() {
    selected_col = selected_row = 1;
    page = shift = 0;
    held_buttons = 0;
    dirty = true;
}

void bixmor_hold(uint32_t buttons) { held_buttons = buttons & ~DPAD; }

int bixmor_layout() { return layout(); }
