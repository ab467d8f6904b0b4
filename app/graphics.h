#pragma once
// Drawing into the 16-bit screen, text in the 6x10 font, backgrounds and PNG files.
#include <SDL/SDL.h>

#include <cstdint>

constexpr int FONT_WIDTH = 6;
constexpr int FONT_HEIGHT = 10;
extern const uint8_t FONT_6X10[256 * FONT_HEIGHT];  // rows top to bottom, pixels in bits 5..0

struct Font {
    const uint8_t* glyphs;
    int width, height;
};
extern Font current_font;
void select_font_6x10();

extern SDL_Surface* current_background;

// The console's 256 colours as screen pixels, built by the screen output.
extern uint16_t screen_palette[256];

uint16_t map_rgb(uint8_t red, uint8_t green, uint8_t blue);
void flip_screen();
void blit_surface_at(int x, int y, SDL_Surface* surface);
void fill_screen(uint16_t colour);
void fill_work_surface(uint16_t colour);
void fill_rect(int x, int y, int w, int h, uint16_t colour);  // (w + 1) x (h + 1) pixels
void clear_rect_to_background(int x, int y, int w, int h);

void draw_menu_background();
void draw_help_background();
void draw_splash_image();
void show_splash();
SDL_Surface* thumb_image();  // "./thumb.png", loaded with the menu background; may be null

void draw_text(int x, int y, const char* text, uint16_t colour);
void draw_text_opaque(int x, int y, const char* text, uint16_t foreground, uint16_t background);
void draw_glyph(int x, int y, uint16_t foreground, uint16_t background, uint8_t character,
                bool draw_set, bool draw_clear);
void draw_glyph_over_background(int x, int y, uint16_t colour, uint8_t character);
uint8_t latin1_from_utf8(uint8_t lead, uint8_t next);

bool load_png_into_surface(SDL_Surface* surface, const char* path);
bool save_surface_png(SDL_Surface* surface, const char* path);
bool save_thumbnail_png(SDL_Surface* thumbnail, const char* path);

// Where the console's picture goes on the 240-line screen: the visible area centred,
// or the middle 240 lines of a taller one (PAL's 260 lose 10 at the top and bottom).
struct PicturePlacement {
    uint32_t first_row;  // FrameBuffer row of the first line shown
    int rows;            // lines shown
    int screen_row;      // where the first goes
};
PicturePlacement picture_placement();
