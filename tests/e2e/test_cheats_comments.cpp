// A RAM search that finds the default cartridge's press counter, and the cheat
// made from it, which freezes the counter on screen and comes back after a
// restart; a game comment typed on the on-screen keyboard and saved by the editor.
#include <gtest/gtest.h>

#include "screen.h"

using namespace e2e;

namespace {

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
    EXPECT_EQ(file_bytes(s.path("cht/default.cht")), "1,1800,7,Cheat 1800\n");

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
    EXPECT_EQ(file_bytes(s.path("txt/default.txt")), "Zen\r\nok!\r\n");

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
