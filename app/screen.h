#pragma once
// The console picture on the screen: palette, presentation, screenshots.
#include <cstdint>

#include "app/graphics.h"  // screen_palette

void build_screen_palette();
// Whatever drew over the picture: the next frame converts every row again.
void invalidate_picture();
void present_frame();
void clear_screen();
void request_screenshot();
void take_screenshot();
