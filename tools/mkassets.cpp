// mkassets: draws the program's pictures, the menu, thumbnail, help and splash
// backgrounds and the default on-screen keyboard skin, into a run folder.
//
//   mkassets RUN_DIR
//
// The keyboard is drawn from the same layout table and font the program uses,
// so every key shows the character it types.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "input/bixmor_layouts.h"

extern const uint8_t FONT_6X10[256 * 10];

namespace {

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr int KEYBOARD_SIZE = 150;
constexpr int GROUP_CELL = 64;
constexpr int GROUP_SPACING = 43;
constexpr int THUMB_W = 128;
constexpr int THUMB_H = 89;

struct Colour {
    float r, g, b;
};

constexpr Colour rgb(int r, int g, int b) { return {float(r), float(g), float(b)}; }

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// RGBA picture with straight (not premultiplied) alpha, composited "over".
struct Canvas {
    int w, h;
    std::vector<float> px;  // r, g, b, a (0..255, 0..1)

    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0.0f) {}

    void blend(int x, int y, Colour c, float alpha) {
        if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0.0f) return;
        float* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        alpha = std::min(alpha, 1.0f);
        const float out_a = alpha + p[3] * (1.0f - alpha);
        if (out_a <= 0.0f) return;
        const float keep = p[3] * (1.0f - alpha);
        p[0] = (c.r * alpha + p[0] * keep) / out_a;
        p[1] = (c.g * alpha + p[1] * keep) / out_a;
        p[2] = (c.b * alpha + p[2] * keep) / out_a;
        p[3] = out_a;
    }

    void fill(Colour c, float alpha = 1.0f) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) blend(x, y, c, alpha);
    }

    void vertical_gradient(Colour top, Colour bottom) {
        for (int y = 0; y < h; ++y) {
            const Colour c = mix(top, bottom, h > 1 ? float(y) / float(h - 1) : 0.0f);
            for (int x = 0; x < w; ++x) blend(x, y, c, 1.0f);
        }
    }

    // Anti-aliased shape: coverage from 4 x 4 samples per pixel.
    void shape(float x0, float y0, float x1, float y1, const std::function<bool(float, float)>& inside, Colour c,
               float alpha) {
        const int ix0 = std::max(0, int(std::floor(x0))), iy0 = std::max(0, int(std::floor(y0)));
        const int ix1 = std::min(w - 1, int(std::ceil(x1))), iy1 = std::min(h - 1, int(std::ceil(y1)));
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f))
                            ++hits;
                if (hits) blend(x, y, c, alpha * float(hits) / 16.0f);
            }
    }

    static bool in_round_rect(float px_, float py_, float x0, float y0, float x1, float y1, float r) {
        if (px_ < x0 || py_ < y0 || px_ > x1 || py_ > y1) return false;
        const float dx = std::max({x0 + r - px_, 0.0f, px_ - (x1 - r)});
        const float dy = std::max({y0 + r - py_, 0.0f, py_ - (y1 - r)});
        return dx * dx + dy * dy <= r * r;
    }

    // Covers pixels x0..x1-1, y0..y1-1.
    void round_rect(float x0, float y0, float x1, float y1, float r, Colour c, float alpha) {
        shape(x0, y0, x1, y1, [=](float x, float y) { return in_round_rect(x, y, x0, y0, x1, y1, r); }, c, alpha);
    }

    void round_frame(float x0, float y0, float x1, float y1, float r, float thickness, Colour c, float alpha) {
        const float t = thickness;
        shape(x0, y0, x1, y1,
              [=](float x, float y) {
                  return in_round_rect(x, y, x0, y0, x1, y1, r) &&
                         !in_round_rect(x, y, x0 + t, y0 + t, x1 - t, y1 - t, std::max(0.0f, r - t));
              },
              c, alpha);
    }

    void disc(float cx, float cy, float radius, Colour c, float alpha) {
        shape(cx - radius, cy - radius, cx + radius, cy + radius,
              [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; }, c,
              alpha);
    }

    void ring(float cx, float cy, float outer, float inner, Colour c, float alpha) {
        shape(cx - outer, cy - outer, cx + outer, cy + outer,
              [=](float x, float y) {
                  const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                  return d <= outer * outer && d > inner * inner;
              },
              c, alpha);
    }

    // Soft halo: alpha falls from full at `inner` to nothing at `outer`.
    void glow(float cx, float cy, float inner, float outer, Colour c, float alpha) {
        for (int y = int(cy - outer) - 1; y <= int(cy + outer) + 1; ++y)
            for (int x = int(cx - outer) - 1; x <= int(cx + outer) + 1; ++x) {
                const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                if (d >= outer) continue;
                const float t = d <= inner ? 1.0f : 1.0f - (d - inner) / (outer - inner);
                blend(x, y, c, alpha * t * t);
            }
    }

    void hline(int x0, int x1, int y, Colour c, float alpha) {
        for (int x = x0; x <= x1; ++x) blend(x, y, c, alpha);
    }

    void glyph(int x, int y, uint8_t ch, Colour c, float alpha = 1.0f, int scale = 1) {
        const uint8_t* g = FONT_6X10 + ch * 10;
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 6; ++col)
                if (g[row] & (0x20 >> col))
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) blend(x + col * scale + sx, y + row * scale + sy, c, alpha);
    }

    void text(int x, int y, const char* s, Colour c, float alpha = 1.0f) {
        for (; *s; ++s, x += 6) glyph(x, y, uint8_t(*s), c, alpha);
    }

    void text_centred(int cx, int y, const char* s, Colour c, float alpha = 1.0f) {
        text(cx - int(std::strlen(s)) * 3, y, s, c, alpha);
    }

    // Small pictures given as rows of '#' and '.', centred on (cx, cy).
    void bitmap(float cx, float cy, const std::vector<const char*>& rows, Colour c, float alpha = 1.0f) {
        const int bh = int(rows.size());
        const int bw = int(std::strlen(rows[0]));
        const int x0 = int(std::lround(cx - float(bw) / 2.0f)), y0 = int(std::lround(cy - float(bh) / 2.0f));
        for (int r = 0; r < bh; ++r)
            for (int col = 0; col < bw && rows[size_t(r)][col]; ++col)
                if (rows[size_t(r)][col] == '#') blend(x0 + col, y0 + r, c, alpha);
    }

    void blit(const Canvas& src, int sx, int sy, int sw, int sh, int dx, int dy) {
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const int ax = sx + x, ay = sy + y;
                if (ax < 0 || ay < 0 || ax >= src.w || ay >= src.h) continue;
                const float* p = &src.px[(size_t(ay) * size_t(src.w) + size_t(ax)) * 4];
                blend(dx + x, dy + y, {p[0], p[1], p[2]}, p[3]);
            }
    }
};

