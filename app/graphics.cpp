/*
 * Draws text, rectangles and background pictures on the 16-bit screen, and reads and writes PNG
 * files through libpng. Strings pass through layout_text to put_glyph, which clips each character
 * cell and, where asked, merges it with the picture in current_background. Backgrounds are
 * converted once to screen format and kept, so the screen has to be open before the first is
 * loaded. Thumbnails go from Maria's frame buffer through screen_palette into work_surface, are
 * averaged down into the caller's surface and then saved.
 */
#include "app/graphics.h"

#include <SDL/SDL_image.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/text_file.h"
#include "core/Archive.h"
#include "core/Maria.h"
#include "core/Region.h"
#include "host/buttons.h"

Font current_font = {FONT_6X10, FONT_WIDTH, FONT_HEIGHT};
// Borrowed, not owned: the menu and help routines point it at a cached picture. Null means plain
// black behind text.
SDL_Surface* current_background;

// Turns a frame buffer byte into a screen-format pixel. With 256 entries no byte is out of range,
// but the table must be filled before a thumbnail is taken.
uint16_t screen_palette[256];

namespace {

const char* const VERSION_TEXT = "1.1.0";
constexpr int VERSION_X = 140;
constexpr int VERSION_Y = 224;
// A count of polls, not a time: the splash stays as long as this many button reads take.
constexpr int SPLASH_BUTTON_READS = 50;

// A background picture and its pixels already in the screen's format, so text
// over it copies 16-bit values instead of converting colours per pixel.
struct Background {
    // Null until a load succeeds, and then kept.
    SDL_Surface* image = nullptr;
    // Rows are SCREEN_WIDTH entries apart, whatever the pitch or size of the image.
    std::vector<uint16_t> pixels;
};

Background menu_background, thumb_background, help_background, splash_background;

inline uint16_t* pixel_row(SDL_Surface* surface, int y) {
    // The pitch is in bytes and may include padding, so the row is found on a byte pointer before
    // the cast.
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
}

inline bool drawable(SDL_Surface* surface) {
    // The pixel routines here write uint16_t values directly, so a surface of another depth has to
    // be turned away first.
    return surface && surface->pixels && surface->format->BytesPerPixel == 2;
}

// Two pixels per 32-bit store once the pointer is aligned.
void fill_span(uint16_t* p, int count, uint16_t colour) {
    if (count <= 0) return;
    // Bit 1 of the address is set when the pointer sits halfway through a 32-bit word; one single
    // pixel brings it into line.
    if (reinterpret_cast<uintptr_t>(p) & 2) {
        *p++ = colour;
        --count;
    }
    // Both halves are equal, so the byte order of the machine does not matter.
    const uint32_t pair = uint32_t(colour) << 16 | colour;
    for (; count >= 2; count -= 2, p += 2) std::memcpy(p, &pair, sizeof pair);
    if (count) *p = colour;
}

// Converts one pixel of any depth by way of its RGB value. Beyond the right or bottom edge the
// result is black; x and y must not be negative, as that is not checked.
uint16_t background_pixel_slow(SDL_Surface* image, int x, int y) {
    if (x >= image->w || y >= image->h) return 0;
    const uint8_t bpp = image->format->BytesPerPixel;
    const uint8_t* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * bpp;
    uint32_t value = 0;
    switch (bpp) {
    // For one byte per pixel this is a palette index, which SDL_GetRGB looks up.
    case 1: value = *p; break;
    case 2: value = *reinterpret_cast<const uint16_t*>(p); break;
    case 3:
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        // A three-byte pixel has no integer type to load, so it is put together in the machine's
        // byte order, which the format's masks expect.
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
#else
        value = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
#endif
        break;
    default: value = *reinterpret_cast<const uint32_t*>(p); break;
    }
    uint8_t r, g, b;
    SDL_GetRGB(value, image->format, &r, &g, &b);
    return map_rgb(r, g, b);
}

// Loaded once and kept; a missing file is looked for again next time, so a
// picture copied in while the program runs still appears.
void load_background(Background& bg, const char* path) {
    if (bg.image) return;
    bg.image = load_image(path);
    if (!bg.image) return;
    // Starts out black, so a picture smaller than the screen gets a black margin: one 300 wide
    // leaves columns 300 to 319 at 0.
    bg.pixels.assign(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, 0);
    if (SDL_MUSTLOCK(bg.image)) SDL_LockSurface(bg.image);
    for (int y = 0; y < SCREEN_HEIGHT && y < bg.image->h; ++y)
        for (int x = 0; x < SCREEN_WIDTH && x < bg.image->w; ++x)
            bg.pixels[size_t(y) * SCREEN_WIDTH + size_t(x)] = background_pixel_slow(bg.image, x, y);
    if (SDL_MUSTLOCK(bg.image)) SDL_UnlockSurface(bg.image);
}

// The screen-format pixels of current_background, or null when none is known
// (then the caller converts through SDL, or uses black when there is no background).
const uint16_t* current_background_pixels() {
    // Matched by pointer. The test for a null image matters: without it a null current_background
    // would match a picture that is not loaded and return its empty pixel store.
    for (const Background* bg : {&menu_background, &help_background, &splash_background, &thumb_background})
        if (bg->image && bg->image == current_background) return bg->pixels.data();
    return nullptr;
}

// Fills one row span [x0, x1) of row y from the current background.
void copy_background_span(uint16_t* dst, int x0, int x1, int y) {
    if (x1 <= x0) return;
    if (!current_background) {
        fill_span(dst, x1 - x0, 0);
        return;
    }
    if (const uint16_t* src = current_background_pixels()) {
        // The cache has no padding: x0 = 10 on row 2 starts at entry 2 * 320 + 10 = 650. The span
        // must already be clipped to the screen.
        std::memcpy(dst, src + size_t(y) * SCREEN_WIDTH + size_t(x0), size_t(x1 - x0) * sizeof(uint16_t));
        return;
    }
    // The background is not one of the cached pictures, so each pixel is converted on the spot.
    for (int x = x0; x < x1; ++x) *dst++ = background_pixel_slow(current_background, x, y);
}

enum class GlyphMode {
    OPAQUE,           // set pixels foreground, clear pixels background
    SET_ONLY,         // set pixels foreground, clear pixels untouched
    CLEAR_ONLY,       // clear pixels background, set pixels untouched
    OVER_BACKGROUND,  // set pixels foreground, clear pixels from current_background
};

// One character cell, clipped to the screen.
void put_glyph(int x, int y, uint8_t character, uint16_t fg, uint16_t bg, GlyphMode mode) {
    SDL_Surface* screen = screen_surface;
    if (!drawable(screen)) return;
    const Font& font = current_font;
    // Each character takes font.height bytes, one per row: at height 10, character 65 starts at
    // byte 650.
    const uint8_t* glyph = (font.glyphs ? font.glyphs : FONT_6X10) + character * font.height;
    const int x0 = x < 0 ? 0 : x;
    const int x1 = x + font.width > screen->w ? screen->w : x + font.width;
    if (x1 <= x0) return;
    const int width = x1 - x0;
    // Holds one clipped row, so a font may be at most 8 pixels wide. The glyph bits allow fewer:
    // 0x20 is the leftmost column, which leaves six.
    uint16_t cell[8];
    for (int row = 0; row < font.height; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= screen->h) continue;
        uint16_t* dst = pixel_row(screen, sy) + x0;
        const uint8_t bits = glyph[row];
        switch (mode) {
        case GlyphMode::OVER_BACKGROUND:
            // The row is put together in cell and copied in one go, so the screen never holds the
            // bare background where a letter belongs.
            copy_background_span(cell, x0, x1, sy);
            // x0 - x is the number of columns cut off at the left. With x = -2 the first visible
            // column tests 0x20 >> 2, the glyph's third.
            for (int i = 0; i < width; ++i)
                if (bits & (0x20 >> (x0 - x + i))) cell[i] = fg;
            std::memcpy(dst, cell, size_t(width) * sizeof(uint16_t));
            break;
        case GlyphMode::OPAQUE:
            for (int i = 0; i < width; ++i) cell[i] = (bits & (0x20 >> (x0 - x + i))) ? fg : bg;
            std::memcpy(dst, cell, size_t(width) * sizeof(uint16_t));
            break;
        case GlyphMode::SET_ONLY:
            for (int i = 0; i < width; ++i)
                if (bits & (0x20 >> (x0 - x + i))) dst[i] = fg;
            break;
        case GlyphMode::CLEAR_ONLY:
            for (int i = 0; i < width; ++i)
                if (!(bits & (0x20 >> (x0 - x + i)))) dst[i] = bg;
            break;
        }
    }
}

