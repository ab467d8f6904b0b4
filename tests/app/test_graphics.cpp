/*
 * Draws text, rectangles, backgrounds and pictures onto a 16-bit SDL screen surface, or saves and
 * loads them as PNG, then compares the resulting pixels with values worked out separately. The
 * fixture fills the screen with one marker colour before a test body runs, so a pixel that still
 * holds it was not drawn on. Expected text comes straight from the FONT_6X10 bits. The drawing
 * code works through shared globals: the screen and work surfaces, the current background, the
 * palette, Maria's frame buffer and the region. A test that changes one of these beyond what SetUp
 * resets has to put it back itself.
 */
#include <SDL/SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "core/Maria.h"
#include "core/Region.h"
#include "support/screen.h"

namespace {

// Marks untouched pixels. Read as 5-6-5 it is red 2, green 17, blue 20, and a test must draw in
// other colours, or drawn and untouched pixels look the same.
constexpr uint16_t SENTINEL = 0x1234;

// The pitch counts bytes and can exceed twice the width, so the row offset is added before the
// cast to 16-bit pixels. The reference serves both reading and writing. There is no bounds check,
// and the surface must be 16-bit.
uint16_t& pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

void fill_surface(SDL_Surface* s, uint16_t value) {
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) pixel(s, x, y) = value;
}

// Copies the screen's channel masks, so raw pixel values can be compared between the two surfaces
// without conversion. The caller frees the result.
SDL_Surface* surface_like_screen(int w, int h) {
    const SDL_PixelFormat* f = screen_surface->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, f->Rmask, f->Gmask, f->Bmask, 0);
}

// Drops the low 3, 2 and 3 bits of the channels: (255, 128, 0) becomes 31 << 11 | 32 << 5 | 0 =
// 0xFC00.
uint16_t rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

// A glyph takes ten bytes, one per row, so row 3 of 'A' (65) is byte 653. Column 0 tests bit 5 and
// column 5 tests bit 0.
bool glyph_bit(uint8_t c, int row, int col) { return FONT_6X10[c * 10 + row] & (0x20 >> col); }

// True when the 6x10 cell at (x, y) shows glyph c as fg on bg.
::testing::AssertionResult cell_shows(int x, int y, uint8_t c, uint16_t fg, uint16_t bg) {
    // Nothing is clipped here, so the whole cell must lie on the screen. The first wrong pixel
    // ends the search and is the one reported.
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 6; ++col) {
            const uint16_t want = glyph_bit(c, row, col) ? fg : bg;
            const uint16_t got = pixel(screen_surface, x + col, y + row);
            if (got != want)
                return ::testing::AssertionFailure() << "glyph " << int(c) << " at (" << x + col << ","
                                                     << y + row << "): " << got << " != " << want;
        }
    return ::testing::AssertionSuccess();
}

// The count includes "." and ".." and the descriptor opendir itself holds, so it means something
// only when compared with another call's result. It is 0 if the directory can't be opened.
int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// PNG files written and read with libpng directly, independent of the code under test.
struct TestPng {
    int width, height, colour_type, bit_depth;
    std::vector<uint8_t> bytes;  // rows packed, as libpng takes them
    // Left empty for types without a palette, and then no PLTE chunk is written. For palette
    // pictures, bytes holds indexes into this list.
    std::vector<png_color> palette;
};