constexpr float BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The byte whose top `bits` bits are the dithered level of v; its low bits
// repeat the level so the picture still looks right at 8 bits per channel.
png_byte to_565_level(float v, int bits, float threshold) {
    const int levels = (1 << bits) - 1;
    const float scaled = std::clamp(v, 0.0f, 255.0f) * float(levels) / 255.0f;
    int q = int(std::floor(scaled));
    if (scaled - float(q) > threshold) ++q;
    q = std::min(q, levels);
    return png_byte(q << (8 - bits) | q >> (2 * bits - 8));
}

bool save_png(const Canvas& canvas, const std::string& path, bool with_alpha) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    const int channels = with_alpha ? 4 : 3;
    std::vector<png_byte> row(size_t(canvas.w) * size_t(channels));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(canvas.w), png_uint_32(canvas.h), 8,
                 with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    auto byte = [](float v) { return png_byte(std::clamp(int(std::lround(v)), 0, 255)); };
    for (int y = 0; y < canvas.h; ++y) {
        for (int x = 0; x < canvas.w; ++x) {
            const float* p = &canvas.px[(size_t(y) * size_t(canvas.w) + size_t(x)) * 4];
            png_byte* d = &row[size_t(x) * size_t(channels)];
            if (with_alpha) {
                d[0] = byte(p[0]), d[1] = byte(p[1]), d[2] = byte(p[2]), d[3] = byte(p[3] * 255.0f);
            } else {
                // Opaque pictures, composited over black and dithered to the screen's
                // 5-6-5 levels so gradients do not band when the program truncates them.
                const float t = (BAYER[y & 3][x & 3] + 0.5f) / 16.0f;
                d[0] = to_565_level(p[0] * p[3], 5, t);
                d[1] = to_565_level(p[1] * p[3], 6, t);
                d[2] = to_565_level(p[2] * p[3], 5, t);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// Faint scan lines give the flat backgrounds some texture without hurting text.
void scan_lines(Canvas& c, float alpha) {
    for (int y = 1; y < c.h; y += 2) c.hline(0, c.w - 1, y, rgb(0, 0, 0), alpha);
}

void vignette(Canvas& c, float strength) {
    const float cx = float(c.w) / 2.0f, cy = float(c.h) / 2.0f;
    const float reach = std::hypot(cx, cy);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) / reach;
            const float t = std::clamp((d - 0.55f) / 0.45f, 0.0f, 1.0f);
            c.blend(x, y, rgb(0, 0, 0), strength * t * t);
        }
}

// The name drawn big: font pixels as blocks, rows in a warm colour ramp, with
// an outline and a drop shadow so it stands on any background.
void big_title(Canvas& c, int x, int y, const char* s, int scale) {
    const Colour ramp[] = {rgb(255, 244, 160), rgb(255, 214, 90), rgb(255, 170, 60), rgb(250, 120, 50),
                           rgb(235, 70, 70),   rgb(205, 50, 110), rgb(160, 50, 150), rgb(120, 60, 170)};
    const int n = int(std::strlen(s));
    auto each_pixel = [&](const std::function<void(int, int, int)>& f) {
        for (int i = 0; i < n; ++i) {
            const uint8_t* g = FONT_6X10 + uint8_t(s[i]) * 10;
            for (int row = 0; row < 10; ++row)
                for (int col = 0; col < 6; ++col)
                    if (g[row] & (0x20 >> col)) f(x + (i * 6 + col) * scale, y + row * scale, row);
        }
    };
    each_pixel([&](int px, int py, int) { c.round_rect(float(px + 3), float(py + 4), float(px + scale + 3),
                                                       float(py + scale + 4), 1.0f, rgb(0, 0, 0), 0.55f); });
    each_pixel([&](int px, int py, int) {
        c.round_rect(float(px - 1), float(py - 1), float(px + scale + 1), float(py + scale + 1), 2.0f,
                     rgb(30, 12, 40), 1.0f);
    });
    each_pixel([&](int px, int py, int row) {
        const Colour base = ramp[std::clamp(row - 1, 0, 7)];
        for (int sy = 0; sy < scale; ++sy) {
            // A lighter top edge on each block makes the ramp read as bevelled.
            const Colour line = sy == 0 ? mix(base, rgb(255, 255, 255), 0.35f) : base;
            c.hline(px, px + scale - 1, py + sy, line, 1.0f);
        }
    });
}

bool make_menu(const std::string& dir) {
    Canvas c(SCREEN_W, SCREEN_H);
    c.vertical_gradient(rgb(26, 30, 56), rgb(10, 12, 24));
    scan_lines(c, 0.10f);
    const Colour frame = rgb(110, 120, 200);
    // Main panel behind the rows, the slot list and the thumbnail.
    c.round_rect(3, 2, 317, 220, 6, rgb(255, 255, 255), 0.035f);
    c.round_frame(3, 2, 317, 220, 6, 1, frame, 0.40f);
    // Faint rules between the groups of rows.
    for (int y : {29, 69, 89, 109, 169, 199}) c.hline(10, 88, y, frame, 0.22f);
    // Slot list box.
    c.round_rect(95, 31, 299, 88, 4, rgb(255, 255, 255), 0.03f);
    c.round_frame(95, 31, 299, 88, 4, 1, frame, 0.25f);
    // Thumbnail frame, with a shadow under it.
    c.round_rect(168, 124, 304, 219, 4, rgb(0, 0, 0), 0.45f);
    c.round_rect(166, 121, 302, 217, 4, rgb(8, 8, 16), 1.0f);
    c.round_frame(166, 121, 302, 217, 4, 1, rgb(150, 160, 230), 0.70f);
    // Quiet name mark in the free space right of the rows.
    c.text(204, 97, "ZENTHORIX", rgb(70, 80, 150), 1.0f);
    c.hline(204, 257, 108, rgb(70, 80, 150), 0.6f);
    // Key hints in the footer, below everything the menu draws.
    c.hline(3, 316, 223, frame, 0.18f);
    c.text_centred(160, 228, "A:Select  <>:Change  Y:Game  L:Settings  R:Reset", rgb(96, 106, 170));
    return save_png(c, dir + "/menu.png", false);
}

bool make_thumb(const std::string& dir) {
    Canvas c(THUMB_W, THUMB_H);
    c.vertical_gradient(rgb(32, 36, 64), rgb(14, 16, 30));
    scan_lines(c, 0.10f);
    const Colour line = rgb(110, 120, 190);
    c.round_frame(0, 0, THUMB_W, THUMB_H, 3, 1, line, 0.5f);
    // A small picture-frame sign: a hill and a sun, crossed out.
    c.round_rect(45, 14, 83, 44, 3, rgb(20, 22, 40), 1.0f);
    c.round_frame(45, 14, 83, 44, 3, 2, line, 0.9f);
    c.disc(73, 23, 3.5f, rgb(230, 200, 110), 0.8f);
    c.shape(48, 26, 80, 42, [](float x, float y) { return y >= 42 - (12 - std::fabs(x - 58) * 0.9f) && y <= 42; },
            rgb(90, 140, 120), 0.85f);
    c.shape(40, 9, 88, 49,
            [](float x, float y) { return std::fabs((x - 64) * 30.0f / 40.0f - (y - 29)) < 1.4f && x > 42 && x < 86; },
            rgb(220, 90, 100), 0.9f);
    c.text_centred(64, 58, "NO PICTURE", rgb(150, 160, 220));
    return save_png(c, dir + "/thumb.png", false);
}

bool make_help(const std::string& dir) {
    Canvas c(SCREEN_W, SCREEN_H);
    // Light enough that the editor's inverted cells (black with the picture
    // showing through the glyph) stay legible, dark enough for every text colour.
    c.vertical_gradient(rgb(38, 44, 78), rgb(22, 26, 48));
    scan_lines(c, 0.08f);
    // No marks of its own: every menu and the help viewer write all over it.
    vignette(c, 0.35f);
    return save_png(c, dir + "/help.png", false);
}

bool make_splash(const std::string& dir) {
    Canvas c(SCREEN_W, SCREEN_H);
    c.vertical_gradient(rgb(6, 8, 26), rgb(52, 22, 74));
    // Stars from a fixed sequence, so every build draws the same sky.
    uint32_t seed = 7800;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 140; ++i) {
        const int x = int(next() % SCREEN_W), y = int(next() % 150);
        const float bright = 0.25f + float(next() % 100) / 140.0f;
        c.blend(x, y, rgb(220, 225, 255), bright * (1.0f - float(y) / 190.0f));
        if (next() % 9 == 0) c.glow(float(x) + 0.5f, float(y) + 0.5f, 0.5f, 2.5f, rgb(200, 210, 255), 0.5f);
    }
    // A perspective floor running to the horizon.
    const int horizon = 150, floor_bottom = 214;
    c.glow(160, float(horizon), 10, 120, rgb(255, 80, 160), 0.22f);
    for (int y = horizon; y < floor_bottom; ++y) c.hline(0, SCREEN_W - 1, y, rgb(18, 6, 34), 0.85f);
    c.hline(0, SCREEN_W - 1, horizon, rgb(255, 120, 200), 0.9f);
    for (int i = 1; i < 12; ++i) {
        const float z = float(i * i) / 121.0f;
        const int y = horizon + int(z * float(floor_bottom - horizon));
        c.hline(0, SCREEN_W - 1, y, rgb(220, 70, 200), 0.25f + 0.5f * z);
    }
    for (int i = -12; i <= 12; ++i) {
        const float x_bottom = 160.0f + float(i) * 34.0f;
        for (int y = horizon; y < floor_bottom; ++y) {
            const float t = float(y - horizon) / float(floor_bottom - horizon);
            const float x = 160.0f + (x_bottom - 160.0f) * t;
            const float fx = std::floor(x), part = x - fx;
            const float alpha = 0.15f + 0.55f * t;
            c.blend(int(fx), y, rgb(220, 70, 200), alpha * (1.0f - part));
            c.blend(int(fx) + 1, y, rgb(220, 70, 200), alpha * part);
        }
    }
    big_title(c, 25, 40, "ZENTHORIX", 5);
    c.text_centred(160, 104, "ATARI 7800 EMULATOR", rgb(190, 200, 255));
    // The program writes its version in black at (140, 224): keep a light band there.
    Canvas band(SCREEN_W, SCREEN_H - floor_bottom);
    band.vertical_gradient(rgb(238, 234, 222), rgb(206, 200, 186));
    c.blit(band, 0, 0, band.w, band.h, 0, floor_bottom);
    c.hline(0, SCREEN_W - 1, floor_bottom, rgb(255, 150, 210), 1.0f);
    c.text(92, 224, "Version", rgb(80, 76, 88));
    c.text(238, 224, "Loading...", rgb(120, 114, 126));
    return save_png(c, dir + "/splash.png", false);
}

