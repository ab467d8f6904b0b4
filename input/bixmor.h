#pragma once
// The on-screen keyboard: nine groups of four characters in four layouts.
#include <SDL/SDL.h>

#include <cstdint>

#include "host/buttons.h"

constexpr int BIXMOR_SIZE = 150;
constexpr int BIXMOR_CELL = 64;
constexpr int BIXMOR_SPACING = 43;
constexpr int BIXMOR_MAX_SKINS = 128;

// Value 45 * layout + 15 * row + 5 * col + position (X 0, Y 1, B 2, A 3); the fifth of each group is 0.
extern const uint32_t BIXMOR_LAYOUTS[4 * 45];
// File names of the twelve skin pictures: {full, faded, selected} per layout.
extern const char* const BIXMOR_SKIN_FILES[4][3];

int bixmor_load_skin();
void bixmor_reload_skin();
void bixmor_attach(SDL_Surface* surface);
void bixmor_move(int dx, int dy);
uint32_t bixmor_input(const HostButtons& buttons);  // 0, 1 SELECT, 2 START, or a character
void bixmor_draw(bool transparent);
bool bixmor_is_loaded();
bool bixmor_is_dirty();

// Skin list, stepped through by the keyboard-mapping menu.
extern char bixmor_skins[BIXMOR_MAX_SKINS][256];
extern int bixmor_skin_count;
extern int bixmor_skin_index;

// The layout in use (page * 2 + shift), and back to the start-of-run selection, page and shift.
int bixmor_layout();
void bixmor_reset_state();