bool write_test_png(const std::string& path, const TestPng& img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so the write structures and the file
    // are released in one place. It has to be set up before the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.width, img.height, img.bit_depth, img.colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that come ahead of
    // the image data.
    if (!img.palette.empty()) png_set_PLTE(png, info, img.palette.data(), int(img.palette.size()));
    png_write_info(png, info);
    // Derived from the data, so it holds for packed pixels too: a 100 x 50 RGB picture gives 15000
    // / 50 = 300, and two 1-bit pixels in one row give 1.
    const size_t row_bytes = img.bytes.size() / size_t(img.height);
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, const_cast<png_bytep>(img.bytes.data() + size_t(y) * row_bytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may not reach the file until the close, so a failed write can first show up
    // here.
    return std::fclose(f) == 0;
}

// Calls colour row by row, with channel 0 for red, 1 for green and 2 for blue, which is the byte
// order of an RGB row.
TestPng rgb_png(int w, int h, uint8_t (*colour)(int x, int y, int channel)) {
    TestPng img{w, h, PNG_COLOR_TYPE_RGB, 8, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) img.bytes.push_back(colour(x, y, c));
    return img;
}

// Gives neighbouring columns and rows different values, so a shifted or swapped picture shows up.
// Position (10, 5) gives 20, 20, 190. In wider pictures the cast wraps: red at x = 128 is 256,
// stored as 0.
uint8_t gradient_colour(int x, int y, int channel) {
    return uint8_t(channel == 0 ? x * 2 : channel == 1 ? y * 4 : 200 - x);
}

bool read_rgb_png(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader requires a zeroed structure with the version filled in before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The first call has read the size from the header. The format must be chosen before
    // PNG_IMAGE_SIZE, which depends on it: three bytes a pixel here.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    w = int(image.width);
    h = int(image.height);
    // A row stride of 0 means rows without padding, so pixel (x, y) starts at byte (y * w + x) *
    // 3.
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// A file that is missing or can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // Must be an int: in a narrower type the byte 0xFF could not be told from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) data.push_back(uint8_t(c));
        std::fclose(f);
    }
    return data;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper alone, and the calling test carries on.
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// Opens the screen once for the whole suite, while the background, the screen contents and a fresh
// temporary directory are set up again for every test.
class Graphics : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_screen::open(); }
    static void TearDownTestSuite() {
        if (own_work) SDL_FreeSurface(own_work);
        own_work = nullptr;
        // work_surface merely borrows own_work, so it is cleared as well and doesn't keep pointing
        // at freed memory.
        work_surface = nullptr;
        test_screen::close();
    }

    void SetUp() override {
        ASSERT_NE(screen_surface, nullptr);
        ASSERT_EQ(screen_surface->format->BitsPerPixel, 16);
        // Made on first use because it copies the format of the screen, which has to be open by
        // then. Later tests use the same surface again.
        if (!own_work) own_work = surface_like_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
        work_surface = own_work;
        // cell_shows compares against FONT_6X10, so the drawing code has to use that font.
        select_font_6x10();
        current_background = nullptr;
        fill_surface(screen_surface, SENTINEL);

        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/zen_gfx_XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }

    void TearDown() override {
        current_background = nullptr;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string path(const char* name) const { return dir + "/" + name; }

    static SDL_Surface* own_work;
    std::string dir;
};

SDL_Surface* Graphics::own_work = nullptr;

// Runs f with the working directory set to dir, where the pictures are looked for.
template <typename F>
void in_directory(const std::string& dir, F f) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // A failed ASSERT inside a lambda passed as f leaves only that lambda, so the old directory is
    // still restored. That matters because the working directory belongs to the whole process.
    f();
    ASSERT_EQ(chdir(old), 0);
}

TEST(Font, GlyphTableHoldsLatin1Shapes) {
    auto ink = [](uint8_t c) {
        int n = 0;
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 6; ++col) n += glyph_bit(c, row, col);
        return n;
    };
    EXPECT_GT(ink('A'), 0);
    EXPECT_GT(ink(0xE9), 0);  // e acute
    EXPECT_GT(ink(0xFF), 0);  // y diaeresis
    EXPECT_EQ(ink(' '), 0);
    EXPECT_EQ(ink(0xA0), 0);  // no-break space
    // glyph_bit looks at the low six bits alone, so a stray bit in the top two would go unnoticed
    // by the other checks.
    for (int i = 0; i < 256 * 10; ++i) ASSERT_EQ(FONT_6X10[i] & 0xC0, 0) << "byte " << i << " outside 6 pixels";

    // Orientation: rows top to bottom, bit 5 leftmost.
    auto rows_with_ink = [](uint8_t c, int& first, int& last) {
        // Both start outside rows 0 to 9, so the first row with ink replaces them.
        first = 10, last = -1;
        for (int row = 0; row < 10; ++row)
            if (FONT_6X10[c * 10 + row]) first = std::min(first, row), last = std::max(last, row);
    };
    int first, last;
    rows_with_ink('_', first, last);
    EXPECT_GE(first, 6) << "underscore belongs at the bottom";
    rows_with_ink('^', first, last);
    EXPECT_LE(last, 4) << "caret belongs at the top";
    EXPECT_TRUE(glyph_bit('L', 1, 0) && glyph_bit('L', 5, 0)) << "L's stem is in the left column";
    EXPECT_FALSE(glyph_bit('L', 3, 4));
}

