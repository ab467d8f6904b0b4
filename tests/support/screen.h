#pragma once
// The program's 320x240 16-bit screen on SDL's dummy video driver, for tests that draw.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>

#include "app/app_state.h"
#include "app/screen.h"

namespace test_screen {

// Opens video (dummy driver) and the screen into screen_surface; ASSERTs on failure.
inline void open() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
    ASSERT_NE(screen_surface, nullptr) << SDL_GetError();
}

// A software surface in the screen's pixel format.
inline SDL_Surface* surface_like_screen(int width, int height) {
    const SDL_PixelFormat* f = screen_surface->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

// The screen and the file manager's preview surface.
inline void open_with_preview() {
    open();
    if (screen_surface) preview_surface = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
}

// Closes video; frees the preview surface when there is one.
inline void close() {
    if (preview_surface) SDL_FreeSurface(preview_surface);
    preview_surface = nullptr;
    SDL_Quit();
    screen_surface = nullptr;
}

// The screen, the work surface, the slots' thumbnails and the screen palette: what
// the main menu and the slots draw with.
inline void open_with_slots() {
    open();
    if (!screen_surface) return;
    work_surface = surface_like_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (SaveSlot& slot : app_state.save_slots) slot.thumbnail = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    build_screen_palette();
}

inline void close_with_slots() {
    for (SaveSlot& slot : app_state.save_slots) {
        SDL_FreeSurface(slot.thumbnail);
        slot.thumbnail = nullptr;
    }
    SDL_FreeSurface(work_surface);
    work_surface = nullptr;
    close();
}

}  // namespace test_screen
