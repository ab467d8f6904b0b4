#pragma once
// The console picture on the screen: palette, presentation, screenshots.
#include <cstdint>

#include "app/graphics.h"  // screen_palette

void build_screen_palette();
// Whatever drew over the picture: the next frame converts every row again.
void invalidate_picture();
void present_frame();
// A one-line message over the game for about a second (the game keeps running).
void show_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The message on the screen now, or null.
const char* shown_message();
// Time the speed limiter has spent asleep since the start, for measuring its pacing.
extern uint64_t limiter_slept_us;
void clear_screen();
void request_screenshot();
// Writes "<home>/scr/screenshot_<n>.png" with n the first number without a file.
void take_screenshot();
constexpr int MAX_SCREENSHOTS = 100000;
// The number the next screenshot takes (MAX_SCREENSHOTS when every one is used).
int next_screenshot_number();