TEST(Font, Latin1FromUtf8) {
    // want is the Latin-1 byte, or 0 when the two bytes are not a pair for it. C3 A9 gives 3 << 6
    // | 0x29 = 0xE9. C4 80 stands for 0x100, the first value that no longer fits in a byte.
    struct Case {
        uint8_t lead, next, want;
    } cases[] = {{0xC2, 0xA9, 0xA9}, {0xC2, 0x80, 0x80}, {0xC3, 0xA9, 0xE9}, {0xC3, 0x80, 0xC0},
                 {0xC3, 0xBF, 0xFF}, {0x41, 0x42, 0},    {0xC4, 0x80, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(latin1_from_utf8(c.lead, c.next), c.want) << std::hex << int(c.lead) << " " << int(c.next);
}

TEST_F(Graphics, Utf8PairAndLatin1ByteDrawTheSameGlyph) {
    const uint16_t fg = map_rgb(255, 255, 255), bg = map_rgb(0, 0, 64);
    // X is not a hex digit, so it ends the \xA9 escape. A letter from A to F in its place would be
    // read as part of the number.
    draw_text_opaque(0, 0, "\xC3\xA9X", fg, bg);
    draw_text_opaque(0, 20, "\xE9X", fg, bg);
    draw_text_opaque(0, 40, "\xC2\xB0", fg, bg);
    EXPECT_TRUE(cell_shows(0, 0, 0xE9, fg, bg));
    EXPECT_TRUE(cell_shows(6, 0, 'X', fg, bg)) << "a pair advances by one glyph";
    EXPECT_TRUE(cell_shows(0, 20, 0xE9, fg, bg));
    EXPECT_TRUE(cell_shows(6, 20, 'X', fg, bg));
    EXPECT_TRUE(cell_shows(0, 40, 0xB0, fg, bg));
    // The pair takes one cell, so the cell beside it is still unpainted.
    EXPECT_EQ(pixel(screen_surface, 6, 40), SENTINEL);

    // A lead byte at the very end is a glyph of its own.
    draw_text_opaque(0, 60, "A\xC3", fg, bg);
    EXPECT_TRUE(cell_shows(0, 60, 'A', fg, bg));
    EXPECT_TRUE(cell_shows(6, 60, 0xC3, fg, bg));
    EXPECT_EQ(pixel(screen_surface, 12, 60), SENTINEL);
}

TEST_F(Graphics, TextWrapsAtX314ToTheStartColumn) {
    // From x = 8, the 51st glyph sits at 308 and takes x to 314: the 52nd starts the next line.
    std::string text(50, 'o');
    text += "XY";
    const uint16_t fg = map_rgb(255, 255, 0), bg = 0;
    draw_text_opaque(8, 20, text.c_str(), fg, bg);
    EXPECT_TRUE(cell_shows(8, 20, 'o', fg, bg));
    EXPECT_TRUE(cell_shows(308, 20, 'X', fg, bg));
    EXPECT_TRUE(cell_shows(8, 30, 'Y', fg, bg));
    // Opaque text paints whole cells, so marker pixels in columns 314 to 319 show that neither
    // line reached the right margin.
    for (int y = 20; y < 40; ++y)
        for (int x = 314; x < SCREEN_WIDTH; ++x) ASSERT_EQ(pixel(screen_surface, x, y), SENTINEL) << x << "," << y;
    EXPECT_EQ(pixel(screen_surface, 14, 30), SENTINEL);
}

TEST_F(Graphics, TextStopsBeforeALinePastRow239) {
    const std::string text(120, 'M');  // three lines from x = 0
    // The first line takes rows 225 to 234. The second would need 235 to 244, so it is left out
    // whole, unlike a single draw_glyph cell, which is cut at the edge.
    draw_text_opaque(0, 225, text.c_str(), map_rgb(255, 0, 0), 0);
    EXPECT_TRUE(cell_shows(0, 225, 'M', map_rgb(255, 0, 0), 0));
    for (int y = 235; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(pixel(screen_surface, x, y), SENTINEL) << x << "," << y;

    fill_surface(screen_surface, SENTINEL);
    draw_text(0, 231, "M", map_rgb(255, 0, 0));  // its bottom row would be 240
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < 6; ++x) ASSERT_EQ(pixel(screen_surface, x, y), SENTINEL);
}

TEST_F(Graphics, TextClearPixelsShowTheBackground) {
    const uint16_t fg = map_rgb(0, 255, 255);
    draw_text(20, 20, "Hi", fg);
    EXPECT_TRUE(cell_shows(20, 20, 'H', fg, 0)) << "no background: black";

    // A 24-bit picture with a different colour in every pixel.
    SDL_Surface* bg = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 24, 0x0000FF, 0x00FF00,
                                           0xFF0000, 0);
    ASSERT_NE(bg, nullptr);
    for (int y = 0; y < bg->h; ++y)
        for (int x = 0; x < bg->w; ++x) {
            // This surface has three bytes a pixel, so the 16-bit pixel() helper can't be used on
            // it.
            uint8_t* p = static_cast<uint8_t*>(bg->pixels) + y * bg->pitch + 3 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
        }
    current_background = bg;
    draw_text(40, 50, "Hi", fg);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 12; ++col) {
            const int x = 40 + col, y = 50 + row;
            const bool set = glyph_bit(col < 6 ? 'H' : 'i', row, col % 6);
            // The background is taken at the screen position, not relative to the text: a clear
            // pixel at (40, 50) must show (40, 50, 90).
            ASSERT_EQ(pixel(screen_surface, x, y), set ? fg : map_rgb(uint8_t(x), uint8_t(y), uint8_t(x + y)))
                << x << "," << y;
        }

    fill_surface(screen_surface, SENTINEL);
    draw_glyph_over_background(100, 100, fg, 'H');
    EXPECT_EQ(pixel(screen_surface, 100, 100), map_rgb(100, 100, 200));  // glyph rows start blank
    // Width and height count on from the start pixel, so 3 and 0 clear columns 200 to 203 of a
    // single row. The blue value wraps just as in the picture: 200 + 200 = 400 is stored as 144.
    clear_rect_to_background(200, 200, 3, 0);
    for (int x = 200; x <= 203; ++x) EXPECT_EQ(pixel(screen_surface, x, 200), map_rgb(uint8_t(x), 200, uint8_t(x + 200)));
    EXPECT_EQ(pixel(screen_surface, 204, 200), SENTINEL);
    // Cleared before the surface is freed, since the next clear_rect_to_background call consults
    // this pointer.
    current_background = nullptr;
    SDL_FreeSurface(bg);

    clear_rect_to_background(10, 10, 1, 1);
    EXPECT_EQ(pixel(screen_surface, 11, 11), 0);
}

