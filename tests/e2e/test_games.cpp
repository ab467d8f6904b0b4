// A game's life in the real program: picked from a zip by its first letter,
// played, saved to a slot and back, and its own settings and key map kept in
// files that come back with it.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/graphics.h"
#include "harness.h"

using e2e::Picture;
using e2e::Session;

namespace {

constexpr int MENU_ROW_Y[15] = {5, 15, 35, 45, 55, 75, 95, 115, 125, 135, 145, 155, 175, 185, 205};
constexpr int ROW_HELP = 5, ROW_LOAD_ROM = 6, ROW_KEYBOARD = 9;
constexpr int ROW_SAVE_SLOT = 3, ROW_LOAD_SLOT = 2, ROW_DELETE_SLOT = 4;

// Menu colours as the 16-bit screen keeps them.
bool near(int value, int target, int tolerance) { return std::abs(value - target) <= tolerance; }
bool cyan(const uint8_t* p) { return p[0] < 40 && p[1] > 220 && p[2] > 220; }
bool ordinary(const uint8_t* p) { return near(p[0], 128, 16) && near(p[1], 128, 16) && p[2] > 230; }
bool pink(const uint8_t* p) { return p[0] > 230 && p[1] < 30 && near(p[2], 128, 16); }
bool white(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }
bool yellow(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] < 40; }
// The default cartridge's smiley: palette colour 0x9A (45CBFF).
bool smiley(const uint8_t* p) { return near(p[0], 0x45, 12) && near(p[1], 0xCB, 12) && p[2] > 240; }

int count_in(const Picture& picture, int x0, int y0, int x1, int y1, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = y0; y <= y1 && y < picture.height; ++y)
        for (int x = x0; x <= x1 && x < picture.width; ++x) n += test(picture.at(x, y));
    return n;
}

std::string printable() {
    std::string s;
    for (char c = ' '; c <= '~'; ++c) s += c;
    return s;
}