// Text layout shared by every text routine: UTF-8 pairs for U+0080..U+00FF,
// wrapping near the right edge, stopping before a line would leave the screen.
void layout_text(int x, int y, const char* text, uint16_t fg, uint16_t bg, GlyphMode mode) {
    if (!text) return;
    const Font& font = current_font;
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    int cx = x, cy = y;
    while (*p) {
        // A line is drawn when its bottom row still fits: at height 10, y = 230 ends on row 239
        // and is drawn, while 231 ends the text.
        if (cy + font.height - 1 > SCREEN_HEIGHT - 1) return;
        uint8_t c = *p++;
        bool last = false;
        // These two lead bytes cover U+0080 to U+00FF; other bytes are drawn as single characters.
        // A lead byte at the very end is drawn as itself, so the terminator is never stepped over.
        if (c == 0xC2 || c == 0xC3) {
            if (*p)
                c = latin1_from_utf8(c, *p++);
            else
                last = true;
        }
        put_glyph(cx, cy, c, fg, bg, mode);
        if (last) return;
        cx += font.width;
        // The next line starts at the caller's x, not at column 0. With a font 6 wide and x = 0
        // the limit is 314: the 53rd character is drawn at 312, then 318 wraps.
        if (cx >= SCREEN_WIDTH - font.width) {
            cx = x;
            cy += font.height;
        }
    }
}