TEST_F(Graphics, DrawGlyphHonoursItsFlags) {
    const uint16_t fg = map_rgb(255, 255, 255), bg = map_rgb(0, 0, 255);
    struct Case {
        bool set, clear;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    int x = 0;
    for (const Case& c : cases) {
        draw_glyph(x, 0, fg, bg, 'W', c.set, c.clear);
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 6; ++col) {
                const bool on = glyph_bit('W', row, col);
                // set governs the glyph's own pixels and clear the rest of the cell. With a flag
                // off, its pixels must keep what was there.
                const uint16_t want = on ? (c.set ? fg : SENTINEL) : (c.clear ? bg : SENTINEL);
                ASSERT_EQ(pixel(screen_surface, x + col, row), want) << c.set << c.clear << " " << col << "," << row;
            }
        // Cells are 6 wide, so a step of 10 leaves a gap and no case draws over the one before.
        x += 10;
    }
    // Cells hanging over the edges are clipped, not wrapped around.
    draw_glyph(317, 235, fg, bg, 'W', true, true);
    draw_glyph(-3, -4, fg, bg, 'W', true, true);
    // From (317, 235), the corner (319, 239) is column 2, row 4 of the glyph. From (-3, -4), the
    // pixel (0, 0) is column 3, row 4.
    EXPECT_EQ(pixel(screen_surface, 319, 239), glyph_bit('W', 4, 2) ? fg : bg);
    EXPECT_EQ(pixel(screen_surface, 0, 0), glyph_bit('W', 4, 3) ? fg : bg);
    // With rows stored back to back, column 3 of the cell's top row at y = 235 would run on to (0,
    // 236) if it were not clipped.
    EXPECT_EQ(pixel(screen_surface, 0, 236), SENTINEL);
}