// Reads n characters of text at (x, y) by matching the font's glyphs against
// the pixels lit in the given colour; '?' where none matches.
std::string read_text(const Picture& picture, int x, int y, int n, bool (*lit)(const uint8_t*)) {
    static const std::string alphabet = printable();
    std::string text;
    for (int i = 0; i < n; ++i) {
        char found = '?';
        for (char c : alphabet) {
            const uint8_t* glyph = &FONT_6X10[uint8_t(c) * FONT_HEIGHT];
            bool match = true;
            for (int r = 0; r < FONT_HEIGHT && match; ++r)
                for (int b = 0; b < FONT_WIDTH && match; ++b)
                    match = ((glyph[r] >> (5 - b)) & 1) == lit(picture.at(x + 6 * i + b, y + r));
            if (match) {
                found = c;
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

// Mean x of the smiley's pixels in the sky, or -1 when none are seen.
double smiley_x(const Picture& picture) {
    long sum = 0, n = 0;
    for (int y = 40; y < 160 && y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (smiley(picture.at(x, y))) {
                sum += x;
                ++n;
            }
    return n > 20 ? double(sum) / double(n) : -1.0;
}

// Share of the main menu's 128x89 thumbnail area at (170, 125) that shows `thumb`.
double thumbnail_match(const Picture& screen, const Picture& thumb) {
    if (thumb.width != 128 || thumb.height != 89) return 0.0;
    int same = 0;
    for (int y = 0; y < 89; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint8_t* a = screen.at(170 + x, 125 + y);
            const uint8_t* b = thumb.at(x, y);
            same += near(a[0], b[0], 12) && near(a[1], b[1], 12) && near(a[2], b[2], 12);
        }
    return same / double(128 * 89);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool write_zip(const std::string& path, const char* entry, const std::string& bytes) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    bool ok = zipOpenNewFileInZip(zip, entry, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION) == ZIP_OK &&
              zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK &&
              zipCloseFileInZip(zip) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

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
        const std::string cart = file_text(s.path("default.a78"));
        ASSERT_GT(cart.size(), 128u);
        ASSERT_TRUE(write_zip(s.path("roms/Racer.zip"), "Racer.a78", cart));
        e2e::run("cp '" + s.path("default.a78") + "' '" + s.path("roms/Alpha.a78") + "' && cp '" +
                 s.path("default.a78") + "' '" + s.path("roms/Tanks.a78") + "' && mkdir '" +
                 s.path("roms/games") + "'");
    }

    // Grabs the window until `ok` holds for it, for up to timeout_ms.
    template <class Check>
    bool wait_for(Check ok, int timeout_ms = 8000) {
        for (int waited = 0; waited <= timeout_ms; waited += 100) {
            if (s.grab(screen) && screen.width == 320 && ok(screen)) return true;
            e2e::pause_ms(100);
        }
        return false;
    }

    bool label_at(const Picture& p, int x, int y, const std::string& label, bool (*lit)(const uint8_t*)) {
        return read_text(p, x, y, int(label.size()), lit) == label;
    }

    bool menu_on(int row, const char* label) {
        return wait_for([&](const Picture& p) { return label_at(p, 10, MENU_ROW_Y[row], label, cyan); });
    }

    bool start() {
        // The virtual display resets whenever its last client leaves, and a program
        // that connects just then cannot open it and ends at once: start it again.
        for (int attempt = 1;; ++attempt) {
            if (!s.start()) return false;
            if (s.focus()) break;
            if (!s.finished() || attempt == 3) return false;
        }
        // Splash, the audio start-up wait, then the main menu on "Load Rom".
        return wait_for([&](const Picture& p) { return label_at(p, 10, MENU_ROW_Y[ROW_LOAD_ROM], "Load Rom", cyan); },
                        20000);
    }

    // The browser entry under the cursor, or "" when no row is cyan.
    static std::string cursor_entry(const Picture& p) {
        for (int row = 0; row < 20; ++row) {
            const int y = 15 + 10 * row;
            if (count_in(p, 0, y, 167, y + 9, cyan) > 10) return trimmed(read_text(p, 0, y, 28, cyan));
        }
        return "";
    }

    // A short press: the keyboard's START and triggers act on a new press, and a
    // START held past the menus' repeat time would close the keyboard again.
    void tap(const std::string& key) { s.key(key, 20, 400); }

    // Holds the d-pad towards one group of the on-screen keyboard and presses a face button.
    void type(const std::string& dpad, const std::string& face) {
        s.xdotool(dpad);
        e2e::pause_ms(150);
        s.key(face, 80, 100);
        std::string release = dpad;
        for (size_t at; (at = release.find("keydown")) != std::string::npos;) release.replace(at, 7, "keyup");
        s.xdotool(release);
        e2e::pause_ms(300);
    }

    // From the main menu on "Load Rom": the browser opens in roms/, "r" on the
    // on-screen keyboard jumps to Racer.zip, B loads it; waits for the game.
    // The first opening starts on the parent entry; later ones where the cursor was.
    void load_racer(bool first_opening) {
        s.key("Alt_L");
        ASSERT_TRUE(wait_for([&](const Picture& p) {
            return read_text(p, 0, 15, 2, cyan) == ".." ||
                   (!first_opening && read_text(p, 0, 15, 2, ordinary) == "..");
        })) << "the browser did not open in roms/ on \"..\"";
        if (first_opening) {
            EXPECT_EQ(read_text(screen, 0, 25, 6, ordinary), "games/") << "folders come first";
        }
        tap("Return");
        type("keydown Left keydown Down", "Shift_L");  // bottom-left group, Y: "r"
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
    ASSERT_TRUE(start());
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
    // The slot line turns "- used" once saved, and the status message goes after a second.
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return e2e::exists(state) && read_text(p, 100, 35, 7, pink) == "- used " &&
               count_in(p, 90, 110, 250, 119, yellow) == 0;
    })) << "slot 0 shows \"" << read_text(screen, 100, 35, 7, pink) << "\"";
    Picture saved;
    ASSERT_TRUE(e2e::read_png(picture, saved));
    EXPECT_EQ(saved.width, 128);
    EXPECT_EQ(saved.height, 89);
    EXPECT_GT(thumbnail_match(screen, saved), 0.9) << "the menu should show the slot's picture";
    EXPECT_LT(thumbnail_match(screen, thumb), 0.5) << "the menu still shows the default picture";

    // RTRIGGER resets the console: the game starts over with the smiley in the centre.
    s.key("BackSpace");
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
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return !e2e::exists(state) && read_text(p, 100, 35, 7, pink) == "- empty" &&
               count_in(p, 90, 110, 250, 119, yellow) == 0;
    })) << "slot 0 shows \"" << read_text(screen, 100, 35, 7, pink) << "\"";
    EXPECT_FALSE(e2e::exists(picture));
    EXPECT_GT(thumbnail_match(screen, thumb), 0.9) << "a deleted slot shows the default picture again";
}