// --- on-screen keyboard -------------------------------------------------------

// Labels for the control values, the keys that type no printable character.
// Editor: 9 rubs out, 10 breaks the line, 14 is a tab, 17 clears the line,
// 18 goes to the top. 23..27 press the console switches.
const std::vector<const char*>* control_icon(uint32_t value) {
    static const std::vector<const char*> backspace = {"..#....", ".##....", "#######", ".##....", "..#...."};
    static const std::vector<const char*> enter = {".....#", "..#..#", ".##..#", "######", ".##...", "..#..."};
    static const std::vector<const char*> tab = {"....#.#", "....###", "#######", "....###", "....#.#"};
    static const std::vector<const char*> clear = {"##..#..", "#...#..", "#...#..", "#...#..", "##..###"};
    static const std::vector<const char*> top = {"#######", "#......", "#.###..", "#.##...", "#.#.#..", "#....#."};
    static const std::vector<const char*> space = {"#.....#", "#.....#", "#######"};
    static const std::vector<const char*> ldiff = {"#...##.", "#...#.#", "#...#.#", "#...#.#", "###.##."};
    static const std::vector<const char*> rdiff = {"##..##.", "#.#.#.#", "##..#.#", "#.#.#.#", "#.#.##."};
    static const std::vector<const char*> pause = {"##...#.", "#.#.#.#", "##..###", "#...#.#", "#...#.#"};
    static const std::vector<const char*> select = {".##.###", "#...#..", ".#..##.", "..#.#..", "##..###"};
    static const std::vector<const char*> reset = {"##..###", "#.#.#..", "##..##.", "#.#.#..", "#.#.###"};
    switch (value) {
    case 9: return &backspace;
    case 10: return &enter;
    case 14: return &tab;
    case 17: return &clear;
    case 18: return &top;
    case ' ': return &space;
    case 23: return &ldiff;
    case 24: return &rdiff;
    case 25: return &pause;
    case 26: return &select;
    case 27: return &reset;
    default: return nullptr;
    }
}