TEST_F(Graphics, FillRectBoundsAreInclusiveAndClipped) {
    struct Case {
        // w and h are distances to the last column and row, so the area runs from x to x + w. The
        // case at (-5, -2) with 10 and 4 ends at (5, 2), and its start is clipped to (0, 0).
        int x, y, w, h;
        int x0, y0, x1, y1;  // expected inclusive area; x1 < x0 for none
    } cases[] = {
        {50, 60, 0, 10, 50, 60, 50, 70},      // the editor's cursor: 1 x 11
        {50, 60, 4, 0, 50, 60, 54, 60},       // one row
        {1, 3, 2, 1, 1, 3, 3, 4},             // odd start column
        {50, 60, 5, -1, 0, 0, -1, -1},        // h below 0: nothing
        {50, 60, -1, 5, 0, 0, -1, -1},        // w below 0: nothing
        {310, 230, 20, 20, 310, 230, 319, 239},
        {-5, -2, 10, 4, 0, 0, 5, 2},
        {0, 0, 319, 239, 0, 0, 319, 239},
        {400, 10, 5, 5, 0, 0, -1, -1},
    };
    const uint16_t colour = map_rgb(255, 0, 255);
    for (const Case& c : cases) {
        fill_surface(screen_surface, SENTINEL);
        fill_rect(c.x, c.y, c.w, c.h, colour);
        // The whole screen is compared for each case, so a stray write far from the rectangle is
        // caught too.
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                ASSERT_EQ(pixel(screen_surface, x, y), inside ? colour : SENTINEL)
                    << "fill_rect(" << c.x << "," << c.y << "," << c.w << "," << c.h << ") at " << x << "," << y;
            }
    }
}

TEST_F(Graphics, ScreenshotStoresTheTopBitsOfEachChannel) {
    // Red, green and blue bands; each channel comes back with its low bits zero.
    fill_screen(map_rgb(255, 0, 0));
    // A height of 9 covers ten rows, 100 to 109, and a width of 319 spans the full screen.
    fill_rect(0, 100, 319, 9, map_rgb(0, 255, 0));
    fill_rect(0, 200, 319, 9, map_rgb(0, 0, 255));
    fill_rect(0, 230, 0, 0, map_rgb(100, 50, 30));
    const std::string file = path("shot.png");
    ASSERT_TRUE(save_surface_png(screen_surface, file.c_str()));
    int w, h;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_rgb_png(file, w, h, rgb));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[size_t(y * w + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0, 0), (std::vector<int>{248, 0, 0}));
    EXPECT_EQ(at(319, 239), (std::vector<int>{248, 0, 0}));
    EXPECT_EQ(at(5, 105), (std::vector<int>{0, 252, 0}));
    EXPECT_EQ(at(5, 205), (std::vector<int>{0, 0, 248}));
    EXPECT_EQ(at(0, 230), (std::vector<int>{96, 48, 24}));  // 100>>3<<3, 50>>2<<2, 30>>3<<3
    EXPECT_EQ(file_bytes(file + ".tmp").size(), 0u) << "no temporary file left behind";

    EXPECT_FALSE(save_surface_png(screen_surface, path("missing/dir/shot.png").c_str()));
}

TEST_F(Graphics, PngLoadsIntoTheTopLeftOnly) {
    SDL_Surface* thumb = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    ASSERT_NE(thumb, nullptr);
    fill_surface(thumb, SENTINEL);
    const std::string small = path("small.png");
    ASSERT_TRUE(write_test_png(small, rgb_png(100, 50, gradient_colour)));
    ASSERT_TRUE(load_png_into_surface(thumb, small.c_str()));
    for (int y = 0; y < thumb->h; ++y)
        for (int x = 0; x < thumb->w; ++x) {
            // The expected value is computed with rgb565, not map_rgb, so it doesn't rest on the
            // drawing code.
            const uint16_t want = x < 100 && y < 50 ? rgb565(gradient_colour(x, y, 0), gradient_colour(x, y, 1),
                                                             gradient_colour(x, y, 2))
                                                    : SENTINEL;
            ASSERT_EQ(pixel(thumb, x, y), want) << x << "," << y;
        }

    // A picture larger than the surface is refused and changes nothing.
    fill_surface(thumb, SENTINEL);
    const std::string big = path("big.png");
    ASSERT_TRUE(write_test_png(big, rgb_png(320, 240, gradient_colour)));
    EXPECT_FALSE(load_png_into_surface(thumb, big.c_str()));
    // Ten rows would fit, so this picture has to be refused for its width alone.
    ASSERT_TRUE(write_test_png(big, rgb_png(129, 10, gradient_colour)));
    EXPECT_FALSE(load_png_into_surface(thumb, big.c_str()));
    EXPECT_EQ(pixel(thumb, 0, 0), SENTINEL);
    SDL_FreeSurface(thumb);
}

