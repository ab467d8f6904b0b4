// A game's life in the real program: picked from a zip by its first letter,
// played, saved to a slot and back, and its own settings and key map kept in
// files that come back with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "screen.h"

using namespace e2e;

namespace {

// The built-in key maps, in the order the key-map file lists them.
const char* const HOST_KEYS[17] = {"UP",     "RIGHT", "DOWN",     "LEFT",     "X",        "A",
                                   "B",      "Y",     "SELECT",   "START",    "LTRIGGER", "RTRIGGER",
                                   "JOY_FIRE", "JOY_UP", "JOY_RIGHT", "JOY_DOWN", "JOY_LEFT"};
const int DEFAULT_MAPS[3][17] = {
    {3, 0, 2, 1, 15, 5, 4, 16, -1, -1, -2, -3, 4, 3, 0, 2, 1},
    {3, 0, 2, 1, 20, 18, 21, 17, -1, -1, -2, -3, 4, 3, 0, 2, 1},
    {3, 24, 2, 25, 12, 27, 23, 14, -1, -1, -2, -3, 4, 3, 0, 2, 1},
};

class Games : public ::testing::Test {
protected:
    // The cartridge browser's folder: a zipped copy of the default cartridge
    // among other entries, so that only the letter jump reaches it.
    void SetUp() override {
        const std::string cart = file_bytes(s.path("default.a78"));
        ASSERT_GT(cart.size(), 128u);
        ASSERT_TRUE(write_zip(s.path("roms/Racer.zip"), {{"Racer.a78", cart}}));
        e2e::run("cp '" + s.path("default.a78") + "' '" + s.path("roms/Alpha.a78") + "' && cp '" +
                 s.path("default.a78") + "' '" + s.path("roms/Tanks.a78") + "' && mkdir '" +
                 s.path("roms/games") + "'");
    }

    // Grabs the window into `screen` until `ok` holds for it.
    bool wait_for(const std::function<bool(const Picture&)>& ok, int timeout_ms = 8000) {
        return e2e::wait_for(s, screen, ok, timeout_ms);
    }

    bool label_at(const Picture& p, int x, int y, const std::string& label, bool (*lit)(const uint8_t*)) {
        return read_text(p, x, y, int(label.size()), lit) == label;
    }

    bool menu_on(int row, const char* label) {
        return wait_for([&](const Picture& p) { return label_at(p, 10, MAIN_ROW_Y[row], label, cyan); });
    }

    // The browser entry under the cursor, or "" when no row is cyan.
    static std::string cursor_entry(const Picture& p) {
        const int row = browser_row(p);
        return row < 0 ? "" : trimmed(browser_name(p, row, cyan));
    }

    // A short press: the keyboard's START and triggers act on a new press, and a
    // START held past the menus' repeat time would close the keyboard again.
    void tap(const std::string& key) { s.key(key, 20, 400); }

    // From the main menu on "Load Rom": the browser opens in roms/, "r" on the
    // on-screen keyboard jumps to Racer.zip, B loads it; waits for the game.
    // The first opening starts on the first entry after "..", with its ">"; later ones
    // where the cursor was.
    void load_racer(bool first_opening) {
        s.key("Alt_L");
        ASSERT_TRUE(wait_for([&](const Picture& p) {
            return read_text(p, BROWSER_NAME_X, 15, 2, ordinary) == ".." || (!first_opening && cursor_entry(p) == "..");
        })) << "the browser did not open in roms/";
        if (first_opening) {
            EXPECT_EQ(cursor_entry(screen), "games/") << "folders come first, the cursor after \"..\"";
            EXPECT_EQ(read_text(screen, 2, 25, 1, cyan), ">");
        }
        tap("Return");
        type_on_keyboard(s, "Left Down", "Shift_L");  // bottom-left group, Y: "r"
        ASSERT_TRUE(wait_for([](const Picture& p) { return cursor_entry(p) == "Racer.zip"; }))
            << "cursor on \"" << cursor_entry(screen) << "\"";
        tap("Return");  // closes the keyboard
        s.key("Alt_L");
        ASSERT_TRUE(wait_for([](const Picture& p) { return smiley_x(p) >= 0; }, 10000)) << "no game on screen";
    }