TEST_F(Games, SettingsAreSavedForTheGameAndComeBackWithIt) {
    ASSERT_TRUE(start());
    ASSERT_NO_FATAL_FAILURE(load_racer(true));
    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));

    // LTRIGGER opens the settings on "Load settings"; up six rows to the speed limiter.
    s.key("Tab");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 95, "Load settings", cyan); }));
    s.keys("Up", 6);
    s.key("Left");
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return label_at(p, 10, 25, "Speed limiter", cyan) && label_at(p, 140, 25, "59 fps    ", cyan);
    })) << "speed limiter shows \"" << read_text(screen, 140, 25, 10, cyan) << "\"";

    s.keys("Down", 7);
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 105, "Save settings", cyan); }));
    s.key("Alt_L");
    const std::string file = s.path("set/Racer.set");
    const std::string expected =
        "hux_cpu_clock=200\nbixmor_trans=1\nhux_skip_max_frame=0\natari_view_fps=0\n"
        "atari_snd_enable=1\natari_render_mode=0\natari_vsync=0\natari_speed_limiter=59\n";
    ASSERT_TRUE(wait_for([&](const Picture& p) {
        return e2e::exists(file) && count_in(p, 170, 110, 260, 119, yellow) == 0;
    })) << "no settings file";
    EXPECT_EQ(file_text(file), expected);

    // Reset the settings in force, not the file, and leave with SELECT.
    s.key("Down");
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 140, 25, "60 fps    ", ordinary); }))
        << "speed limiter shows \"" << read_text(screen, 140, 25, 10, ordinary) << "\"";
    EXPECT_EQ(file_text(file), expected);
    s.key("Escape");
    ASSERT_TRUE(menu_on(ROW_LOAD_ROM, "Load Rom"));

    // Loading the game again reads its settings file.
    ASSERT_NO_FATAL_FAILURE(load_racer(false));
    ASSERT_NO_FATAL_FAILURE(open_menu(ROW_LOAD_ROM, "Load Rom"));
    s.key("Tab");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 115, "Reset settings", cyan); }));
    EXPECT_EQ(read_text(screen, 140, 25, 10, ordinary), "59 fps    ");
    EXPECT_EQ(read_text(screen, 234, 5, 11, white), "Game: Racer");
}

TEST_F(Games, KeyMapIsSavedForTheGameAndComesBackWithIt) {
    ASSERT_TRUE(start());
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
    type("keydown Left keydown Down", "space");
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
    EXPECT_EQ(file_text(file), expected);

    // Reset the maps in force, not the file, and leave with SELECT.
    s.keys("Down", 2);
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 10, 215, "Reset Keyboard", cyan); }));
    s.key("Alt_L");
    ASSERT_TRUE(wait_for([&](const Picture& p) { return label_at(p, 80, 25, "J1 UP       ", ordinary); }))
        << "Up shows \"" << read_text(screen, 80, 25, 12, ordinary) << "\"";
    EXPECT_EQ(file_text(file), expected);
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
    ASSERT_TRUE(start());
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