TEST_F(Graphics, PngColourTypesConvert) {
    // Two pixels per picture; the expected colours are what each type stands for.
    struct Case {
        const char* name;
        TestPng png;
        uint16_t first, second;
    };
    // The 1-bit byte 0x40 is binary 01 followed by padding: black, then white. Alpha is ignored,
    // so red with alpha 0 still loads as full red. 16-bit channels come down to their high byte,
    // 0x80 0x00 to 0x80. The palette bytes {1, 0} pick the second entry first.
    std::vector<Case> cases = {
        {"grey", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x80, 0xFF}, {}}, rgb565(0x80, 0x80, 0x80), rgb565(255, 255, 255)},
        {"grey 1-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}, {}}, rgb565(0, 0, 0), rgb565(255, 255, 255)},
        {"grey+alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x00, 0xC0, 0xFF}, {}}, rgb565(0x40, 0x40, 0x40),
         rgb565(0xC0, 0xC0, 0xC0)},
        {"rgba", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 0, 10, 20, 250, 128}, {}}, rgb565(255, 0, 0),
         rgb565(10, 20, 250)},
        {"rgb 16-bit", {2, 1, PNG_COLOR_TYPE_RGB, 16, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0x80, 0, 0xFF, 0xFF}, {}},
         rgb565(255, 0, 0), rgb565(0, 0x80, 255)},
        {"palette", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {{0, 0, 255}, {255, 128, 0}}}, rgb565(255, 128, 0),
         rgb565(0, 0, 255)},
    };
    SDL_Surface* s = surface_like_screen(4, 4);
    for (const Case& c : cases) {
        fill_surface(s, SENTINEL);
        const std::string file = path("type.png");
        ASSERT_TRUE(write_test_png(file, c.png)) << c.name;
        ASSERT_TRUE(load_png_into_surface(s, file.c_str())) << c.name;
        EXPECT_EQ(pixel(s, 0, 0), c.first) << c.name;
        EXPECT_EQ(pixel(s, 1, 0), c.second) << c.name;
        // The picture is two pixels wide, so the third must stay as it was.
        EXPECT_EQ(pixel(s, 2, 0), SENTINEL) << c.name;
    }
    SDL_FreeSurface(s);
}

TEST_F(Graphics, DamagedPngFailsAndClosesTheFile) {
    const std::string good = path("good.png");
    ASSERT_TRUE(write_test_png(good, rgb_png(100, 50, gradient_colour)));
    const std::vector<uint8_t> bytes = file_bytes(good);
    // Keeps the slices below within the data: the damaged stretch ends 16 bytes past the middle.
    ASSERT_GT(bytes.size(), 100u);

    const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    std::vector<uint8_t> damaged = bytes;
    // XOR with a nonzero value is sure to change each of the sixteen bytes.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t>& corrupt = damaged;
    // Eight bytes are exactly the PNG signature, so the file starts correctly and then ends.
    const std::vector<uint8_t> header_only(bytes.begin(), bytes.begin() + 8);
    const std::vector<uint8_t> not_png = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};

    SDL_Surface* s = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    // Counted before the failing loads, so a file that one of them leaves open raises the later
    // count.
    const int descriptors = open_descriptors();
    for (const auto* data : {&truncated, &corrupt, &header_only, &not_png}) {
        const std::string file = path("bad.png");
        write_bytes(file, *data);
        EXPECT_FALSE(load_png_into_surface(s, file.c_str())) << data->size() << " bytes";
    }
    EXPECT_FALSE(load_png_into_surface(s, path("absent.png").c_str()));
    EXPECT_EQ(open_descriptors(), descriptors);
    SDL_FreeSurface(s);
}