struct KeyStyle {
    float panel, plate, key;  // opacity of each layer
};

constexpr KeyStyle FULL_STYLE = {1.0f, 1.0f, 1.0f};
constexpr KeyStyle FADED_STYLE = {0.45f, 0.55f, 0.82f};

// Key offsets from the group centre by position: X top, Y left, B bottom, A right,
// as the face buttons sit on the handheld.
constexpr float KEY_OFFSET = 12.0f;
constexpr float KEY_RADIUS = 6.6f;
const float KEY_DX[4] = {0, -KEY_OFFSET, 0, KEY_OFFSET};
const float KEY_DY[4] = {-KEY_OFFSET, 0, KEY_OFFSET, 0};
const Colour KEY_RIM[4] = {rgb(80, 140, 255), rgb(70, 200, 110), rgb(240, 196, 60), rgb(240, 90, 90)};

void draw_key(Canvas& c, float kx, float ky, int position, uint32_t value, float opacity, bool lit) {
    if (value == 0) {
        c.disc(kx, ky, KEY_RADIUS - 1.0f, rgb(30, 34, 50), opacity * 0.9f);
        c.ring(kx, ky, KEY_RADIUS - 1.0f, KEY_RADIUS - 2.0f, rgb(84, 92, 122), opacity * 0.8f);
        return;
    }
    const bool console_switch = value >= 23 && value <= 27;
    const bool control = value < ' ';
    Colour face = console_switch ? rgb(255, 196, 120) : control ? rgb(176, 222, 244) : rgb(226, 230, 240);
    if (lit) face = mix(face, rgb(255, 255, 255), 0.5f);
    c.disc(kx + 0.6f, ky + 1.0f, KEY_RADIUS, rgb(0, 0, 0), opacity * 0.45f);
    c.disc(kx, ky, KEY_RADIUS, face, opacity);
    c.ring(kx, ky, KEY_RADIUS, KEY_RADIUS - 1.2f, KEY_RIM[position], opacity);
    const Colour ink = rgb(20, 22, 34);
    if (const auto* icon = control_icon(value)) {
        c.bitmap(kx, ky, *icon, ink, std::min(1.0f, opacity + 0.1f));
    } else if (value < 256) {
        // Centre the glyph's ink rather than its cell, so 'a' and 'A' both sit mid-key.
        const uint8_t* g = FONT_6X10 + value * 10;
        int top = 10, bottom = -1, left = 6, right = -1;
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 6; ++col)
                if (g[row] & (0x20 >> col)) {
                    top = std::min(top, row), bottom = std::max(bottom, row);
                    left = std::min(left, col), right = std::max(right, col);
                }
        if (bottom < 0) return;
        const float ink_x = float(left + right + 1) / 2.0f, ink_y = float(top + bottom + 1) / 2.0f;
        c.glyph(int(std::lround(kx - ink_x)), int(std::lround(ky - ink_y)), uint8_t(value), ink,
                std::min(1.0f, opacity + 0.1f));
    }
}

