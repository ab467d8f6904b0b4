// A RAM search that finds the default cartridge's press counter, and the cheat
// made from it, which freezes the counter on screen and comes back after a
// restart; a game comment typed on the on-screen keyboard and saved by the editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/graphics.h"
#include "harness.h"

using e2e::Picture;
using e2e::Session;

namespace {

// Menu colours as the 16-bit screen keeps them.
bool near(int value, int want) { return std::abs(value - want) < 14; }
bool cyan(const uint8_t* p) { return p[0] < 40 && p[1] > 220 && p[2] > 220; }
bool ordinary(const uint8_t* p) { return near(p[0], 128) && near(p[1], 128) && p[2] > 240; }
bool pink(const uint8_t* p) { return p[0] > 240 && p[1] < 40 && near(p[2], 128); }
bool yellow(const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] < 40; }

int count_in(const Picture& picture, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = y0; y <= y1 && y < picture.height; ++y)
        for (int x = x0; x <= x1 && x < picture.width; ++x) n += test(picture.at(x, y));
    return n;
}

// Reads n characters of menu text at (x, y) by matching the font's glyphs
// against the pixels lit in the given colour; '?' where none matches.
std::string read_text(const Picture& picture, int x, int y, int n, bool (*lit)(const uint8_t*)) {
    std::string text;
    if (x + 6 * n > picture.width || y + FONT_HEIGHT > picture.height) return std::string(size_t(n), '?');
    for (int i = 0; i < n; ++i) {
        char found = '?';
        for (int c = 32; c < 127; ++c) {
            const uint8_t* glyph = &FONT_6X10[c * FONT_HEIGHT];
            bool match = true;
            for (int r = 0; r < FONT_HEIGHT && match; ++r)
                for (int b = 0; b < FONT_WIDTH && match; ++b)
                    match = ((glyph[r] >> (5 - b)) & 1) == lit(picture.at(x + 6 * i + b, y + r));
            if (match) {
                found = char(c);
                break;
            }
        }
        text += found;
    }
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The cartridge's big digits (7 x 15 in an 8 x 16 cell), as its source draws them.
const char* const BIG_DIGITS[10][15] = {
    {".#####..", "#######.", "##...##.", "##...##.", "##...##.", "##...##.", "##.#.##.", "##.#.##.",
     "##.#.##.", "##...##.", "##...##.", "##...##.", "##...##.", "#######.", ".#####.."},
    {"...##...", "..###...", ".####...", "...##...", "...##...", "...##...", "...##...", "...##...",
     "...##...", "...##...", "...##...", "...##...", "...##...", ".######.", ".######."},
    {".#####..", "#######.", "##...##.", ".....##.", ".....##.", ".....##.", ".######.", "######..",
     "##......", "##......", "##......", "##......", "#######.", "#######.", "#######."},
    {"######..", "#######.", ".....##.", ".....##.", ".....##.", ".....##.", "..#####.", "..#####.",
     ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", "#######.", "######.."},
    {"##...##.", "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", "#######.", "#######.",
     ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", ".....##."},
    {"#######.", "#######.", "##......", "##......", "##......", "##......", "######..", "#######.",
     ".....##.", ".....##.", ".....##.", ".....##.", ".....##.", "#######.", "######.."},
    {".######.", "#######.", "##......", "##......", "##......", "##......", "######..", "#######.",
     "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", "#######.", ".#####.."},
    {"#######.", "#######.", ".....##.", ".....##.", "....###.", "....##..", "...###..", "...##...",
     "...##...", "..###...", "..##....", "..##....", "..##....", "..##....", "..##...."},
    {".#####..", "#######.", "##...##.", "##...##.", "##...##.", "##...##.", ".#####..", ".#####..",
     "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", "#######.", ".#####.."},
    {".#####..", "#######.", "##...##.", "##...##.", "##...##.", "##...##.", "##...##.", "#######.",
     ".######.", ".....##.", ".....##.", ".....##.", ".....##.", "#######.", "######.."},
};

// The counter's digits sit at 160-pixel column 96 (two screen pixels each), so
// x = 192; their zone starts 191 lines after line 16 and a line is shown one
// line after it is built, so line 208, which the screen puts at row
// 208 - 26 + 8 = 190. They are drawn in colour over a black ground, with a black
// shadow.
constexpr int COUNTER_X = 192, COUNTER_Y = 190;

bool lit_on_ground(const uint8_t* p) { return p[0] > 40 || p[1] > 40 || p[2] > 40; }

// "nn" as the game shows it, '?' for a digit that matches no glyph.
std::string read_counter(const Picture& picture) {
    std::string text;
    if (picture.width < 320 || picture.height < 240) return "??";
    for (int i = 0; i < 2; ++i) {
        char found = '?';
        for (int d = 0; d < 10 && found == '?'; ++d) {
            bool match = true;
            for (int r = 0; r < 15 && match; ++r)
                for (int c = 0; c < 8 && match; ++c) {
                    const bool want = BIG_DIGITS[d][r][c] == '#';
                    const int x = COUNTER_X + 16 * i + 2 * c;
                    match = lit_on_ground(picture.at(x, COUNTER_Y + r)) == want &&
                            lit_on_ground(picture.at(x + 1, COUNTER_Y + r)) == want;
                }
            if (match) found = char('0' + d);
        }
        text += found;
    }
    return text;
}

// Grabs the screen until it shows what the test waits for or the time is up;
// leaves the last grab in picture.
bool wait_for(Session& s, Picture& picture, const std::function<bool(const Picture&)>& shown,
              int timeout_ms = 4000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (s.grab(picture) && shown(picture)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        e2e::pause_ms(100);
    }
}

// The main menu is up once the cursor's cyan shows on its row (the first
// opening has it on "Load Rom", y = 95).
bool menu_with_cursor_at(const Picture& picture, int y) {
    return picture.width == 320 && count_in(picture, 10, y, 60, y + 9, cyan) > 20;
}

// Starts the program and waits for its main menu. The window is looked up
// again on every try, so one left over from an earlier run on the same
// display is never the one kept.
bool start_to_menu(Session& s) {
    if (!s.start()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        Picture menu;
        if (s.focus() && s.grab(menu) && menu_with_cursor_at(menu, 95)) return true;
        if (s.finished()) return false;
        e2e::pause_ms(200);
    }
    return false;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Holds the d-pad keys, presses one face button, then lets go: one character
// of the on-screen keyboard.
void type_on_keyboard(Session& s, const std::string& direction, const std::string& face) {
    std::istringstream keys(direction);
    std::string k;
    while (keys >> k) s.xdotool("keydown " + k);
    e2e::pause_ms(60);
    s.key(face, 80, 80);
    keys.clear();
    keys.str(direction);
    while (keys >> k) s.xdotool("keyup " + k);
    e2e::pause_ms(120);
}

constexpr int STATUS_MS = 1300;  // a status message holds the menu for one second

}  // namespace

TEST(CheatsAndComments, RamSearchFindsTheCounterAndItsCheatFreezesItAcrossARestart) {
    Session s;
    ASSERT_TRUE(start_to_menu(s));
    Picture p;

    // Let the game run first: the menu opens before the cartridge's first
    // frame, when the memory does not hold the game's values yet.
    s.key("Shift_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_counter(q) == "00"; })) << read_counter(p);

    // "Cheats" is two rows below "Load Rom"; the cheat menu opens on "Load
    // cheat" (y = 175), seven rows below "Save RAM".
    s.key("Escape", 80, 400);
    s.keys("Down", 2);
    s.key("Alt_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return count_in(q, 10, 175, 60, 184, cyan) > 20; }));
    s.keys("Up", 7);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 45, 8, cyan) == "Save RAM"; }));
    s.key("Alt_L", 80, 100);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 150, 180, 11, yellow) == "Ram saved !"; }));
    e2e::pause_ms(STATUS_MS);

    // Back to the game (SELECT leaves the cheat menu, Y the main menu), where
    // FIRE1 (B) adds one to the counter per press.
    s.key("Escape");
    s.key("Shift_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_counter(q) == "00"; })) << read_counter(p);
    s.keys("Alt_L", 3);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_counter(q) == "03"; })) << read_counter(p);

    // The main menu reopens on "Cheats", the cheat menu on "Save RAM". Scan Old
    // goes from its initial 03 down to 00; Scan New stays 03.
    s.key("Escape", 80, 400);
    s.key("Alt_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 45, 8, cyan) == "Save RAM"; }));
    s.keys("Up", 4);
    s.keys("Left", 3);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 90, 5, 2, cyan) == "00"; }))
        << read_text(p, 90, 5, 2, cyan);
    EXPECT_EQ(read_text(p, 90, 15, 2, ordinary), "03");
    // Only the counter went from 0 to 3 between the snapshot and now.
    EXPECT_EQ(trimmed(read_text(p, 90, 35, 38, ordinary)), "1800");

    // Poke Value 03 + 4 = 07, then Add Cheat fills the first (pink) entry.
    s.keys("Down", 2);
    s.keys("Right", 4);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 90, 25, 2, cyan) == "07"; }))
        << read_text(p, 90, 25, 2, cyan);
    s.key("Down");
    s.key("Alt_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) {
        return trimmed(read_text(q, 90, 65, 36, pink)) == "[X] 1800-07 Cheat 1800";
    })) << read_text(p, 90, 65, 36, pink);
    EXPECT_EQ(trimmed(read_text(p, 90, 75, 36, ordinary)), "[ ]     -   Empty");

    // "Save cheat" is nine rows below "Add Cheat".
    s.keys("Down", 9);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 185, 10, cyan) == "Save cheat"; }));
    s.key("Alt_L", 80, 100);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 150, 180, 12, yellow) == "File saved !"; }));
    e2e::pause_ms(STATUS_MS);
    // state, address and value in lower-case hex without leading zeros, name.
    EXPECT_EQ(file_text(s.path("cht/default.cht")), "1,1800,7,Cheat 1800\n");

    // In the game the counter shows the poked 07 and FIRE1 no longer moves it
    // (without the cheat three presses would make it 10).
    s.key("Escape");
    s.key("Shift_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_counter(q) == "07"; })) << read_counter(p);
    s.keys("Alt_L", 3);
    e2e::pause_ms(300);
    ASSERT_TRUE(s.grab(p));
    EXPECT_EQ(read_counter(p), "07");

    // Leave through "Exit" (six rows below "Cheats") and start again on the
    // same folder: the game's cheat file is read at start-up, so the counter,
    // which the cartridge clears at reset, shows 07 from the first frame on.
    s.key("Escape", 80, 400);
    s.keys("Down", 6);
    s.key("Alt_L");
    s.key("Alt_L");
    ASSERT_EQ(s.wait_exit(10000), 0);
    ASSERT_TRUE(start_to_menu(s));
    s.key("Shift_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_counter(q) == "07"; })) << read_counter(p);
    s.keys("Alt_L", 2);
    e2e::pause_ms(300);
    ASSERT_TRUE(s.grab(p));
    EXPECT_EQ(read_counter(p), "07");

    s.key("Escape", 80, 400);
    s.keys("Up", 7);  // "Load Rom" to "Exit"
    s.key("Alt_L");
    s.key("Alt_L");
    EXPECT_EQ(s.wait_exit(10000), 0);
}

TEST(CheatsAndComments, CommentTypedOnTheOnScreenKeyboardIsSavedWithCrLf) {
    Session s;
    ASSERT_TRUE(start_to_menu(s));
    Picture p;

    // Row 7 (y = 115) offers a new comment while the game has none.
    s.key("Down");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 115, 11, cyan) == "New comment"; }))
        << read_text(p, 10, 115, 11, cyan);
    s.key("Alt_L", 80, 400);

    // START opens the keyboard. The d-pad picks a group, the face buttons X, Y,
    // B, A its characters in that order: DOWN+RIGHT ") x y z" (with RTRIGGER's
    // capitals "/ X Y Z"), UP ". d e f", no direction "(9) m space n", RIGHT
    // "| o p q", LEFT "- j k l", UP+RIGHT "! g h i".
    s.key("Return", 80, 300);
    s.key("BackSpace", 80, 150);
    type_on_keyboard(s, "Down Right", "Control_L");  // Z
    s.key("BackSpace", 80, 150);
    type_on_keyboard(s, "Up", "Alt_L");              // e
    type_on_keyboard(s, "", "Control_L");            // n
    s.key("Return", 80, 300);                        // closed: B is a new line
    s.key("Alt_L", 80, 150);
    s.key("Return", 80, 300);
    type_on_keyboard(s, "Right", "Shift_L");         // o
    type_on_keyboard(s, "Left", "Alt_L");            // k
    type_on_keyboard(s, "Up Right", "space");        // !
    s.key("Return", 80, 300);

    // The editor shows the two lines in cyan from the top-left cell (1, 0).
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) {
        return read_text(q, 1, 0, 4, cyan) == "Zen " && read_text(q, 1, 10, 3, cyan) == "ok!";
    })) << read_text(p, 1, 0, 4, cyan) << "|" << read_text(p, 1, 10, 3, cyan);

    // SELECT leaves and writes the changed text with CR LF line ends.
    s.key("Escape", 80, 400);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 115, 12, cyan) == "View comment"; }))
        << read_text(p, 10, 115, 12, cyan);
    EXPECT_EQ(file_text(s.path("txt/default.txt")), "Zen\r\nok!\r\n");

    // A new run finds the comment of the game it starts on.
    s.keys("Up", 8);  // "New comment" row to "Exit"
    s.key("Alt_L");
    s.key("Alt_L");
    ASSERT_EQ(s.wait_exit(10000), 0);
    ASSERT_TRUE(start_to_menu(s));
    s.key("Down");
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 115, 12, cyan) == "View comment"; }))
        << read_text(p, 10, 115, 12, cyan);
    s.keys("Up", 8);
    s.key("Alt_L");
    s.key("Alt_L");
    EXPECT_EQ(s.wait_exit(10000), 0);
}