TEST_F(Graphics, ThumbnailAveragesThePixelsEachOfItsPixelsCovers) {
    Region::reset();  // NTSC: visible lines 26-248 are FrameBuffer rows 10-232
    const uint16_t black = uint16_t(SDL_MapRGB(screen_surface->format, 0, 0, 0));
    const uint16_t white = uint16_t(SDL_MapRGB(screen_surface->format, 255, 255, 255));
    const uint16_t red = uint16_t(SDL_MapRGB(screen_surface->format, 255, 0, 0));
    // Frame buffer bytes index this palette. The pictures below use just the values 0, 1 and 2, so
    // three entries are enough.
    screen_palette[0] = black;
    screen_palette[1] = white;
    screen_palette[2] = red;
    SDL_Surface* thumb = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    const std::string file = path("thumb.png");
    auto fill = [](auto colour_at) {
        for (uint32_t r = 0; r < Maria::FRAME_HEIGHT; ++r)
            for (uint32_t c = 0; c < Maria::FRAME_WIDTH; ++c)
                Maria::frame_buffer[r * Maria::FRAME_WIDTH + c] = uint8_t(colour_at(r, c));
        // Bytes written straight into frame_buffer have to be announced as changed before the
        // picture is rendered again.
        Maria::frame_buffer_changed();
    };
    auto red_of = [&](int x, int y) {
        uint8_t r, g, b;
        SDL_GetRGB(pixel(thumb, x, y), thumb->format, &r, &g, &b);
        return int(r);
    };

    // One colour stays exactly that colour; only the 223 picture rows are rendered.
    fill([](uint32_t, uint32_t) { return 2; });
    fill_surface(work_surface, SENTINEL);
    ASSERT_TRUE(save_thumbnail_png(thumb, file.c_str()));
    // The picture fills rows 0 to 222 of the work surface, so row 223 is the first that must stay
    // untouched.
    EXPECT_EQ(pixel(work_surface, 0, 223), SENTINEL);
    for (int k = 0; k < THUMBNAIL_HEIGHT; ++k)
        for (int j = 0; j < THUMBNAIL_WIDTH; ++j) ASSERT_EQ(pixel(thumb, j, k), red) << j << "," << k;

    // One-pixel stripes, across and down: every pixel of the thumbnail is a grey between
    // the two, where picking every other column or row would keep only one of them.
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "rows");
        fill([&](uint32_t r, uint32_t c) { return (columns ? c : r) & 1; });
        ASSERT_TRUE(save_thumbnail_png(thumb, file.c_str()));
        for (int k = 0; k < THUMBNAIL_HEIGHT; ++k)
            for (int j = 0; j < THUMBNAIL_WIDTH; ++j) {
                // The limits leave room for uneven shares: two black pixels and one white average
                // about 85, the reverse about 170. A single picked pixel would give nearly 0 or
                // 255.
                ASSERT_GT(red_of(j, k), 40) << j << "," << k;
                ASSERT_LT(red_of(j, k), 215) << j << "," << k;
            }
    }

    // The picture keeps its place: visible rows above line 137 black, below white; the
    // left 160 columns black, the right white.
    fill([](uint32_t r, uint32_t c) { return (r + 16 >= 137) != (c >= 160); });
    ASSERT_TRUE(save_thumbnail_png(thumb, file.c_str()));
    // The != turns the two halves into four quarters, with matching colours on the diagonals. A
    // picture mirrored left to right or top to bottom would swap black and white at the corners.
    EXPECT_EQ(pixel(thumb, 0, 0), black);
    EXPECT_EQ(pixel(thumb, 127, 0), white);
    EXPECT_EQ(pixel(thumb, 0, 88), white);
    EXPECT_EQ(pixel(thumb, 127, 88), black);

    int w, h;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_rgb_png(file, w, h, rgb));
    EXPECT_EQ(w, THUMBNAIL_WIDTH);
    EXPECT_EQ(h, THUMBNAIL_HEIGHT);
    SDL_FreeSurface(thumb);
}

