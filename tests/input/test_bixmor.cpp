/*
 * Drives the on-screen keyboard with button readings and checks the characters it returns, the
 * layout it ends on, its dirty flag and the pixels it draws. The keyboard keeps its state between
 * calls, so tests reset it before they rely on it. For drawing, a fixture writes a skin of flat,
 * known colours, loads it once for the whole suite and draws on one shared 320x240 surface. A skin
 * that cannot be loaded ends the program, so those cases run the loader in a child process.
 */
#include <gtest/gtest.h>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/bixmor.h"
#include "input/bixmor_skins.h"

namespace {

// ---- input step ------------------------------------------------------------

struct Step {
    // The whole mask held at this reading, not the change since the last one. A result of 0 means
    // that no character came out.
    uint32_t buttons;
    uint32_t result;
};
// The steps run in order from a fresh reset, each building on the state the one before it left.
struct InputCase {
    const char* name;
    std::vector<Step> steps;
    int layout;  // after the last step
};

// A {0, 0} step lets everything go, which is needed before a press counts again: with B still
// held, adding UP gives nothing. The left trigger toggles 2 in the layout and the right one
// toggles 1, so "pages and shifts" goes 0, 2, 3 and ends on 1.
const InputCase INPUT_CASES[] = {
    {"comma top left", {{BUTTON_UP | BUTTON_LEFT | BUTTON_X, ','}}, 0},
    {"a top left", {{BUTTON_UP | BUTTON_LEFT | BUTTON_Y, 'a'}}, 0},
    {"X beats A", {{BUTTON_UP | BUTTON_LEFT | BUTTON_X | BUTTON_A, ','}}, 0},
    {"Y beats B and A", {{BUTTON_DOWN | BUTTON_RIGHT | BUTTON_Y | BUTTON_B | BUTTON_A, 'x'}}, 0},
    {"B beats A", {{BUTTON_DOWN | BUTTON_RIGHT | BUTTON_B | BUTTON_A, 'y'}}, 0},
    {"A alone", {{BUTTON_DOWN | BUTTON_RIGHT | BUTTON_A, 'z'}}, 0},
    {"centre without the d-pad", {{BUTTON_X, 9}}, 0},
    {"left and right give the centre", {{BUTTON_LEFT | BUTTON_RIGHT | BUTTON_Y, 'm'}}, 0},
    {"held B gives one character",
     {{BUTTON_B, ' '}, {BUTTON_B, 0}, {BUTTON_B | BUTTON_UP, 0}, {0, 0}, {BUTTON_B | BUTTON_UP, 'e'}},
     0},
    {"pages and shifts",
     {{BUTTON_LTRIGGER, 0}, {0, 0}, {BUTTON_RTRIGGER, 0}, {0, 0}, {BUTTON_UP | BUTTON_LEFT | BUTTON_Y, '('},
      {0, 0}, {BUTTON_LTRIGGER, 0}},
     1},
    {"face buttons before triggers", {{BUTTON_X | BUTTON_LTRIGGER, 9}}, 0},
    {"held trigger toggles once", {{BUTTON_LTRIGGER, 0}, {BUTTON_LTRIGGER, 0}, {BUTTON_LTRIGGER, 0}}, 2},
    {"console reset on the numbers",
     {{BUTTON_LTRIGGER, 0}, {0, 0}, {BUTTON_DOWN | BUTTON_LEFT | BUTTON_X, 27}}, 2},
    {"select and start", {{BUTTON_SELECT, 1}, {0, 0}, {BUTTON_START, 2}, {0, 0}, {BUTTON_SELECT | BUTTON_START, 1}}, 0},
    {"start held from before", {{BUTTON_START, 2}, {BUTTON_START, 0}}, 0},
};

TEST(BixmorInput, CharactersPagesAndShifts) {
    for (const InputCase& c : INPUT_CASES) {
        // Without this, a button held at the end of one case would swallow the first press of the
        // next.
        bixmor_reset_state();
        int i = 0;
        for (const Step& s : c.steps) {
            EXPECT_EQ(bixmor_input({s.buttons, 0}), s.result) << c.name << ", step " << i;
            ++i;
        }
        EXPECT_EQ(bixmor_layout(), c.layout) << c.name;
    }
}

TEST(BixmorInput, SelectionChangesMarkThePictureDirty) {
    bixmor_reset_state();
    bixmor_attach(nullptr);  // nothing to draw on: the flag still follows
    // Drawing clears the flag, even with no surface attached, so each check below sees only what
    // came after the last draw.
    bixmor_draw(false);
    EXPECT_FALSE(bixmor_is_dirty());
    bixmor_input({BUTTON_B, 0});
    EXPECT_FALSE(bixmor_is_dirty());  // a character changes nothing on the picture
    bixmor_input({BUTTON_LEFT, 0});
    EXPECT_TRUE(bixmor_is_dirty());
    bixmor_draw(false);
    // LEFT is still held from the reading before, so the selection does not move and the flag
    // stays clear.
    bixmor_input({BUTTON_LEFT, 0});
    EXPECT_FALSE(bixmor_is_dirty());
    // Letting go of the d-pad moves the selection back to the centre, which is a change as well.
    bixmor_input({0, 0});
    EXPECT_TRUE(bixmor_is_dirty());
    bixmor_draw(false);
    bixmor_input({BUTTON_RTRIGGER, 0});
    EXPECT_TRUE(bixmor_is_dirty());
}

// ---- skins -----------------------------------------------------------------

SDL_Surface* new_surface(int w, int h) {
    // 16 bits per pixel as 5-6-5 with no alpha, which is what lets pixel() read the surface as
    // uint16_t.
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

// Colours that tell the pictures apart: full and faded per layout, and one per highlight cell.
struct Rgb {
    uint8_t r, g, b;
};
Rgb full_colour(int layout) { return {255, uint8_t(40 * layout), 0}; }
Rgb faded_colour(int layout) { return {0, uint8_t(40 * layout), 255}; }
// Column, row and layout each steer one channel, in steps wide enough to survive rounding to
// 5-6-5. Column 2, row 0 of layout 3 gives 168, 248, 8.
Rgb cell_colour(int layout, int col, int row) {
    return {uint8_t(8 + 80 * col), uint8_t(200 + 16 * layout), uint8_t(8 + 80 * row)};
}

void fill(SDL_Surface* s, int x, int y, int w, int h, Rgb c) {
    SDL_Rect r = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b));
}

