// Placeholder until screen output lands.
#include "app/screen.h"
uint16_t screen_palette[256];
void build_screen_palette() {}
void present_frame() {}
void clear_screen() {}
void request_screenshot() {}
void take_screenshot() {}
