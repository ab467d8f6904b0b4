#pragma once
// The console picture on the screen: palette, presentation, screenshots.
#include <cstdint>

extern uint16_t screen_palette[256];  // ScreenPalette

void build_screen_palette();
void present_frame();
void clear_screen();
void request_screenshot();
void take_screenshot();