void make_dir(const std::string& path) { mkdir(path.c_str(), 0755); }

// The path goes into a shell command between single quotes, so it may hold spaces but no single
// quote. A failed ASSERT here leaves only this helper; the caller carries on.
void remove_tree(const std::string& path) {
    const std::string cmd = "rm -rf '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// A skin folder with its twelve pictures (IMG_Load knows them by content, so BMP will do);
// `skip` leaves one out, `garbage` makes one unreadable.
void write_skin(const std::string& folder, int skip = -1, int garbage = -1) {
    make_dir(folder);
    for (int l = 0; l < 4; ++l) {
        for (int p = 0; p < 3; ++p) {
            // Numbers the pictures 0 to 11, three to a layout: 4 is layout 1's faded picture and
            // 11 is layout 3's highlight sheet. The default of -1 matches none.
            const int n = l * 3 + p;
            const std::string path = folder + BIXMOR_SKIN_FILES[l][p];
            if (n == skip) continue;
            if (n == garbage) {
                FILE* f = std::fopen(path.c_str(), "wb");
                std::fputs("not a picture at all", f);
                std::fclose(f);
                continue;
            }
            // The third picture of a layout is a sheet of 3 by 3 highlight cells, 64 pixels each,
            // hence 192. The other two are full-size keyboards.
            SDL_Surface* s = p == 2 ? new_surface(192, 192) : new_surface(BIXMOR_SIZE, BIXMOR_SIZE);
            if (p == 0) fill(s, 0, 0, s->w, s->h, full_colour(l));
            if (p == 1) fill(s, 0, 0, s->w, s->h, faded_colour(l));
            if (p == 2)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) fill(s, 64 * c, 64 * r, 64, 64, cell_colour(l, c, r));
            ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
            SDL_FreeSurface(s);
        }
    }
}

class BixmorSkinTest : public testing::Test {
protected:
    // The process id keeps test runs that share the build folder out of each other's files.
    static std::string root() {
        return std::string(TEST_BINARY_DIR) + "/bixmor_skin_ok_" + std::to_string(getpid());
    }

    // Builds the folder the loader will scan. Only Default has pictures: zzz and aaa are there to
    // be listed, while .hidden and the plain file notadir must not be.
    static void SetUpTestSuite() {
        remove_tree(root());
        make_dir(root());
        make_dir(root() + "/graphics");
        make_dir(root() + "/graphics/zzz");
        make_dir(root() + "/graphics/aaa");
        make_dir(root() + "/graphics/.hidden");
        std::fclose(std::fopen((root() + "/graphics/notadir").c_str(), "w"));
        write_skin(root() + "/graphics/Default");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // The loader looks for graphics below the current folder, so the test steps into its own
        // root for the load and back out again.
        ASSERT_EQ(chdir(root().c_str()), 0);
        bixmor_load_skin();
        ASSERT_EQ(chdir(cwd), 0);
        target = new_surface(320, 240);
    }
    static void TearDownTestSuite() {
        // Detached before the surface is freed, so the keyboard is not left holding a pointer to
        // it.
        bixmor_attach(nullptr);
        SDL_FreeSurface(target);
        remove_tree(root());
    }