float group_centre(int index) { return 32.0f + float(GROUP_SPACING * index); }

void draw_group(Canvas& c, float cx, float cy, const uint32_t* group, const KeyStyle& style, bool lit) {
    // On a pixel centre, so the odd-sized ink of most glyphs lands exactly mid-key.
    cx += 0.5f;
    cy += 0.5f;
    if (lit) {
        c.glow(cx, cy, 19, 31, rgb(255, 200, 80), 0.55f);
        c.disc(cx, cy, 21.5f, rgb(250, 184, 60), 1.0f);
        c.ring(cx, cy, 21.5f, 20.0f, rgb(255, 240, 190), 1.0f);
    } else {
        c.disc(cx, cy, 20.5f, rgb(52, 58, 84), style.plate);
        c.ring(cx, cy, 20.5f, 19.5f, rgb(88, 98, 136), style.plate);
    }
    for (int p = 0; p < 4; ++p) draw_key(c, cx + KEY_DX[p], cy + KEY_DY[p], p, group[p], style.key, lit);
}

// What LTRIGGER and RTRIGGER switch to, shown in the two top corners.
void draw_trigger_hints(Canvas& c, int layout, float opacity) {
    static const char* const PAGE_TARGET[4] = {"123", "123", "abc", "ABC"};
    static const char* const SHIFT_TARGET[4] = {"ABC", "abc", "#+=", "123"};
    const Colour badge = rgb(90, 100, 140), ink = rgb(200, 206, 230);
    c.round_rect(2, 2, 11, 12, 2, badge, opacity);
    c.glyph(4, 2, 'L', rgb(20, 22, 34), opacity);
    c.text(13, 2, PAGE_TARGET[layout], ink, opacity);
    c.round_rect(KEYBOARD_SIZE - 11, 2, KEYBOARD_SIZE - 2, 12, 2, badge, opacity);
    c.glyph(KEYBOARD_SIZE - 9, 2, 'R', rgb(20, 22, 34), opacity);
    c.text(KEYBOARD_SIZE - 13 - 18, 2, SHIFT_TARGET[layout], ink, opacity);
}