    void open_menu(int row, const char* label) {
        s.key("Escape");
        ASSERT_TRUE(menu_on(row, label)) << "the main menu did not open on " << label;
    }

    Session s;
    Picture screen;
};

TEST_F(Games, ZippedCartridgeIsPlayedSavedToASlotReloadedAndDeleted) {
    ASSERT_TRUE(start_to_menu(s));
    ASSERT_NO_FATAL_FAILURE(load_racer(true));
    const double centre = smiley_x(screen);
    s.key("Left", 700, 300);
    ASSERT_TRUE(s.grab(screen));
    const double saved_x = smiley_x(screen);
    ASSERT_LT(saved_x, centre - 20) << "the smiley did not move";

    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));
    EXPECT_EQ(read_text(screen, 234, 5, 11, white), "Game: Racer");
    Picture thumb;
    ASSERT_TRUE(e2e::read_png(s.path("thumb.png"), thumb));
    EXPECT_GT(thumbnail_match(screen, thumb), 0.9) << "an empty slot shows the default picture";

    s.keys("Up", ROW_LOAD_ROM - ROW_SAVE_SLOT);
    ASSERT_TRUE(menu_on(ROW_SAVE_SLOT, "Save Slot"));
    s.key("Alt_L");
    const std::string state = s.path("save/sav_Racer_0.sta"), picture = s.path("save/sav_Racer_0.png");
    // The slot line shows when it was saved, and the status message goes after a second.
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return e2e::exists(state) && read_text(p, 100, 35, 18, pink) == slot_date(state) &&
               count_in(p, 90, 110, 250, 119, yellow) == 0;
    })) << "slot 0 shows \"" << read_text(screen, 100, 35, 18, pink) << "\"";
    Picture saved;
    ASSERT_TRUE(e2e::read_png(picture, saved));
    EXPECT_EQ(saved.width, 128);
    EXPECT_EQ(saved.height, 89);
    EXPECT_GT(thumbnail_match(screen, saved), 0.9) << "the menu should show the slot's picture";
    EXPECT_LT(thumbnail_match(screen, thumb), 0.5) << "the menu still shows the default picture";

    // RTRIGGER resets the console once B confirms it: the game starts over with the
    // smiley in the centre.
    s.key("BackSpace");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return read_text(p, 90, 110, 20, red) == "press B to confirm !"; }))
        << "the reset did not ask";
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        const double x = smiley_x(p);
        return x >= 0 && std::abs(x - centre) < 3;
    })) << "after the reset the smiley is at " << smiley_x(screen) << ", not " << centre;

    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_SAVE_SLOT, "Save Slot"));
    s.key("Up");
    ASSERT_TRUE(menu_on(ROW_LOAD_SLOT, "Load Slot"));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([](const Picture& p) { return smiley_x(p) >= 0; })) << "no game after loading the slot";
    EXPECT_NEAR(smiley_x(screen), saved_x, 2) << "the loaded state should put the smiley back";

    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_SLOT, "Load Slot"));
    s.keys("Down", ROW_DELETE_SLOT - ROW_LOAD_SLOT);
    ASSERT_TRUE(menu_on(ROW_DELETE_SLOT, "Delete Slot"));
    // Deleting asks first; A cancels, B deletes.
    for (const char* answer : {"Control_L", "Alt_L"}) {
        s.key("Alt_L");
        ASSERT_TRUE(wait_for([&](const Picture& p) { return read_text(p, 90, 110, 20, red) == "press B to confirm !"; }))
            << "the deletion did not ask";
        s.key(answer);
        ASSERT_TRUE(wait_for([&](const Picture& p) { return read_text(p, 90, 110, 20, red) != "press B to confirm !"; }));
        if (std::string(answer) == "Control_L") {
            EXPECT_TRUE(e2e::exists(state)) << "cancelled, yet deleted";
        }
    }
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return !e2e::exists(state) && read_text(p, 100, 35, 7, pink) == "- empty" &&
               count_in(p, 90, 110, 250, 119, yellow) == 0;
    })) << "slot 0 shows \"" << read_text(screen, 100, 35, 7, pink) << "\"";
    EXPECT_FALSE(e2e::exists(picture));
    EXPECT_GT(thumbnail_match(screen, thumb), 0.9) << "a deleted slot shows the default picture again";
}