    void SetUp() override {
        ASSERT_TRUE(bixmor_is_loaded());
        bixmor_reset_state();
        bixmor_attach(target);
        // Clears the whole surface, so a pixel that still reads 0 was not drawn on.
        SDL_FillRect(target, nullptr, 0);
    }

    static uint16_t pixel(int x, int y) {
        // pitch is in bytes, and half of it is the row length in 16-bit pixels.
        return static_cast<uint16_t*>(target->pixels)[y * (target->pitch / 2) + x];
    }
    // Expected colours go through the surface's own format, so they are rounded just as the drawn
    // ones are.
    static uint16_t rgb(Rgb c) { return uint16_t(SDL_MapRGB(target->format, c.r, c.g, c.b)); }

    static SDL_Surface* target;
};
SDL_Surface* BixmorSkinTest::target = nullptr;

TEST_F(BixmorSkinTest, SkinFoldersSortedAndDefaultChosenWithoutCase) {
    // Plain byte order would put the capital D before aaa; the expected order shows that case is
    // ignored. Index 1 is Default.
    ASSERT_EQ(bixmor_skin_count, 3);
    EXPECT_STREQ(bixmor_skins[0], "aaa/");
    EXPECT_STREQ(bixmor_skins[1], "Default/");
    EXPECT_STREQ(bixmor_skins[2], "zzz/");
    EXPECT_EQ(bixmor_skin_index, 1);
    EXPECT_EQ(bixmor_load_skin(), 1);  // loaded already: nothing to do
}

TEST_F(BixmorSkinTest, CentreDrawsFullWithHighlightOrFadedAlone) {
    // Home position on a 320x240 surface: (170, 90), reaching the corner.
    bixmor_draw(false);
    EXPECT_EQ(pixel(170, 90), rgb(full_colour(0)));
    EXPECT_EQ(pixel(319, 239), rgb(full_colour(0)));
    // The centre cell starts 43 pixels in from the corner, at 170 + 43 and 90 + 43, and its 64
    // pixels end at 276, 196.
    EXPECT_EQ(pixel(213, 133), rgb(cell_colour(0, 1, 1)));
    EXPECT_EQ(pixel(276, 196), rgb(cell_colour(0, 1, 1)));
    EXPECT_EQ(pixel(169, 90), 0);
    EXPECT_EQ(pixel(170, 89), 0);
    bixmor_draw(true);
    EXPECT_EQ(pixel(170, 90), rgb(faded_colour(0)));
    EXPECT_EQ(pixel(213, 133), rgb(faded_colour(0)));  // see-through centre: no highlight
}

TEST_F(BixmorSkinTest, SelectedGroupHighlightsItsCell) {
    struct Case {
        uint32_t dpad;
        int col, row;
        bool transparent;
    };
    // The cases run without a reset between them; each reading replaces the selection, and an
    // empty d-pad brings back the centre.
    const Case cases[] = {
        {BUTTON_UP | BUTTON_RIGHT, 2, 0, true},
        {BUTTON_UP | BUTTON_RIGHT, 2, 0, false},  // off centre the base is faded either way
        {BUTTON_DOWN | BUTTON_LEFT, 0, 2, false},
        {BUTTON_LEFT, 0, 1, true},
        {0, 1, 1, false},  // the centre shows its highlight over the full picture
    };
    for (const Case& c : cases) {
        SDL_FillRect(target, nullptr, 0);
        bixmor_input({c.dpad, 0});
        bixmor_draw(c.transparent);
        const bool centre = c.col == 1 && c.row == 1;
        const Rgb base = centre ? full_colour(0) : faded_colour(0);
        // Cells are 64 pixels wide but only 43 apart, so neighbours would overlap; just the
        // selected one is drawn. Column 2 starts at 170 + 86 = 256 and ends at 319, the last pixel
        // of the surface.
        const int x = 170 + 43 * c.col, y = 90 + 43 * c.row;  // groups 43 pixels apart
        const uint16_t cell = rgb(cell_colour(0, c.col, c.row));
        EXPECT_EQ(pixel(x, y), cell) << c.col << "," << c.row;
        EXPECT_EQ(pixel(std::min(x + 63, 319), std::min(y + 63, 239)), cell) << c.col << "," << c.row;
        // The checks from here on look one pixel outside the cell for the base picture. A cell on
        // the keyboard's edge has none on that side, so the guard skips it.
        if (x > 170) {
            EXPECT_EQ(pixel(x - 1, y), rgb(base)) << c.col << "," << c.row;
        }
        if (y + 64 < 240) {
            EXPECT_EQ(pixel(x, y + 64), rgb(base)) << c.col << "," << c.row;
        }
        if (x + 64 < 320) {
            EXPECT_EQ(pixel(x + 64, y), rgb(base)) << c.col << "," << c.row;
        }
    }
}