// libpng requires that an error handler does not return. This one jumps back to the setjmp in
// read_png or write_png, which cleans up.
void png_error_quiet(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Passing null instead would give libpng's default handler, which prints the warning.
void png_warning_quiet(png_structp, png_const_charp) {}

inline uint16_t pack_rgb(const SDL_PixelFormat* f, uint8_t r, uint8_t g, uint8_t b) {
    // Keeps the top 5, 6 and 5 bits. The shift binds tighter than the mask: with Rshift 11, red
    // 255 becomes 31 << 11 = 0xF800.
    return uint16_t((uint32_t(r >> 3) << f->Rshift & f->Rmask) | (uint32_t(g >> 2) << f->Gshift & f->Gmask) |
                    (uint32_t(b >> 3) << f->Bshift & f->Bmask));
}

// Converts the decoded rows (8-bit samples, BGR order) into the surface.
void convert_png_rows(SDL_Surface* surface, png_bytep* rows, png_uint_32 width, png_uint_32 height,
                      int colour_type) {
    // Does no clipping, so the picture must fit the surface. Alpha samples are skipped, not
    // blended.
    const SDL_PixelFormat* f = surface->format;
    for (png_uint_32 y = 0; y < height; ++y) {
        const png_byte* s = rows[y];
        uint16_t* dst = pixel_row(surface, int(y));
        for (png_uint_32 x = 0; x < width; ++x) {
            uint8_t r = 0, g = 0, b = 0;
            switch (colour_type) {
            case PNG_COLOR_TYPE_GRAY: r = g = b = s[x]; break;
            case PNG_COLOR_TYPE_GRAY_ALPHA: r = g = b = s[2 * x]; break;
            case PNG_COLOR_TYPE_RGB: b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2]; break;
            case PNG_COLOR_TYPE_RGB_ALPHA: b = s[4 * x], g = s[4 * x + 1], r = s[4 * x + 2]; break;
            default: break;
            }
            dst[x] = pack_rgb(f, r, g, b);
        }
    }
}