TEST_F(Games, SettingsAreSavedForTheGameAndComeBackWithIt) {
    ASSERT_TRUE(start_to_menu(s));
    ASSERT_NO_FATAL_FAILURE(load_racer(true));
    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));

    // LTRIGGER opens the settings on "Load settings"; up nine rows to the speed limiter.
    s.key("Tab");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 125, "Load settings", cyan); }));
    s.keys("Up", 9);
    s.key("Left");
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return label_at(p, 10, 25, "Speed limiter", cyan) && label_at(p, 140, 25, "59 fps    ", cyan);
    })) << "speed limiter shows \"" << read_text(screen, 140, 25, 10, cyan) << "\"";

    s.keys("Down", 10);
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 135, "Save settings", cyan); }));
    s.key("Alt_L");
    const std::string file = s.path("set/Racer.set");
    const std::string expected =
        "hux_cpu_clock=200\nbixmor_trans=1\nhux_skip_max_frame=0\natari_view_fps=0\n"
        "atari_snd_enable=1\natari_render_mode=0\natari_vsync=0\natari_speed_limiter=59\n"
        "atari_tv_standard=0\natari_hsc=0\natari_savekey=0\n";
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return e2e::exists(file) && count_in(p, 170, 110, 260, 119, yellow) == 0;
    })) << "no settings file";
    EXPECT_EQ(file_bytes(file), expected);

    // Reset the settings in force, not the file, and leave with SELECT.
    s.key("Down");
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 140, 25, "60 fps    ", ordinary); }))
        << "speed limiter shows \"" << read_text(screen, 140, 25, 10, ordinary) << "\"";
    EXPECT_EQ(file_bytes(file), expected);
    s.key("Escape");
    ASSERT_TRUE(menu_on(ROW_LOAD_ROM, "Load Rom"));

    // Loading the game again reads its settings file.
    ASSERT_NO_FATAL_FAILURE(load_racer(false));
    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));
    s.key("Tab");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 145, "Reset settings", cyan); }));
    EXPECT_EQ(read_text(screen, 140, 25, 10, ordinary), "59 fps    ");
    EXPECT_EQ(read_text(screen, 234, 5, 11, white), "Game: Racer");
}

