// Placeholder until the application shell lands.
#include "app/app.h"
#include <cstdlib>
#include "app/app_state.h"
AppState app_state;
SDL_Surface* screen_surface;
SDL_Surface* work_surface;
SDL_Surface* preview_surface;
void init_front_end() {}
int init_video_audio() { return 0; }
void run_emulation_loop() { std::exit(1); }
void quit_program(int status) { std::exit(status); }
void on_program_exit() {}
