#pragma once
// The on-screen keyboard: nine groups of four characters in four layouts.
#include <SDL/SDL.h>

#include <cstdint>

#include "host/buttons.h"
#include "input/bixmor_layouts.h"

constexpr int BIXMOR_SIZE = 150;
constexpr int BIXMOR_CELL = 64;
constexpr int BIXMOR_SPACING = 43;

// The skin's twelve pictures from folder (ending in "/"); false, and none kept, when one fails.
bool bixmor_load_pictures(const char* folder);
void bixmor_unload_pictures();
void bixmor_attach(SDL_Surface* surface);
void bixmor_move(int dx, int dy);
uint32_t bixmor_input(const HostButtons& buttons);  // 0, 1 SELECT, 2 START, or a character
void bixmor_draw(bool transparent);
bool bixmor_is_loaded();
bool bixmor_is_dirty();

// The layout in use (page * 2 + shift), and back to the start-of-run selection, page and shift.
int bixmor_layout();
void bixmor_reset_state();
// The buttons down when the keyboard opens count as held: each needs a new press to act.
void bixmor_hold(uint32_t buttons);