TEST_F(BixmorSkinTest, LayoutPicksItsPictures) {
    // The left trigger selects layout 2, and the empty reading releases it so that the next
    // trigger press counts.
    bixmor_input({BUTTON_LTRIGGER, 0});
    bixmor_input({0, 0});
    bixmor_draw(false);
    // This point lies above and to the left of the centre highlight, which starts at 213, 133, so
    // it shows the base picture.
    EXPECT_EQ(pixel(200, 100), rgb(full_colour(2)));
    bixmor_input({BUTTON_RTRIGGER, 0});
    // The trigger is up in this reading but its toggle stays, so the layout is 3 while the
    // selection moves to the top middle.
    bixmor_input({BUTTON_UP, 0});
    bixmor_draw(false);
    EXPECT_EQ(pixel(170 + 43 + 5, 90 + 5), rgb(cell_colour(3, 1, 0)));
    EXPECT_EQ(pixel(175, 230), rgb(faded_colour(3)));
}

TEST_F(BixmorSkinTest, MoveIsRelativeToTheTargetCorner) {
    // Counted from the bottom right corner: 320 - 10 - 150 = 160 and 240 - 65 - 150 = 25, where
    // 150 is the keyboard's size. Its last pixel is then 309, 174.
    bixmor_move(-10, -65);  // (160, 25)
    bixmor_draw(false);
    EXPECT_EQ(pixel(160, 25), rgb(full_colour(0)));
    EXPECT_EQ(pixel(309, 174), rgb(full_colour(0)));
    EXPECT_EQ(pixel(159, 25), 0);
    EXPECT_EQ(pixel(160, 24), 0);
    EXPECT_EQ(pixel(310, 174), 0);
    EXPECT_EQ(pixel(309, 175), 0);
}

TEST_F(BixmorSkinTest, ReloadKeepsASkinLoaded) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Reloading reads the skin from disk again, so it needs the same working folder as the first
    // load.
    ASSERT_EQ(chdir(root().c_str()), 0);
    bixmor_reload_skin();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(bixmor_is_loaded());
    EXPECT_EQ(bixmor_skin_index, 1);
    bixmor_draw(false);
    EXPECT_EQ(pixel(170, 90), rgb(full_colour(0)));
}

// ---- skins that cannot be loaded end the program ---------------------------

// Fresh each time under a fixed name: the death test's child runs the test body again in
// a process of its own and dies before it could clean up after itself.
std::string death_root(const char* name) {
    const std::string root = std::string(TEST_BINARY_DIR) + "/bixmor_skin_death_" + name;
    remove_tree(root);
    return root;
}

// Runs the loader in `dir` with standard output sent where the death test reads it.
void load_in(const std::string& dir) {
    // The codes 3 and 0 both differ from the expected 1, so neither a failed chdir nor a loader
    // that returns can pass for the exit under test.
    if (chdir(dir.c_str()) != 0) std::_Exit(3);
    // Death tests match against standard error, so standard output is pointed there before the
    // loader prints.
    dup2(2, 1);
    bixmor_load_skin();
    std::_Exit(0);
}

TEST(BixmorSkinDeathTest, NoSkinFolderEndsWithTheMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string none = death_root("none");
    make_dir(none);
    // Here the graphics folder exists, but it holds only a hidden folder and a plain file, neither
    // of which counts as a skin.
    const std::string hidden_only = death_root("hidden");
    make_dir(hidden_only);
    make_dir(hidden_only + "/graphics");
    make_dir(hidden_only + "/graphics/.git");
    std::fclose(std::fopen((hidden_only + "/graphics/keys.png").c_str(), "w"));
    for (const std::string& dir : {none, hidden_only})
        EXPECT_EXIT(load_in(dir), testing::ExitedWithCode(1),
                    "no keyboard skin in \\./graphics/ directory !")
            << dir;
    remove_tree(none);
    remove_tree(hidden_only);
}

TEST(BixmorSkinDeathTest, BrokenSkinEndsWithoutAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string missing = death_root("missing");
    make_dir(missing);
    make_dir(missing + "/graphics");
    // Leaves out the last of the twelve pictures, so the eleven before it are good and a loader
    // that stopped checking early would be caught.
    write_skin(missing + "/graphics/default", 11);
    const std::string garbage = death_root("garbage");
    make_dir(garbage);
    make_dir(garbage + "/graphics");
    write_skin(garbage + "/graphics/default", -1, 4);
    // Both folders do hold a skin, so the exit code is the same 1 as above but the message about a
    // missing skin must not appear.
    for (const std::string& dir : {missing, garbage})
        EXPECT_EXIT(load_in(dir), testing::ExitedWithCode(1),
                    testing::Not(testing::HasSubstr("keyboard skin")))
            << dir;
    remove_tree(missing);
    remove_tree(garbage);
}

}  // namespace