// Expects the 8 signature bytes to have been read already and leaves the file open for the caller.
// The surface is written after decoding has succeeded, so a failure leaves it unchanged. A smaller
// picture covers the top left corner and the rest keeps its old pixels.
bool read_png(SDL_Surface* surface, FILE* file) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quiet, png_warning_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Both pointers change after setjmp, and without volatile their values would be indeterminate
    // after the jump back. Starting at null lets the error path free them at any stage.
    png_bytep volatile image = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        std::free(image);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // Without this libpng would look for the signature in the bytes after it.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Refuse before decoding: a huge header must not cost its memory.
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // This bound also keeps convert_png_rows inside the surface.
    if (width > png_uint_32(surface->w) || height > png_uint_32(surface->h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These transforms bring 16-bit, packed and palette pictures to 8-bit grey or colour samples,
    // with or without alpha: the four layouts convert_png_rows knows.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // From here on the info describes the transformed rows, so row size and colour type must be
    // read after it. A palette picture 128 wide without transparency now reports 384 bytes a row.
    png_read_update_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    const int colour_type = png_get_color_type(png, info);
    // The extra byte keeps the size above zero, so a null result can only mean failure.
    image = static_cast<png_bytep>(std::malloc(row_bytes * height + 1));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height + 1)));
    // Jumps to the setjmp block above, which frees whichever of the two was allocated.
    if (!image || !rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image + y * row_bytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    convert_png_rows(surface, rows, width, height, colour_type);
    std::free(rows);
    std::free(image);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The caller supplies the row buffer, at least three bytes per pixel of width, so a jump out of
// libpng leaves nothing here to free but the PNG structures.
bool write_png(SDL_Surface* surface, FILE* file, png_bytep row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_quiet, png_warning_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(surface->w), png_uint_32(surface->h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const SDL_PixelFormat* f = surface->format;
    for (int y = 0; y < surface->h; ++y) {
        const uint16_t* src = pixel_row(surface, y);
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t p = src[x];
            // Reverses pack_rgb with the low bits left at zero: a red of 31 is written as 248, and
            // 248 >> 3 gives 31 again on loading.
            row[3 * x] = png_byte(((p & f->Rmask) >> f->Rshift) << 3);
            row[3 * x + 1] = png_byte(((p & f->Gmask) >> f->Gshift) << 2);
            row[3 * x + 2] = png_byte(((p & f->Bmask) >> f->Bshift) << 3);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void select_font_6x10() { current_font = {FONT_6X10, FONT_WIDTH, FONT_HEIGHT}; }

uint16_t map_rgb(uint8_t red, uint8_t green, uint8_t blue) {
    // With no screen there is no format to ask, so 5-6-5 with red on top is used.
    if (!screen_surface) return uint16_t((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
    return uint16_t(SDL_MapRGB(screen_surface->format, red, green, blue));
}

void flip_screen() {
    if (screen_surface) SDL_Flip(screen_surface);
}

void blit_surface_at(int x, int y, SDL_Surface* surface) {
    if (!screen_surface || !surface) return;
    // SDL writes the clipped rectangle back into this local; the zero width and height are
    // ignored, as the source sets the size.
    SDL_Rect where = {Sint16(x), Sint16(y), 0, 0};
    SDL_BlitSurface(surface, nullptr, screen_surface, &where);
}

namespace {
void fill_surface(SDL_Surface* surface, uint16_t colour) {
    if (!drawable(surface)) return;
    for (int y = 0; y < surface->h; ++y) fill_span(pixel_row(surface, y), surface->w, colour);
}
}  // namespace

void fill_screen(uint16_t colour) { fill_surface(screen_surface, colour); }

void fill_work_surface(uint16_t colour) { fill_surface(work_surface, colour); }

// The far edges are included: a call covers w + 1 by h + 1 pixels before clipping, and w = h = 0
// paints one pixel. A rectangle off the screen gives empty rows or spans and draws nothing.
void fill_rect(int x, int y, int w, int h, uint16_t colour) {
    SDL_Surface* screen = screen_surface;
    if (!drawable(screen) || w < 0 || h < 0) return;
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = x + w >= screen->w ? screen->w - 1 : x + w;
    const int y1 = y + h >= screen->h ? screen->h - 1 : y + h;
    for (int row = y0; row <= y1; ++row) fill_span(pixel_row(screen, row) + x0, x1 - x0 + 1, colour);
}

void clear_rect_to_background(int x, int y, int w, int h) {
    SDL_Surface* screen = screen_surface;
    if (!current_background) {
        fill_rect(x, y, w, h, 0);
        return;
    }
    if (!drawable(screen) || w < 0 || h < 0) return;
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = x + w >= screen->w ? screen->w - 1 : x + w;
    const int y1 = y + h >= screen->h ? screen->h - 1 : y + h;
    // The edges are inclusive as in fill_rect, but copy_background_span leaves out its end column,
    // hence x1 + 1.
    for (int row = y0; row <= y1; ++row) copy_background_span(pixel_row(screen, row) + x0, x0, x1 + 1, row);
}

void draw_menu_background() {
    load_background(menu_background, "./menu.png");
    // Loaded along with the menu picture but not drawn here; thumb_image hands it out.
    load_background(thumb_background, "./thumb.png");
    current_background = menu_background.image;
    if (menu_background.image)
        blit_surface_at(0, 0, menu_background.image);
    else
        fill_screen(0);
}

void draw_help_background() {
    load_background(help_background, "./help.png");
    current_background = help_background.image;
    blit_surface_at(0, 0, help_background.image);
}

// Leaves current_background alone, so text drawn over the splash must not rely on it.
void draw_splash_image() {
    load_background(splash_background, "./splash.png");
    blit_surface_at(0, 0, splash_background.image);
}

// Null until draw_menu_background has loaded the picture. The surface stays owned by the cache.
SDL_Surface* thumb_image() { return thumb_background.image; }

void show_splash() {
    if (!screen_surface) return;
    // Twice, so both display buffers hold the picture.
    for (int i = 0; i < 2; ++i) {
        draw_splash_image();
        // SET_ONLY leaves the splash visible between the strokes, without needing
        // current_background.
        layout_text(VERSION_X, VERSION_Y, VERSION_TEXT, map_rgb(0, 0, 0), 0, GlyphMode::SET_ONLY);
        flip_screen();
    }
    HostButtons buttons{};
    for (int i = 0; i < SPLASH_BUTTON_READS; ++i) {
        read_host_buttons(buttons);
        if (buttons.buttons & (BUTTON_START | BUTTON_B)) break;
    }
}

void draw_text(int x, int y, const char* text, uint16_t colour) {
    layout_text(x, y, text, colour, 0, GlyphMode::OVER_BACKGROUND);
}

void draw_text_opaque(int x, int y, const char* text, uint16_t foreground, uint16_t background) {
    layout_text(x, y, text, foreground, background, GlyphMode::OPAQUE);
}

// With both flags false nothing is drawn.
void draw_glyph(int x, int y, uint16_t foreground, uint16_t background, uint8_t character, bool draw_set,
                bool draw_clear) {
    if (draw_set && draw_clear)
        put_glyph(x, y, character, foreground, background, GlyphMode::OPAQUE);
    else if (draw_set)
        put_glyph(x, y, character, foreground, background, GlyphMode::SET_ONLY);
    else if (draw_clear)
        put_glyph(x, y, character, foreground, background, GlyphMode::CLEAR_ONLY);
}

void draw_glyph_over_background(int x, int y, uint16_t colour, uint8_t character) {
    // With no background the opaque mode with colour 0 gives the same black cell.
    put_glyph(x, y, character, colour, 0, current_background ? GlyphMode::OVER_BACKGROUND : GlyphMode::OPAQUE);
}

uint8_t latin1_from_utf8(uint8_t lead, uint8_t next) {
    if (lead == 0xC2) return next;
    // The pair C3 A9 becomes A9 | 40 = E9, while after C2 the second byte is already the character
    // code.
    if (lead == 0xC3) return uint8_t(next | 0x40);
    return 0;
}

bool load_png_into_surface(SDL_Surface* surface, const char* path) {
    if (!drawable(surface) || !path) return false;
    FILE* file = open_regular_file(path, PICTURE_FILE_MAX);
    if (!file) return false;
    png_byte signature[8];
    // The tests run in this order: a short or foreign file is refused before libpng is set up, and
    // the 8 bytes read here are the ones read_png reports as consumed.
    bool ok = std::fread(signature, 1, sizeof signature, file) == sizeof signature &&
              png_sig_cmp(signature, 0, sizeof signature) == 0 && read_png(surface, file);
    std::fclose(file);
    return ok;
}

bool save_surface_png(SDL_Surface* surface, const char* path) {
    if (!drawable(surface) || !path) return false;
    // Allocated outside write_png, so a jump out of libpng cannot skip its release.
    std::vector<png_byte> row(size_t(surface->w) * 3);
    return Archive::replace_file(path, [&](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        const bool ok = write_png(surface, file, row.data());
        // Closing comes first so that it happens even after a failed write. Its result counts too,
        // since buffered data may fail to reach the disk only at this point.
        return std::fclose(file) == 0 && ok;
    });
}

PicturePlacement picture_placement() {
    const Rect& visible = Region::visible_area;
    const Rect& display = Region::display_area;
    const int height = int(visible.bottom - visible.top + 1);
    // The edges are inclusive, hence the + 1 in height. A picture of 223 rows is centred from
    // screen row (240 - 223) / 2 = 8.
    PicturePlacement p = {visible.top - display.top, height, (SCREEN_HEIGHT - height) / 2};
    if (height > SCREEN_HEIGHT) {
        // A picture taller than the screen loses half the excess at the top: with 272 rows, 16 are
        // skipped and 240 shown.
        p.first_row += uint32_t(height - SCREEN_HEIGHT) / 2;
        p.rows = SCREEN_HEIGHT;
        p.screen_row = 0;
    }
    // Never past the rows MARIA keeps, whatever the region asks for.
    if (p.first_row >= Maria::FRAME_HEIGHT) p.rows = 0;
    else if (p.first_row + uint32_t(p.rows) > Maria::FRAME_HEIGHT) p.rows = int(Maria::FRAME_HEIGHT - p.first_row);
    return p;
}

// Overwrites work_surface and the thumbnail surface. The thumbnail keeps its new picture even if
// saving fails.
bool save_thumbnail_png(SDL_Surface* thumbnail, const char* path) {
    SDL_Surface* work = work_surface;
    if (!drawable(work) || !drawable(thumbnail)) return false;
    const Rect& visible = Region::visible_area;
    // The thumbnail shows what the screen shows.
    const PicturePlacement placement = picture_placement();
    int width = int(visible.right - visible.left + 1);
    int height = placement.rows;
    if (width > work->w) width = work->w;
    if (height > work->h) height = work->h;
    // Reading further would run into the next row of the frame buffer.
    if (width + int(visible.left) > int(Maria::FRAME_WIDTH)) width = int(Maria::FRAME_WIDTH - visible.left);
    // The copy below takes two pixels a step, so an odd width drops its last column: 319 becomes
    // 318.
    width &= ~1;
    if (width <= 0 || height <= 0) return false;

    Maria::update_frame_buffer();
    for (int i = 0; i < height; ++i) {
        const uint8_t* src =
            Maria::frame_buffer + (placement.first_row + uint32_t(i)) * Maria::FRAME_WIDTH + visible.left;
        uint16_t* dst = pixel_row(work, i);
        for (int x = 0; x < width; x += 2) {
            const uint16_t pair[2] = {screen_palette[src[x]], screen_palette[src[x + 1]]};
            std::memcpy(dst + x, pair, sizeof pair);
        }
    }

    // Each thumbnail pixel is the average of the picture's pixels it covers, so thin
    // lines and small text stay readable instead of vanishing between samples.
    const int rows = thumbnail->h < THUMBNAIL_HEIGHT ? thumbnail->h : THUMBNAIL_HEIGHT;
    // A smaller surface crops the thumbnail instead of shrinking it, since the divisions below
    // keep the full size.
    const int cols = thumbnail->w < THUMBNAIL_WIDTH ? thumbnail->w : THUMBNAIL_WIDTH;
    for (int k = 0; k < rows; ++k) {
        // Neighbouring bands share their edge, so no row is missed or counted twice: at height
        // 223, k = 0 covers rows 0 and 1, and k = 1 covers rows 2 to 4.
        const int top = k * height / THUMBNAIL_HEIGHT;
        int bottom = (k + 1) * height / THUMBNAIL_HEIGHT;
        // A picture lower than the thumbnail can give an empty band; taking one row keeps n above
        // zero for the division.
        if (bottom <= top) bottom = top + 1;
        uint16_t* dst = pixel_row(thumbnail, k);
        for (int j = 0; j < cols; ++j) {
            const int left = j * width / THUMBNAIL_WIDTH;
            int right = (j + 1) * width / THUMBNAIL_WIDTH;
            if (right <= left) right = left + 1;
            uint32_t red = 0, green = 0, blue = 0, n = 0;
            for (int y = top; y < bottom; ++y) {
                const uint16_t* src = pixel_row(work, y);
                for (int x = left; x < right; ++x) {
                    uint8_t r, g, b;
                    // Packed 16-bit values cannot be averaged directly, as the channels would
                    // carry into each other.
                    SDL_GetRGB(src[x], work->format, &r, &g, &b);
                    red += r;
                    green += g;
                    blue += b;
                    ++n;
                }
            }
            // Adding n / 2 rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3, where
            // plain division gives 2.
            dst[j] = uint16_t(SDL_MapRGB(thumbnail->format, uint8_t((red + n / 2) / n),
                                         uint8_t((green + n / 2) / n), uint8_t((blue + n / 2) / n)));
        }
    }
    return save_surface_png(thumbnail, path);
}
