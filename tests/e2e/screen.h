#pragma once
// Reading the program's window: the menus' colours, text in the 6x10 font, the
// default cartridge's smiley, the main menu's cursor and thumbnail, and waiting
// for the screen to show what a test expects.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>

#include "app/graphics.h"
#include "harness.h"
#include "menus/file_manager.h"

namespace e2e {

// ---------------------------------------------------------------- colours

struct Colour {
    int r, g, b;
};

// The 16-bit screen keeps 5 or 6 bits of a channel, which comes back up to 8
// off; the colours told apart here differ by 100 or more in some channel.
constexpr int COLOUR_TOLERANCE = 12;

inline bool near(const uint8_t* p, Colour c) {
    return std::abs(p[0] - c.r) <= COLOUR_TOLERANCE && std::abs(p[1] - c.g) <= COLOUR_TOLERANCE &&
           std::abs(p[2] - c.b) <= COLOUR_TOLERANCE;
}

inline bool cyan(const uint8_t* p) { return near(p, {0, 255, 255}); }        // the row under the cursor
inline bool ordinary(const uint8_t* p) { return near(p, {128, 128, 255}); }  // the other rows
inline bool pink(const uint8_t* p) { return near(p, {255, 0, 128}); }        // the current slot or cheat
inline bool yellow(const uint8_t* p) { return near(p, {255, 255, 0}); }      // notices
inline bool red(const uint8_t* p) { return near(p, {255, 0, 0}); }           // failures and warnings
inline bool white(const uint8_t* p) { return near(p, {255, 255, 255}); }     // titles
// The default cartridge's smiley: colour 0x9A of the palette.
inline bool smiley(const uint8_t* p) { return near(p, {0x45, 0xCB, 0xFF}); }

// Pixels in the inclusive box that pass `test`.
inline int count_in(const Picture& picture, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = y0; y <= y1 && y < picture.height; ++y)
        for (int x = x0; x <= x1 && x < picture.width; ++x) n += test(picture.at(x, y));
    return n;
}

// ---------------------------------------------------------------- text

// Reads n characters at (x, y) by matching the font's printable glyphs against
// the pixels lit in the given colour; '?' where none matches, or for all of
// them when the text would run off the picture.
inline std::string read_text(const Picture& picture, int x, int y, int n, bool (*lit)(const uint8_t*)) {
    if (x < 0 || y < 0 || x + FONT_WIDTH * n > picture.width || y + FONT_HEIGHT > picture.height)
        return std::string(size_t(n), '?');
    std::string text;
    for (int i = 0; i < n; ++i) {
        char found = '?';
        for (int c = ' '; c <= '~' && found == '?'; ++c) {
            const uint8_t* glyph = &FONT_6X10[c * FONT_HEIGHT];
            bool match = true;
            for (int r = 0; r < FONT_HEIGHT && match; ++r)
                for (int b = 0; b < FONT_WIDTH && match; ++b)
                    match = ((glyph[r] >> (5 - b)) & 1) == lit(picture.at(x + FONT_WIDTH * i + b, y + r));
            if (match) found = char(c);
        }
        text += found;
    }
    return text;
}

// What a used slot's line says: the local date and time of its state file.
inline std::string slot_date(const std::string& state) {
    struct stat status;
    if (::stat(state.c_str(), &status) != 0) return "(no state file)";
    const time_t written = status.st_mtime;
    struct tm local;
    localtime_r(&written, &local);
    char text[32];
    std::strftime(text, sizeof text, "- %Y-%m-%d %H:%M", &local);
    return text;
}

inline std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// ---------------------------------------------------------------- the game

