#include <gtest/gtest.h>

#include <cstdlib>

#include "screen.h"

using namespace e2e;

TEST(Program, EndsWithStatusOneWithoutTheDefaultCartridge) {
    Session s;
    e2e::run("rm -f '" + s.path("default.a78") + "'");
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.wait_exit(15000), 1);
}

TEST(Program, EndsWithStatusOneWithoutAKeyboardSkin) {
    Session s;
    e2e::run("rm -rf '" + s.path("graphics") + "' && mkdir '" + s.path("graphics") + "'");
    ASSERT_TRUE(s.start());
    EXPECT_EQ(s.wait_exit(15000), 1);
    EXPECT_EQ(s.output(), "no keyboard skin in ./graphics/ directory !");
}

TEST(Program, MenuVolumeAndExit) {
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.focus());
    e2e::pause_ms(2500);  // splash, the audio start-up wait, the default cartridge
    Picture menu;
    ASSERT_TRUE(s.grab(menu));
    ASSERT_EQ(menu.width, 320);
    // The main menu opens with the cursor on "Load Rom" (y = 95, x = 10).
    EXPECT_GT(count_in(menu, 10, 95, 60, 104, cyan), 20);

    // Up five rows to "Volume"; RIGHT raises the shown value, LEFT brings it back.
    s.keys("Up", 5);
    Picture before, after, back;
    ASSERT_TRUE(s.grab(before));
    EXPECT_GT(count_in(before, 10, 15, 100, 24, cyan), 20);
    EXPECT_EQ(read_text(before, 120, 15, 4, cyan), "50  ");
    s.key("Right", 40);
    ASSERT_TRUE(s.grab(after));
    std::string raised = read_text(after, 120, 15, 4, cyan);
    int volume = std::atoi(raised.c_str());
    EXPECT_GT(volume, 50) << raised;  // a held RIGHT steps on every pass
    EXPECT_LE(volume, 100) << raised;
    s.key("Left", 40);
    ASSERT_TRUE(s.grab(back));
    EXPECT_LT(std::atoi(read_text(back, 120, 15, 4, cyan).c_str()), volume);

    // "Exit" is one row up from row 0; B confirms.
    s.keys("Up", 2);
    s.key("Alt_L");
    s.key("Alt_L");
    EXPECT_EQ(s.wait_exit(10000), 0);
}

TEST(Program, EndsOnItsOwnWhenToldTo) {
    // SIGTERM comes through as the window's close request.
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.focus());
    e2e::pause_ms(2500);
    s.send_signal(SIGTERM);
    EXPECT_EQ(s.wait_exit(10000), 0);
}

TEST(Program, PlaysTheDefaultCartridgeAndTakesAScreenshotOfTheGame) {
    Session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.focus());
    e2e::pause_ms(2500);
    s.keys("Down", 7);  // "Load Rom" to "Back to Atari"
    s.key("Alt_L");
    e2e::pause_ms(500);
    Picture before, after;
    ASSERT_TRUE(s.grab(before));
    double x0 = smiley_x(before);
    ASSERT_GE(x0, 0) << "no smiley on screen";
    s.key("Left", 1000, 300);  // held: the smiley runs left
    ASSERT_TRUE(s.grab(after));
    double x1 = smiley_x(after);
    EXPECT_LT(x1, x0 - 20) << x0 << " -> " << x1;
    s.key("Right", 500, 300);
    ASSERT_TRUE(s.grab(after));
    EXPECT_GT(smiley_x(after), x1 + 10);

    // SELECT opens the menu on the row left last; up to "Save Screenshot :".
    s.key("Escape", 80, 500);
    s.keys("Up", 13);
    s.key("Alt_L", 80, 1500);
    Picture shot;
    ASSERT_TRUE(e2e::read_png(s.path("scr/screenshot_0.png"), shot));
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 240);
    EXPECT_GE(smiley_x(shot), 0) << "the screenshot shows no game";
    EXPECT_EQ(count_in(shot, 10, 95, 60, 104, cyan), 0) << "the screenshot shows the menu";

    s.key("Escape", 80, 500);
    s.key("Up");  // row 0 to "Exit"
    s.key("Alt_L");
    s.key("Alt_L");
    EXPECT_EQ(s.wait_exit(10000), 0);
}
