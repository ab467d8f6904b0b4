// Placeholder until the drawing helpers land.
#include "app/graphics.h"
Font current_font;
SDL_Surface* current_background;
void select_font_6x10() {}
uint16_t map_rgb(uint8_t, uint8_t, uint8_t) { return 0; }
void flip_screen() {}
void blit_surface_at(int, int, SDL_Surface*) {}
void fill_screen(uint16_t) {}
void fill_work_surface(uint16_t) {}
void fill_rect(int, int, int, int, uint16_t) {}
void clear_rect_to_background(int, int, int, int) {}
void draw_menu_background() {}
void draw_help_background() {}
void draw_splash_image() {}
void show_splash() {}
SDL_Surface* thumb_image() { return nullptr; }
void draw_text(int, int, const char*, uint16_t) {}
void draw_text_opaque(int, int, const char*, uint16_t, uint16_t) {}
void draw_glyph(int, int, uint16_t, uint16_t, uint8_t, bool, bool) {}
void draw_glyph_over_background(int, int, uint16_t, uint8_t) {}
uint8_t latin1_from_utf8(uint8_t, uint8_t) { return 0; }
bool load_png_into_surface(SDL_Surface*, const char*) { return false; }
bool save_surface_png(SDL_Surface*, const char*) { return false; }
bool save_thumbnail_png(SDL_Surface*, const char*) { return false; }