Canvas keyboard_picture(int layout, const KeyStyle& style) {
    Canvas c(KEYBOARD_SIZE, KEYBOARD_SIZE);
    c.round_rect(0, 0, KEYBOARD_SIZE, KEYBOARD_SIZE, 10, rgb(24, 28, 42), style.panel);
    c.round_frame(0, 0, KEYBOARD_SIZE, KEYBOARD_SIZE, 10, 1.5f, rgb(100, 112, 156), style.panel);
    draw_trigger_hints(c, layout, style.key);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            draw_group(c, group_centre(col), group_centre(row), &BIXMOR_LAYOUTS[45 * layout + 15 * row + 5 * col],
                       style, false);
    return c;
}

// Nine 64 x 64 cells, each the lit group centred in its cell; see-through
// around it so the neighbours stay visible where the cells overlap them.
Canvas selected_picture(int layout) {
    Canvas c(3 * GROUP_CELL, 3 * GROUP_CELL);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            Canvas cell(GROUP_CELL, GROUP_CELL);
            draw_group(cell, GROUP_CELL / 2.0f, GROUP_CELL / 2.0f,
                       &BIXMOR_LAYOUTS[45 * layout + 15 * row + 5 * col], FULL_STYLE, true);
            c.blit(cell, 0, 0, GROUP_CELL, GROUP_CELL, GROUP_CELL * col, GROUP_CELL * row);
        }
    return c;
}