TEST_F(Games, KeyMapIsSavedForTheGameAndComesBackWithIt) {
    ASSERT_TRUE(start_to_menu(s));
    ASSERT_NO_FATAL_FAILURE(load_racer(true));
    const double centre = smiley_x(screen);
    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));

    s.keys("Down", ROW_KEYBOARD - ROW_LOAD_ROM);
    ASSERT_TRUE(menu_on(ROW_KEYBOARD, "Keyboard"));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 185, "Load Keyboard", cyan); }));

    // START opens the on-screen keyboard and moves to the first key row, "Up".
    // LTRIGGER turns to the numbers page, whose bottom-left X is the RESET switch.
    tap("Return");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 25, "Up       :", cyan); }));
    tap("Tab");
    type_on_keyboard(s, "Left Down", "space");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 80, 25, "RESET       ", cyan); }))
        << "Up shows \"" << read_text(screen, 80, 25, 12, cyan) << "\"";
    tap("Return");  // closes the keyboard, so UP moves the cursor again

    s.keys("Up", 6);  // row 2 up over the skin row to "Save Keyboard"
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 195, "Save Keyboard", cyan); }));
    s.key("Alt_L");
    const std::string file = s.path("kbd/Racer.kbd");
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return e2e::exists(file) && count_in(p, 180, 80, 260, 89, yellow) == 0;
    })) << "no key-map file";
    std::string expected;
    const char* const prefixes[3] = {"", "L_", "R_"};
    for (int map = 0; map < 3; ++map)
        for (int key = 0; key < 17; ++key)
            expected += std::string(prefixes[map]) + HOST_KEYS[key] + "=" +
                        std::to_string(map == 0 && key == 0 ? 12 : DEFAULT_MAPS[map][key]) + "\n";
    EXPECT_EQ(file_bytes(file), expected);

    // Reset the maps in force, not the file, and leave with SELECT.
    s.keys("Down", 2);
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 215, "Reset Keyboard", cyan); }));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 80, 25, "J1 UP       ", ordinary); }))
        << "Up shows \"" << read_text(screen, 80, 25, 12, ordinary) << "\"";
    EXPECT_EQ(file_bytes(file), expected);
    s.key("Escape");
    ASSERT_TRUE(menu_on(ROW_KEYBOARD, "Keyboard"));

    // Loading the game again reads its key map: UP now presses RESET, which
    // brings the smiley back to the centre.
    s.keys("Up", ROW_KEYBOARD - ROW_LOAD_ROM);
    ASSERT_TRUE(menu_on(ROW_LOAD_ROM, "Load Rom"));
    ASSERT_NO_FATAL_FAILURE(load_racer(false));
    s.key("Left", 700, 300);
    ASSERT_TRUE(s.grab(screen));
    ASSERT_LT(smiley_x(screen), centre - 20) << "the smiley did not move";
    s.key("Up", 80, 300);
    EXPECT_TRUE(wait_for([&](const Picture& p) { return std::abs(smiley_x(p) - centre) < 3; }))
        << "UP did not reset the game: the smiley is at " << smiley_x(screen);

    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));
    s.keys("Down", ROW_KEYBOARD - ROW_LOAD_ROM);
    ASSERT_TRUE(menu_on(ROW_KEYBOARD, "Keyboard"));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 215, "Reset Keyboard", cyan); }));
    EXPECT_EQ(read_text(screen, 80, 25, 12, ordinary), "RESET       ");
}

TEST_F(Games, HelpViewerPagesThroughTheTextAndLeavesWithSelect) {
    // 30 lines, line 26 empty: the second page shows lines 24 to 29 and is the last.
    {
        std::ofstream help(s.path("help.txt"));
        for (int line = 0; line < 30; ++line) {
            if (line != 26) help << "Help line " << line / 10 << line % 10;
            help << "\n";
        }
    }
    ASSERT_TRUE(start_to_menu(s));
    s.key("Up");
    ASSERT_TRUE(menu_on(ROW_HELP, "Help"));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 0, 0, "Help line 00", cyan); }));
    EXPECT_EQ(read_text(screen, 0, 230, 12, cyan), "Help line 23");

    s.key("Right");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 0, 0, "Help line 24", cyan); }))
        << "first row shows \"" << read_text(screen, 0, 0, 12, cyan) << "\"";
    EXPECT_EQ(read_text(screen, 0, 10, 12, cyan), "Help line 25");
    EXPECT_EQ(count_in(screen, 0, 20, 319, 29, cyan), 0) << "the empty line should be an empty row";
    EXPECT_EQ(read_text(screen, 0, 50, 12, cyan), "Help line 29");
    EXPECT_EQ(count_in(screen, 0, 60, 319, 239, cyan), 0) << "rows past the end should be blank";

    // On the last page RIGHT does nothing and B does not leave: LEFT then goes
    // straight back to the first page.
    s.key("Right");
    s.key("Alt_L");
    s.key("Left");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 0, 0, "Help line 00", cyan); }))
        << "first row shows \"" << read_text(screen, 0, 0, 12, cyan) << "\"";

    s.key("Escape");
    ASSERT_TRUE(menu_on(ROW_HELP, "Help")) << "SELECT should go back to the main menu";
}

}  // namespace
