/*
 * Defines the front end's shared state and surface pointers, zero at start.
 */
#include "app/app_state.h"

AppState app_state;
SDL_Surface* screen_surface;
SDL_Surface* work_surface;
SDL_Surface* preview_surface;