bool make_directory(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

bool make_skin(const std::string& dir) {
    const std::string skin = dir + "/graphics/default";
    if (!make_directory(dir + "/graphics") || !make_directory(skin)) return false;
    bool ok = true;
    for (int layout = 0; layout < 4; ++layout) {
        ok = save_png(keyboard_picture(layout, FULL_STYLE), skin + BIXMOR_SKIN_FILES[layout][0], true) && ok;
        ok = save_png(keyboard_picture(layout, FADED_STYLE), skin + BIXMOR_SKIN_FILES[layout][1], true) && ok;
        ok = save_png(selected_picture(layout), skin + BIXMOR_SKIN_FILES[layout][2], true) && ok;
    }
    return ok;
}

// A keyboard as the program shows it: the faded picture with one lit group.
void make_preview(const std::string& path, int layout, int col, int row) {
    Canvas c(KEYBOARD_SIZE + 20, KEYBOARD_SIZE + 20);
    c.vertical_gradient(rgb(60, 90, 60), rgb(120, 60, 40));
    const Canvas base = keyboard_picture(layout, col == 1 && row == 1 ? FULL_STYLE : FADED_STYLE);
    c.blit(base, 0, 0, base.w, base.h, 10, 10);
    if (!(col == 1 && row == 1)) {
        const Canvas lit = selected_picture(layout);
        c.blit(lit, GROUP_CELL * col, GROUP_CELL * row, GROUP_CELL, GROUP_CELL, 10 + GROUP_SPACING * col,
               10 + GROUP_SPACING * row);
    }
    save_png(c, path, false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RUN_DIR [--preview DIR]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    if (!make_directory(dir)) {
        std::fprintf(stderr, "%s: cannot create\n", dir.c_str());
        return 1;
    }
    if (!make_menu(dir) || !make_thumb(dir) || !make_help(dir) || !make_splash(dir) || !make_skin(dir)) {
        std::fprintf(stderr, "%s: cannot write the pictures\n", dir.c_str());
        return 1;
    }
    // Composited views of the keyboard, for looking at the skin while designing it.
    if (argc == 4 && std::strcmp(argv[2], "--preview") == 0) {
        const std::string out = argv[3];
        make_preview(out + "/preview_keys_centre.png", 0, 1, 1);
        make_preview(out + "/preview_keys_corner.png", 0, 0, 0);
        make_preview(out + "/preview_nums.png", 2, 2, 1);
        make_preview(out + "/preview_nums_c.png", 3, 1, 2);
    }
    return 0;
}