// Mean x of the smiley's pixels in the sky, or -1 when none are seen.
inline double smiley_x(const Picture& picture) {
    long sum = 0, n = 0;
    for (int y = 40; y < 160 && y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (smiley(picture.at(x, y))) {
                sum += x;
                ++n;
            }
    return n > 20 ? double(sum) / double(n) : -1.0;
}

// ---------------------------------------------------------------- menus

constexpr int MAIN_ROW_Y[15] = {5, 15, 35, 45, 55, 75, 95, 115, 125, 135, 145, 155, 175, 185, 205};
constexpr int ROW_SCREENSHOT = 0, ROW_LOAD_SLOT = 2, ROW_SAVE_SLOT = 3, ROW_DELETE_SLOT = 4, ROW_HELP = 5, ROW_LOAD_ROM = 6,
              ROW_COMMENT = 7, ROW_CHEATS = 8, ROW_KEYBOARD = 9, ROW_JOYSTICK = 10, ROW_SETTINGS = 11,
              ROW_BACK = 13, ROW_EXIT = 14;

// The main menu's row under the cursor, or -1 while none shows it.
inline int main_menu_row(const Picture& p) {
    for (int row = 0; row < 15; ++row)
        if (count_in(p, 10, MAIN_ROW_Y[row], 99, MAIN_ROW_Y[row] + 9, cyan) > 12) return row;
    return -1;
}

// The file browser's row under the cursor, or -1 while none shows it; ".."
// alone lights only ten pixels, and its ">" seven more.
inline int browser_row(const Picture& p) {
    for (int row = 0; row < 20; ++row)
        if (count_in(p, 0, 15 + 10 * row, 167, 24 + 10 * row, cyan) > 8) return row;
    return -1;
}

// A browser row's name as far as it shows beside the preview.
inline std::string browser_name(const Picture& p, int row, bool (*lit)(const uint8_t*)) {
    return read_text(p, BROWSER_NAME_X, 15 + 10 * row, BROWSER_NAME_WIDTH, lit);
}

constexpr int THUMB_X = 170, THUMB_Y = 125, THUMB_WIDTH = 128, THUMB_HEIGHT = 89;

// Pixels of the main menu's thumbnail area that differ from a picture by more
// than the 16-bit screen's rounding; all of them when the picture is not a
// thumbnail.
inline int thumbnail_mismatches(const Picture& screen, const Picture& thumb) {
    if (thumb.width != THUMB_WIDTH || thumb.height != THUMB_HEIGHT || screen.width < THUMB_X + THUMB_WIDTH ||
        screen.height < THUMB_Y + THUMB_HEIGHT)
        return THUMB_WIDTH * THUMB_HEIGHT;
    int n = 0;
    for (int y = 0; y < THUMB_HEIGHT; ++y)
        for (int x = 0; x < THUMB_WIDTH; ++x) {
            const uint8_t* b = thumb.at(x, y);
            n += !near(screen.at(THUMB_X + x, THUMB_Y + y), {b[0], b[1], b[2]});
        }
    return n;
}

// Share of the thumbnail area that shows the picture.
inline double thumbnail_match(const Picture& screen, const Picture& thumb) {
    return 1.0 - thumbnail_mismatches(screen, thumb) / double(THUMB_WIDTH * THUMB_HEIGHT);
}

// ---------------------------------------------------------------- waiting and keys

// Grabs the window until it shows what the test waits for, the time is up or
// the program has ended; leaves the last grab in picture.
inline bool wait_for(Session& s, Picture& picture, const std::function<bool(const Picture&)>& shown,
                     int timeout_ms = 5000) {
    for (int waited = 0;; waited += 100) {
        if (s.grab(picture) && picture.width == 320 && shown(picture)) return true;
        if (waited >= timeout_ms || s.finished()) return false;
        pause_ms(100);
    }
}

// Starts the program and waits for its main menu, which opens on "Load Rom".
// The window is looked up again on every try, so one left over from an
// earlier run on the same display is never the one kept.
inline bool start_to_menu(Session& s, int timeout_ms = 20000) {
    if (!s.start()) return false;
    Picture p;
    for (int waited = 0; waited <= timeout_ms; waited += 200) {
        if (s.focus() && s.grab(p) && p.width == 320 && main_menu_row(p) == ROW_LOAD_ROM &&
            read_text(p, 10, MAIN_ROW_Y[ROW_LOAD_ROM], 8, cyan) == "Load Rom")
            return true;
        if (s.finished()) return false;
        pause_ms(200);
    }
    return false;
}

// A press and release in one go: the program sees a press made and let go between
// two of its readings, however short it was, and a held key never repeats.
inline void tap(Session& s, const std::string& key, int after_ms = 350) {
    s.xdotool("key " + key);
    pause_ms(after_ms);
}

// Moves the main-menu cursor to a row, checking the screen after every step.
inline bool goto_main_row(Session& s, int row) {
    Picture p;
    for (int step = 0; step < 30; ++step) {
        if (!wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; })) return false;
        const int at = main_menu_row(p);
        if (at == row) return true;
        tap(s, at < row ? "Down" : "Up");
    }
    return false;
}

// From anywhere in the main menu: "Exit", confirmed with B; true when the program ended well.
inline bool exit_program(Session& s) {
    if (!goto_main_row(s, ROW_EXIT)) return false;
    tap(s, "Control_L");
    tap(s, "Alt_L");
    return s.wait_exit(10000) == 0;
}

// One character of the on-screen keyboard: holds the d-pad keys (names apart
// by spaces, none for the middle group), presses a face button, lets go.
inline void type_on_keyboard(Session& s, const std::string& dpad, const std::string& face) {
    std::istringstream keys(dpad);
    std::string k;
    while (keys >> k) s.xdotool("keydown " + k);
    pause_ms(150);
    s.key(face, 80, 100);
    keys.clear();
    keys.str(dpad);
    while (keys >> k) s.xdotool("keyup " + k);
    pause_ms(300);
}

}  // namespace e2e