// A PAL thumbnail shows what the screen shows: lines 44-283, FrameBuffer rows 28-267.
TEST_F(Graphics, PalThumbnailShowsTheCroppedPicture) {
    Region::reset(Region::PAL);
    const uint16_t black = uint16_t(SDL_MapRGB(screen_surface->format, 0, 0, 0));
    screen_palette[0] = black;
    screen_palette[1] = uint16_t(SDL_MapRGB(screen_surface->format, 255, 255, 255));
    for (uint32_t r = 0; r < Maria::FRAME_HEIGHT; ++r)
        for (uint32_t c = 0; c < Maria::FRAME_WIDTH; ++c)
            Maria::frame_buffer[r * Maria::FRAME_WIDTH + c] = r < 28 || r > 267;
    Maria::frame_buffer_changed();
    SDL_Surface* thumb = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    ASSERT_TRUE(save_thumbnail_png(thumb, path("pal.png").c_str()));
    // Rows outside 28 to 267 are white, so including even one of them would lighten an edge of the
    // thumbnail.
    for (int k = 0; k < THUMBNAIL_HEIGHT; ++k)
        for (int j = 0; j < THUMBNAIL_WIDTH; ++j) ASSERT_EQ(pixel(thumb, j, k), black) << j << "," << k;
    const PicturePlacement p = picture_placement();
    EXPECT_EQ(p.first_row, 28u);
    EXPECT_EQ(p.rows, 240);
    EXPECT_EQ(p.screen_row, 0);
    SDL_FreeSurface(thumb);
    // The region is global and the fixture's SetUp doesn't reset it, so PAL would carry over into
    // later tests.
    Region::reset();
}

TEST_F(Graphics, BackgroundsFromPictureFiles) {
    // The pictures are opened by bare file names, so the working directory decides which ones are
    // found.
    in_directory(dir, [&] {
        // No menu picture here: plain black and no background.
        draw_menu_background();
        EXPECT_EQ(current_background, nullptr);
        EXPECT_EQ(thumb_image(), nullptr);
        EXPECT_EQ(pixel(screen_surface, 0, 0), 0);
        EXPECT_EQ(pixel(screen_surface, 319, 239), 0);

        // A help picture with a colour per position; text over it takes its pixels.
        SDL_Surface* picture = surface_like_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) pixel(picture, x, y) = map_rgb(uint8_t(x), uint8_t(y), 0x80);
        ASSERT_TRUE(save_surface_png(picture, "help.png"));
        SDL_FreeSurface(picture);
        draw_help_background();
        ASSERT_NE(current_background, nullptr);
        // Sampled from the screen before the text is drawn, so the comparison doesn't depend on
        // how the picture's colours were rounded on the way through the file.
        std::vector<uint16_t> blitted;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) blitted.push_back(pixel(screen_surface, 100 + x, 100 + y));
        const uint16_t fg = map_rgb(0, 255, 255);
        draw_text(100, 100, "Ok", fg);
        // Clears rows 110 to 119, just below the text. They must look the same as before, which
        // shows that the background is restored at the right position.
        clear_rect_to_background(100, 110, 19, 9);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool set = y < 10 && x < 12 && glyph_bit(x < 6 ? 'O' : 'k', y, x % 6);
                ASSERT_EQ(pixel(screen_surface, 100 + x, 100 + y), set ? fg : blitted[size_t(y * 20 + x)])
                    << x << "," << y;
            }

        // The splash: the version in black over the picture, clear pixels untouched.
        picture = surface_like_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
        fill_surface(picture, map_rgb(255, 255, 255));
        ASSERT_TRUE(save_surface_png(picture, "splash.png"));
        SDL_FreeSurface(picture);
        fill_surface(screen_surface, SENTINEL);
        show_splash();
        // Gives the same 16-bit value as 255, 255, 255, because 248 >> 3 is 31 and 252 >> 2 is 63.
        const uint16_t white = map_rgb(248, 252, 248);
        // Glyphs are 6 apart, so counting from x = 140 these are the first, second and fifth
        // characters.
        EXPECT_TRUE(cell_shows(140, 224, '1', 0, white));
        EXPECT_TRUE(cell_shows(146, 224, '.', 0, white));
        EXPECT_TRUE(cell_shows(164, 224, '0', 0, white));
        EXPECT_EQ(pixel(screen_surface, 0, 0), white);
    });
}

}  // namespace
