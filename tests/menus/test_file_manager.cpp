/*
 * Drives the file browser and the game loader against real files in a temporary home folder made
 * for each test. Some tests call the listing, sorting, clamping and jump functions directly and
 * read the browser's globals (entry_count, browser_cursor, browser_first_visible, browser_type).
 * Others hand a script of button presses to play() and then run browse_directory or
 * run_file_manager, with callbacks in the script that look at those globals or at the screen's
 * pixels while the browser is open. The loader tests add a real cartridge and check which
 * settings, key maps and save slots belong to the game after a load that works or fails. Global
 * state outlives a test, so the fixtures reset it before each one.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "core/Cartridge.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"
#include "app/graphics.h"
#include "input/key_maps.h"
#include "menus/file_manager.h"
#include "menus/game_loader.h"
#include "menus/menu_kit.h"
#include "support/buttons.h"
#include "support/screen.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the bytes are flushed and the file is closed when the statement
// ends, before the code under test can look at it. An existing file is replaced. The folder has to
// exist already.
void touch(const fs::path& path, const std::string& bytes = "x") { std::ofstream(path, std::ios::binary) << bytes; }

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, which is
// why the first loader test asserts that the cartridge bytes are not empty.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using test_buttons::play;
using test_buttons::Step;

// Copies the names out of the browser's global list. Called from a button callback, it captures
// the list as it stands at that moment, before a later step or a later run replaces it.
std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (int i = 0; i < entry_count; ++i) names.push_back(listed_entry(i).name);
    return names;
}

// The "/" at the end of a folder's name is not added here: the caller writes it, as in
// entry("zz/", true), to match the names that a listing holds.
BrowserEntry entry(const char* name, bool is_dir = false) {
    BrowserEntry e{};
    e.is_dir = is_dir;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    return e;
}

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its sign and not on its size:
// 32 gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

class FileManagerTest : public ::testing::Test {
protected:
    // The screen is opened once and shared by the tests of a suite. The loader fixture inherits
    // this function, so its own suite opens and closes the screen again.
    static void SetUpTestSuite() {
        test_screen::open_with_preview();
    }
    static void TearDownTestSuite() { test_screen::close(); }

    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zen_fm_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Several tests change into home so that paths starting with "./" resolve there. The old
        // directory is kept to be restored afterwards.
        old_cwd = fs::current_path();
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        std::snprintf(app_state.game_name, sizeof app_state.game_name, "default");
        // The browser remembers directories from one run to the next, so without this a test could
        // open where an earlier one stopped.
        reset_file_manager();
        play({});
    }
    void TearDown() override {
        test_buttons::stop();
        // Leave home before it is deleted: otherwise the process would stand in a folder that no
        // longer exists, and fs::current_path() in the next SetUp would throw.
        fs::current_path(old_cwd);
        fs::remove_all(home);
    }

    // The browser's own directory text: ends in "/".
    std::string dir_text(const fs::path& dir) const { return dir.string() + "/"; }
    // The type has to be set before the call, because list_directory takes its file filter from
    // the global browser_type and not from an argument.
    void list(const fs::path& dir, FileType type) {
        browser_type = type;
        list_directory(dir_text(dir).c_str());
    }

    // Root of this test's own file tree, also copied to app_state.home_dir so that the program
    // looks for its folders here.
    fs::path home;
    fs::path old_cwd;
};

}  // namespace

// The text after the last dot decides: "pack.zip.a78" is a cartridge and "game.a78.zip" an
// archive. A name without a dot, an empty extension and a mere beginning of one ("a7") all count
// as FILE_OTHER.
TEST(FileType, ByExtensionWithoutCase) {
    const struct {
        const char* name;
        FileType type;
    } cases[] = {
        {"game.a78", FILE_CARTRIDGE}, {"GAME.ROM", FILE_CARTRIDGE}, {"x.Bin", FILE_CARTRIDGE},
        {"s.sav", FILE_STATE},        {"k.KBD", FILE_KEYMAP},       {"j.joy", FILE_JOYSTICK},
        {"c.cht", FILE_CHEAT},        {"z.ZIP", FILE_ZIP},          {"s.set", FILE_SETTINGS},
        {"a78", FILE_OTHER},          {"notes.txt", FILE_OTHER},    {"pack.zip.a78", FILE_CARTRIDGE},
        {"game.a78.zip", FILE_ZIP},   {"trailing.", FILE_OTHER},    {"game.a7", FILE_OTHER},
    };
    for (const auto& c : cases) EXPECT_EQ(file_type_of(c.name), c.type) << c.name;
}

// Folders come before files whatever their names, then the names decide. The cases with \x82 and
// \xE5 pin down that the byte after a lead byte is compared raw: "a" (0x61) stays above "B"
// (0x42), although folding would have made it "A" (0x41) and put it first.
TEST(CompareEntries, CaseFoldingDirectoriesAndHighBytes) {
    const struct {
        BrowserEntry a, b;
        int expected;  // sign
    } cases[] = {
        {entry("apple.a78"), entry("Apple.a78"), 0},
        {entry("apple.a78"), entry("b.a78"), -1},
        {entry("Apple.a78"), entry("b.a78"), -1},
        {entry("B.a78"), entry("apple.a78"), 1},
        {entry("zz/", true), entry("a.a78"), -1},  // directories first
        {entry("a.a78"), entry("zz/", true), 1},
        {entry("b/", true), entry("A/", true), 1},
        {entry("\xC9t.a78"), entry("apple.a78"), -1},  // bytes above 0x7F are negative
        {entry("apple"), entry("apple.a78"), -1},       // the shorter key ends first
        // A two-byte character keeps its second byte: "a" there is not folded to "A".
        {entry("\x82" "a.a78"), entry("\x82" "A.a78"), 1},
        {entry("\x82" "a.a78"), entry("\x82" "B.a78"), 1},
        {entry("\xE5" "z"), entry("\xE5" "Z"), 1},
        {entry("x\x82"), entry("X\x82"), 0},  // a lead byte at the very end
    };
    for (const auto& c : cases)
        EXPECT_EQ(sign(compare_entries(c.a, c.b)), c.expected) << c.a.name << " / " << c.b.name;
}

// Names that begin with a dot are left out, folders as well as files, and a folder is listed with
// "/" added. Folders appear for each file type, since they are the way to reach the files.
TEST_F(FileManagerTest, ListingShowsParentDirectoriesAndMatchingFilesOnly) {
    fs::create_directory(home / "sub");
    fs::create_directory(home / ".hidden_dir");
    for (const char* name : {"Game.a78", "other.kbd", "pack.zip", ".hidden.a78", "notes.txt", "old.BIN"})
        touch(home / name);

    list(home, FILE_CARTRIDGE);
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", "sub/", "Game.a78", "old.BIN", "pack.zip"}));
    EXPECT_TRUE(listed_entry(0).is_dir);
    EXPECT_TRUE(listed_entry(1).is_dir);
    EXPECT_FALSE(listed_entry(2).is_dir);

    list(home, FILE_KEYMAP);  // a .zip is a cartridge archive only
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", "sub/", "other.kbd"}));

    // "./" resolves against the working directory, so it means home from here on. It is the top
    // for the browser, hence no ".." in the list.
    fs::current_path(home);
    browser_type = FILE_CARTRIDGE;
    list_directory("./");
    EXPECT_EQ(listing(), (std::vector<std::string>{"sub/", "Game.a78", "old.BIN", "pack.zip"}));
}

// The ".." entry does not depend on the folder being readable, so a remembered directory that has
// since gone still offers a way out.
TEST_F(FileManagerTest, MissingDirectoryListsOnlyTheParent) {
    list(home / "nowhere", FILE_CARTRIDGE);
    EXPECT_EQ(listing(), std::vector<std::string>{".."});
}

TEST_F(FileManagerTest, ListingIsSortedWhateverTheDiskOrder) {
    const char* names[] = {"zeta.a78", "Alpha.a78", "alpha.bin", "mid.rom", "\xC9t\xE9.a78", "_x.a78",
                           "10.a78",   "9.a78",     "Beta.a78",  "beta2.a78", "\x82" "a.a78"};
    for (const char* n : names) touch(home / n);
    for (const char* d : {"zdir", "Adir", "mdir"}) fs::create_directory(home / d);
    list(home, FILE_CARTRIDGE);
    // One "..", eleven files and three folders.
    ASSERT_EQ(entry_count, 1 + 11 + 3);
    EXPECT_STREQ(listed_entry(0).name, "..");
    // Starts with the pair 1 and 2, because ".." is put first on its own account and checked
    // separately above.
    for (int i = 2; i < entry_count; ++i)
        EXPECT_LE(compare_entries(listed_entry(i - 1), listed_entry(i)), 0)
            << listed_entry(i - 1).name << " before " << listed_entry(i).name;
    EXPECT_STREQ(listed_entry(1).name, "Adir/");
    // Bytes above 0x7F compare as negative values, so they come before ASCII.
    EXPECT_STREQ(listed_entry(4).name, "\x82" "a.a78");
    // The three folders take places 1 to 3, so the files begin at 4. As signed bytes 0x82 is -126
    // and 0xC9 is -55, which gives the order of these two.
    EXPECT_STREQ(listed_entry(5).name, "\xC9t\xE9.a78");
    // "_" (0x5F) sorts after every letter only because "zeta" is compared as "ZETA".
    EXPECT_STREQ(listed_entry(entry_count - 1).name, "_x.a78");
}

// The ".." entry counts towards the limit, so one file fewer than MAX_BROWSER_ENTRIES fits. The
// zero-padded names are all different, so neighbours must compare strictly less: an equal pair
// would mean that an entry was listed twice. The loop asserts, so it stops at the first wrong
// pair.
TEST_F(FileManagerTest, AtMost2048EntriesAreListed) {
    for (int i = 0; i < 2100; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.a78", i);
        touch(home / name, "");
    }
    list(home, FILE_CARTRIDGE);
    EXPECT_EQ(entry_count, MAX_BROWSER_ENTRIES);
    EXPECT_STREQ(listed_entry(0).name, "..");
    for (int i = 2; i < entry_count; ++i) ASSERT_LT(compare_entries(listed_entry(i - 1), listed_entry(i)), 0);
}

TEST_F(FileManagerTest, NamesWhosePathWouldPassTheLimitAreLeftOut) {
    // A directory whose text, with its final "/", is 240 characters long.
    fs::path deep = home;
    std::string text = dir_text(deep);
    while (text.size() < 240) {
        // Builds the path from parts of at most 100 characters, as one file name may not be as
        // long as the whole path. With a home text of 19 characters the lengths go 19, 120, 221,
        // 240: two parts of 100 and a last one of 18, each followed by its "/".
        const size_t room = 240 - text.size() - 1;  // one for the "/"
        deep /= std::string(room > 100 ? 100 : room, 'd');
        text = dir_text(deep);
    }
    fs::create_directories(deep);
    ASSERT_EQ(text.size(), 240u);
    const std::string fits = std::string(11, 'f') + ".a78";   // 240 + 15 = 255
    const std::string over = std::string(12, 'o') + ".a78";   // 256
    // A folder is measured with its final "/": the name alone would end at 255 and fit like the
    // 15-character file name, but the slash makes it 256.
    const std::string dir_over = std::string(15, 'e');        // 240 + 15 + "/" = 256
    touch(deep / fits);
    touch(deep / over);
    fs::create_directory(deep / dir_over);

    list(deep, FILE_CARTRIDGE);
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", fits}));

    // A path longer than any buffer is refused, not copied.
    const std::string too_long = "/tmp/" + std::string(300, 'p') + ".a78";
    // The refusal must also leave the name of the current game alone, so game_name still holds
    // what SetUp wrote.
    EXPECT_EQ(load_game(too_long.c_str(), false), 1);
    EXPECT_STREQ(app_state.game_name, "default");
}

// The window shows 20 rows, so with 31 entries its first row can be at most 31 - 20 = 11. A cursor
// of 100 is first cut to 30, the last entry, and the window then starts at 30 - 19 = 11. A cursor
// of 20 is one row below a window that starts at 0, so the window moves by one.
TEST_F(FileManagerTest, CursorAndWindowAreClamped) {
    for (int i = 0; i < 30; ++i) touch(home / ("g" + std::to_string(100 + i) + ".a78"));
    list(home, FILE_CARTRIDGE);  // 31 entries with ".."
    ASSERT_EQ(entry_count, 31);
    const struct {
        int cursor, first;        // before
        int cursor_out, first_out;
    } cases[] = {
        {-5, 0, 0, 0},
        {100, 0, 30, 11},
        {25, 0, 25, 6},    // below the window: the cursor becomes the last row
        {19, 0, 19, 0},
        {20, 0, 20, 1},
        {3, 10, 3, 3},     // above the window: the cursor becomes the first row
        {15, 50, 15, 11},  // a window past the end moves back first
        {12, 11, 12, 11},
    };
    for (const auto& c : cases) {
        browser_cursor = c.cursor;
        browser_first_visible = c.first;
        clamp_browser_window();
        EXPECT_EQ(browser_cursor, c.cursor_out) << c.cursor << "," << c.first;
        EXPECT_EQ(browser_first_visible, c.first_out) << c.cursor << "," << c.first;
    }
    // An empty listing (the top directory without a matching file) keeps everything at 0.
    fs::current_path(home);
    browser_type = FILE_KEYMAP;
    // A cursor left over from a longer list.
    browser_cursor = 7;
    list_directory("./");
    ASSERT_EQ(entry_count, 0);
    // With no entries the last index would be -1, so clamping to the last entry is not enough: the
    // lower bound 0 has to win for the cursor and for the window.
    clamp_browser_window();
    EXPECT_EQ(browser_cursor, 0);
    EXPECT_EQ(browser_first_visible, 0);
}

// Where one is: the folder as a title cut from the left, and markers for the entries
// above and below the window.
TEST_F(FileManagerTest, TitleAndMarkersShowWhereYouAre) {
    char title[BROWSER_LINE_WIDTH + 1];
    browser_title("./roms/", title);
    EXPECT_STREQ(title, "./roms/");
    // 2 + 60 + 6 = 68 characters, too long for one line. The end is what has to stay readable,
    // since it names the folder one is in.
    const std::string deep = "./" + std::string(60, 'a') + "/tail/";
    browser_title(deep.c_str(), title);
    EXPECT_EQ(std::strlen(title), size_t(BROWSER_LINE_WIDTH));
    // The three dots count towards the width, so the title keeps the last BROWSER_LINE_WIDTH - 3
    // characters of the path.
    EXPECT_EQ(std::string(title), "..." + deep.substr(deep.size() - (BROWSER_LINE_WIDTH - 3)));

    for (int i = 0; i < 30; ++i) touch(home / ("g" + std::to_string(10 + i) + ".a78"));
    browser_type = FILE_CARTRIDGE;
    char start[PATH_LENGTH];
    std::snprintf(start, sizeof start, "%s", dir_text(home).c_str());
    char picked[PATH_LENGTH];
    // The marker column holds a drawn character or only the background.
    auto marked = [](int y) {
        // The pitch is in bytes and a pixel takes two, so the offset is halved to count in pixels.
        const uint16_t* row = static_cast<uint16_t*>(screen_surface->pixels) + y * screen_surface->pitch / 2;
        const uint16_t notice = menu_colour(COLOUR_NOTICE);
        for (int dy = 0; dy < 10; ++dy)
            for (int x = SCREEN_WIDTH - FONT_WIDTH; x < SCREEN_WIDTH; ++x)
                if (row[dy * screen_surface->pitch / 2 + x] == notice) return true;
        return false;
    };
    // Each flag starts as the opposite of what is expected, so a callback that never runs makes
    // the test fail.
    bool above_at_top = true, below_at_top = false, above_at_end = false, below_at_end = true;
    // A callback runs before its own button acts. The first step presses two directions, which
    // moves nothing, and is there to look at the opening screen. The three presses then take the
    // cursor 1 -> 11 -> 21 -> 30, the last of 31 entries, and the callback on Y sees the end of
    // the list. The markers stand on the first and the last visible row, at 15 and 15 + 10 *
    // (BROWSER_ROWS - 1).
    play({{BUTTON_RIGHT | BUTTON_LEFT, [&] {
              above_at_top = marked(15);
              below_at_top = marked(15 + 10 * (BROWSER_ROWS - 1));
          }},
          BUTTON_RIGHT, BUTTON_RIGHT, BUTTON_RIGHT,
          {BUTTON_Y, [&] {
               above_at_end = marked(15);
               below_at_end = marked(15 + 10 * (BROWSER_ROWS - 1));
           }}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_FALSE(above_at_top);
    EXPECT_TRUE(below_at_top);
    EXPECT_TRUE(above_at_end);
    EXPECT_FALSE(below_at_end);
}

TEST_F(FileManagerTest, LeftAndRightStepTenAndStopAtTheEnds) {
    for (int i = 0; i < 14; ++i) touch(home / ("h" + std::to_string(10 + i) + ".a78"));
    browser_type = FILE_CARTRIDGE;
    char start[PATH_LENGTH];
    std::snprintf(start, sizeof start, "%s", dir_text(home).c_str());
    char picked[PATH_LENGTH];
    std::vector<int> seen;
    // Records the cursor before the button of the same step acts, so each value is the result of
    // the step before. The first press has no callback, and the 11 it leads to is noted by the
    // second.
    auto note = [&] { seen.push_back(browser_cursor); };
    play({{BUTTON_RIGHT, nullptr}, {BUTTON_RIGHT, note}, {BUTTON_LEFT, note}, {BUTTON_LEFT, note},
          {BUTTON_RIGHT | BUTTON_LEFT, note}, {BUTTON_Y, note}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    // The Y at the end of the script has to close the browser, without further buttons being asked
    // for.
    EXPECT_FALSE(test_buttons::script().exhausted);
    // 15 entries, the cursor opening after "..": 1 -> 11 -> 14 (last) -> 4 -> 0; two
    // directions at once do nothing.
    EXPECT_EQ(seen, (std::vector<int>{11, 14, 4, 0, 0}));
}

TEST_F(FileManagerTest, FirstLetterJumpStepsThroughTheInitial) {
    for (const char* n : {"Garden.a78", "Glider.a78", "Jumper.a78", "apple.a78"}) touch(home / n);
    list(home, FILE_CARTRIDGE);
    ASSERT_EQ(listing(), (std::vector<std::string>{"..", "apple.a78", "Garden.a78", "Glider.a78", "Jumper.a78"}));
    browser_cursor = 0;
    // The jump sequence is global state, so it is ended before the first letter to make "g" begin
    // at the top.
    end_jump_sequence();
    std::vector<std::string> visited;
    // The same letter again, in either case, goes to the next match and wraps after the last:
    // Garden, Glider, Garden. A letter without a match ("x") leaves the cursor on Jumper, and one
    // with a single match ("a") stays on it.
    for (uint32_t typed : {'g', 'g', 'G', 'j', 'x', 'A', 'a'}) {
        jump_to_letter(typed);
        visited.push_back(listed_entry(browser_cursor).name);
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Garden.a78", "Glider.a78", "Garden.a78", "Jumper.a78",
                                                 "Jumper.a78", "apple.a78", "apple.a78"}));
    // A navigation ends the sequence: the next "g" starts from the top again.
    jump_to_letter('g');
    EXPECT_STREQ(listed_entry(browser_cursor).name, "Garden.a78");
    end_jump_sequence();
    browser_cursor = 3;
    jump_to_letter('g');
    EXPECT_STREQ(listed_entry(browser_cursor).name, "Garden.a78");
}

TEST_F(FileManagerTest, GoingUpPutsTheCursorOnTheFolderLeft) {
    for (int i = 0; i < 30; ++i) {
        fs::create_directory(home / ("a" + std::to_string(10 + i)));
        fs::create_directory(home / ("z" + std::to_string(10 + i)));
    }
    fs::create_directory(home / "roms");
    fs::current_path(home);
    browser_type = FILE_CARTRIDGE;
    char dir[PATH_LENGTH] = "./roms/";
    list_directory(dir);
    // browser_go_up shortens the path in place and lists the parent folder, so it needs a writable
    // buffer. It returns false and leaves the path alone at "./".
    EXPECT_TRUE(browser_go_up(dir));
    EXPECT_STREQ(dir, "./");
    ASSERT_EQ(entry_count, 61);
    EXPECT_STREQ(listed_entry(browser_cursor).name, "roms/");
    // "./" has no "..", so a10 to a39 take 0 to 29 and "roms/" follows at 30. The window starts
    // three rows above it.
    EXPECT_EQ(browser_cursor, 30);
    EXPECT_EQ(browser_first_visible, 27);  // fourth visible row
    EXPECT_FALSE(browser_go_up(dir));      // nothing above "./"
    EXPECT_STREQ(dir, "./");

    // Near the end of a list the window cannot scroll that far.
    char dir2[PATH_LENGTH] = "./z39/";
    list_directory(dir2);
    EXPECT_TRUE(browser_go_up(dir2));
    EXPECT_EQ(browser_cursor, 60);
    // Three rows above the cursor would be 57, but the last full window of 61 entries starts at 61
    // - 20 = 41.
    EXPECT_EQ(browser_first_visible, 41);
}

// A folder opens on its first entry after "..", and the row under the cursor has its ">".
TEST_F(FileManagerTest, CursorStartsAfterTheParentAndIsMarked) {
    fs::create_directories(home / "roms" / "new");
    fs::create_directories(home / "roms" / "empty");
    touch(home / "roms" / "new" / "b.a78");
    touch(home / "roms" / "new" / "a.a78");
    touch(home / "top.a78");
    fs::current_path(home);
    browser_type = FILE_CARTRIDGE;
    char start[PATH_LENGTH] = "./roms/";
    char picked[PATH_LENGTH];
    std::vector<std::string> under;
    // Notes the entry before the step's button acts, so a name in the list shows where the step
    // before it led: A on "new/" is followed by "a.a78", and X there by "new/" again.
    auto note = [&] { under.push_back(listed_entry(browser_cursor).name); };
    // "./roms/": "..", "empty/", "new/". Into new/, into empty/ (only ".."), up twice
    // to "./" (no ".." there): the cursor on the folder left.
    play({{BUTTON_DOWN, note}, {BUTTON_A, note}, {BUTTON_X, note}, {BUTTON_UP, note}, {BUTTON_A, note},
          {BUTTON_A, note}, {BUTTON_X, note}, {BUTTON_Y, note}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_EQ(under, (std::vector<std::string>{"empty/", "new/", "a.a78", "new/", "empty/", "..", "empty/",
                                               "roms/"}));

    // Opening again with the cursor kept on "..": it goes to the first entry.
    std::snprintf(start, sizeof start, "./roms/empty/");
    play({{BUTTON_Y, nullptr}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    std::snprintf(start, sizeof start, "./roms/");
    under.clear();
    play({{BUTTON_Y, note}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_EQ(under, std::vector<std::string>{"empty/"});

    // The ">" marker stands on the cursor's row only, in the cursor's colour.
    const uint16_t cursor = menu_colour(COLOUR_CURSOR);
    // Looks only to the left of BROWSER_NAME_X, where the marker is drawn, so the colour of the
    // name itself cannot count. Rows are 10 pixels high below a first row at y = 15. The pixels
    // are those of the last frame drawn before the browser closed.
    auto marked = [&](int row) {
        const int y = 15 + 10 * row;
        for (int dy = 0; dy < 10; ++dy)
            for (int x = 0; x < BROWSER_NAME_X; ++x)
                if (static_cast<uint16_t*>(screen_surface->pixels)[(y + dy) * screen_surface->pitch / 2 + x] == cursor)
                    return true;
        return false;
    };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(2));
}

// The start folder is empty, so the cursor can only open on "..", and the first A goes up. Each
// callback sees the result of the previous button: the one on X that of A, the one on Y that of X.
TEST_F(FileManagerTest, ParentEntryOfTheStartDirectoryLeadsToTheTop) {
    fs::create_directories(home / "roms");
    fs::create_directories(home / "kbd");
    fs::current_path(home);
    char start[PATH_LENGTH] = "./roms/";
    char picked[PATH_LENGTH];
    browser_type = FILE_CARTRIDGE;
    std::string after_a, after_x;
    play({{BUTTON_A, nullptr},
          {BUTTON_X, [&] { after_a = listed_entry(browser_cursor).name; }},
          {BUTTON_Y, [&] { after_x = listed_entry(browser_cursor).name; }}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_EQ(after_a, "roms/");
    EXPECT_EQ(after_x, "roms/");  // X in "./" does nothing
    EXPECT_STREQ(start, "./roms/");  // leaving keeps the start directory
}

TEST_F(FileManagerTest, PickingRemembersTheDirectoryPerGroup) {
    fs::create_directories(home / "set" / "new");
    fs::create_directories(home / "kbd");
    touch(home / "set" / "new" / "fast.set", "");
    touch(home / "kbd" / "pad.kbd", "");
    fs::current_path(home);

    // "..", "new/" (the cursor on it) -> enter; "..", "fast.set" (the cursor on it) -> pick.
    play({{BUTTON_B, nullptr}, {BUTTON_A, nullptr}});
    // The result is 1 after a picked file was used, 0 when the browser is left with Y, and -1 when
    // the picked file could not be used.
    EXPECT_EQ(run_file_manager(FILE_SETTINGS), 1);
    EXPECT_FALSE(test_buttons::script().exhausted);

    std::vector<std::string> settings_listing, keymap_listing;
    play({{BUTTON_Y, [&] { settings_listing = listing(); }}});
    EXPECT_EQ(run_file_manager(FILE_SETTINGS), 0);
    EXPECT_EQ(settings_listing, (std::vector<std::string>{"..", "fast.set"}));

    // Run after the settings browser has moved to "set/new", to show that key maps still open in
    // their own folder.
    play({{BUTTON_Y, [&] { keymap_listing = listing(); }}});
    EXPECT_EQ(run_file_manager(FILE_KEYMAP), 0);
    EXPECT_EQ(keymap_listing, (std::vector<std::string>{"..", "pad.kbd"}));
}

TEST_F(FileManagerTest, APickedFileThatVanishedFails) {
    fs::create_directories(home / "set");
    touch(home / "set" / "gone.set", "");
    fs::current_path(home);
    // The callback deletes the file after it was listed and before A picks it, so the browser
    // works with an entry whose file is gone.
    play({{BUTTON_A, [&] { fs::remove(home / "set" / "gone.set"); }}});
    EXPECT_EQ(run_file_manager(FILE_SETTINGS), -1);
}

TEST_F(FileManagerTest, DeletionAsksForBAndKeepsWhatCouldNotBeRemoved) {
    for (const char* n : {"a.a78", "b.a78", "c.a78"}) touch(home / n);
    fs::create_directory(home / "new");
    browser_type = FILE_CARTRIDGE;
    char start[PATH_LENGTH];
    std::snprintf(start, sizeof start, "%s", dir_text(home / "new").c_str());
    const std::string dir = dir_text(home);
    char picked[PATH_LENGTH];

    // From "new/", go up and delete a.a78: A declines, B confirms.
    std::vector<std::string> after_decline;
    // X leads to the parent with the cursor on "new/", and DOWN moves it to a.a78. The second
    // right trigger's callback reads the list before the new question is answered, so it shows
    // that the A before it deleted nothing. B then confirms, and Y leaves.
    play({{BUTTON_X, nullptr}, {BUTTON_DOWN, nullptr}, {BUTTON_RTRIGGER, nullptr}, {BUTTON_A, nullptr},
          {BUTTON_RTRIGGER, [&] { after_decline = listing(); }}, {BUTTON_B, nullptr},
          {BUTTON_Y, nullptr}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_EQ(after_decline, (std::vector<std::string>{"..", "new/", "a.a78", "b.a78", "c.a78"}));
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", "new/", "b.a78", "c.a78"}));
    EXPECT_FALSE(fs::exists(home / "a.a78"));
    EXPECT_STREQ(start, dir.c_str());  // a deletion moves the group's start directory

    // A file replaced by a folder that cannot be removed stays listed.
    fs::remove(home / "b.a78");
    fs::create_directory(home / "b.a78");
    // A folder must hold something to resist deletion: remove() would delete an empty one, and the
    // entry would then rightly leave the list.
    touch(home / "b.a78" / "inside");
    EXPECT_FALSE(delete_listed_entry(dir.c_str(), 2));
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", "new/", "b.a78", "c.a78"}));

    // A file already gone leaves the list.
    fs::remove(home / "c.a78");
    // What counts is that the file no longer exists, not who removed it. The index refers to the
    // current list, where c.a78 is entry 3.
    EXPECT_TRUE(delete_listed_entry(dir.c_str(), 3));
    EXPECT_EQ(listing(), (std::vector<std::string>{"..", "new/", "b.a78"}));
    EXPECT_FALSE(delete_listed_entry(dir.c_str(), 1));  // never a directory
}

TEST_F(FileManagerTest, PreviewIndexesFindPictureAndFirstCommentLine) {
    fs::create_directory(home / "save");
    fs::create_directory(home / "txt");
    // A picture's key is what stands between "sav_" and the last "_", compared without case:
    // "SAV_Ski_Jump_0.PNG" belongs to Ski_Jump. The state file and the name with a leading dot
    // must stay out of the index.
    for (const char* n : {"sav_Garden_3.png", "sav_garden_1.png", "sav_Racer.png", "SAV_Ski_Jump_0.PNG",
                          "sav_Moon_2.sta", ".sav_Hidden_1.png"})
        touch(home / "save" / n);
    // The line ends in "\r\n", and neither byte may reach the text that is shown.
    touch(home / "txt" / "Garden.txt", "Grows flowers\r\nsecond line\r\n");
    touch(home / "txt" / "Long.txt", std::string(80, 'L') + "\n");
    touch(home / "txt" / "Empty.txt", "");
    // Must come after the files are made, as the lookups below go through the indexes built here.
    build_preview_indexes();

    char out[PATH_LENGTH];
    const struct {
        const char* entry;
        const char* picture;
    } pictures[] = {
        {"Garden.a78", nullptr},  // either Garden picture: the first one read
        {"GARDEN.zip", nullptr},
        {"Racer.a78", ""},        // no "_" after "sav_": never indexed
        {"Ski_Jump.bin", "SAV_Ski_Jump_0.PNG"},
        {"Moon.a78", ""},
        {"Hidden.a78", ""},
        {".a78", ""},             // empty key finds nothing
    };
    for (const auto& p : pictures) {
        browser_picture_file(p.entry, out, sizeof out);
        if (p.picture)
            EXPECT_STREQ(out, p.picture) << p.entry;
        else
            EXPECT_TRUE(!std::strcmp(out, "sav_Garden_3.png") || !std::strcmp(out, "sav_garden_1.png")) << out;
    }

    browser_comment_line("Garden.a78", out, sizeof out);
    EXPECT_STREQ(out, "Grows flowers");
    browser_comment_line("Long.rom", out, sizeof out);
    // A comment line is cut to 59 characters, here from 80.
    EXPECT_EQ(std::string(out), std::string(59, 'L'));
    browser_comment_line("garden.a78", out, sizeof out);  // comment keys keep their case
    EXPECT_STREQ(out, "");
    browser_comment_line("Racer.a78", out, sizeof out);
    EXPECT_STREQ(out, "");
    browser_comment_line("Empty.a78", out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST_F(FileManagerTest, PreviewPictureIsDrawnForTheEntryUnderTheCursor) {
    fs::create_directory(home / "save");
    fs::create_directory(home / "roms");
    touch(home / "roms" / "Garden.a78");
    // Using the screen's own colour masks makes the red from map_rgb the same 16-bit value in this
    // picture and on the screen, so the pixels can be compared directly.
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16,
                                                screen_surface->format->Rmask, screen_surface->format->Gmask,
                                                screen_surface->format->Bmask, 0);
    const uint16_t red = map_rgb(255, 0, 0);
    SDL_FillRect(picture, nullptr, red);
    ASSERT_TRUE(save_surface_png(picture, (home / "save" / "sav_Garden_3.png").c_str()));
    SDL_FreeSurface(picture);

    browser_type = FILE_CARTRIDGE;
    char start[PATH_LENGTH];
    std::snprintf(start, sizeof start, "%s", dir_text(home / "roms").c_str());
    char picked[PATH_LENGTH];
    // Clears what earlier tests drew, so that red at the sampled point can only come from the
    // preview. The test builds no index itself: browsing has to find the picture on its own.
    SDL_FillRect(screen_surface, nullptr, 0);
    auto pixel = [] { return static_cast<uint16_t*>(screen_surface->pixels)[130 * screen_surface->pitch / 2 + 180]; };
    uint16_t on_parent = 0, on_game = 0;
    // The callback on UP still sees the game that the browser opened on, and the one on Y sees the
    // screen after the cursor went to "..".
    play({{BUTTON_UP, [&] { on_game = pixel(); }}, {BUTTON_Y, [&] { on_parent = pixel(); }}});
    EXPECT_EQ(browse_directory(picked, start), 0);
    EXPECT_EQ(on_game, red);    // the browser opens on the game
    EXPECT_NE(on_parent, red);  // ".." has no picture
}

TEST_F(FileManagerTest, SubdirectoriesSortedWithSlash) {
    for (const char* d : {"b", "A", ".hidden", "c"}) fs::create_directory(home / d);
    touch(home / "file");
    // The function allocates the names and the caller frees them. The array starts as null
    // pointers, so the loop below may pass the five unused places to free() as well.
    char* names[8] = {};
    ASSERT_EQ(list_subdirectories(dir_text(home).c_str(), 8, names), 3);
    EXPECT_STREQ(names[0], "A/");
    EXPECT_STREQ(names[1], "b/");
    EXPECT_STREQ(names[2], "c/");
    for (char* n : names) std::free(n);

    // With room for a single name the function must stop at the limit. Which of the three folders
    // it returns is left open.
    char* one[1] = {};
    EXPECT_EQ(list_subdirectories(dir_text(home).c_str(), 1, one), 1);
    std::free(one[0]);
    EXPECT_EQ(list_subdirectories((home / "none/").c_str(), 8, names), 0);
}

// Loading a cartridge: needs the core's loader and the bridge.
class LoadGameTest : public FileManagerTest {
protected:
    // The base SetUp comes first because it creates home. The cartridge is copied as "Racer.a78"
    // since a game takes its name from its file. Key maps, speed and auto-fire are globals that a
    // load changes, so they are put back to the defaults that the tests compare with.
    void SetUp() override {
        FileManagerTest::SetUp();
        for (const char* d : {"roms", "save", "txt", "kbd", "joy", "set", "cht"}) fs::create_directory(home / d);
        fs::copy_file(DEFAULT_CART, home / "roms" / "Racer.a78");
        cart = read_file(DEFAULT_CART);
        set_default_key_maps();
        app_state.speed_limiter = 60;
        app_state.auto_fire_period = 10;
    }
    // Writes the members in the given order. An ASSERT that fails here ends this helper and not
    // the calling test, though the test is still marked as failed.
    void write_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
        // APPEND_STATUS_CREATE starts a new archive over an existing one, which lets a test write
        // the same path again with other members.
        zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zf, nullptr);
        for (const auto& [name, bytes] : members) {
            ASSERT_EQ(zipOpenNewFileInZip(zf, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zf, bytes.data(), unsigned(bytes.size())), ZIP_OK);
            zipCloseFileInZip(zf);
        }
        zipClose(zf, nullptr);
    }
    std::string cart;
};

TEST_F(LoadGameTest, PlainCartridgeNamesTheGameAndReadsItsFiles) {
    ASSERT_FALSE(cart.empty());
    touch(home / "kbd" / "Racer.kbd", "B=26\n");
    touch(home / "joy" / "Racer.joy", "atari_auto_fire_period=3\n");
    touch(home / "set" / "Racer.set", "atari_speed_limiter=30\n");
    touch(home / "txt" / "Racer.txt", "fast\n");
    EXPECT_EQ(load_game((home / "roms" / "Racer.a78").c_str(), false), 0);
    EXPECT_STREQ(app_state.game_name, "Racer");
    EXPECT_EQ(app_state.comment_present, 1);
    // "B=26" in Racer.kbd has to arrive as C_SCREEN in entry 6 of the map.
    EXPECT_EQ(standard_map[6], int(C_SCREEN));
    EXPECT_EQ(app_state.auto_fire_period, 3);
    EXPECT_EQ(app_state.speed_limiter, 30);
}

// Nothing of the game before leaks into one without its own files.
TEST_F(LoadGameTest, GameWithoutFilesPlaysWithTheDefaults) {
    fs::copy_file(home / "roms" / "Racer.a78", home / "roms" / "Fast.a78");
    touch(home / "set" / "Fast.set", "atari_speed_limiter=0\n");
    fs::create_directories(home / "kbd");
    fs::create_directories(home / "joy");
    touch(home / "kbd" / "Fast.kbd", "B=26\n");
    touch(home / "joy" / "Fast.joy", "atari_auto_fire_period=2\n");
    ASSERT_EQ(load_game((home / "roms" / "Fast.a78").c_str(), false), 0);
    // These are asserts because the checks after the second load mean nothing unless the values of
    // Fast were really in force: 60, 10 and the default map would be found anyway.
    ASSERT_EQ(app_state.speed_limiter, 0);
    ASSERT_EQ(standard_map[6], C_SCREEN);
    ASSERT_EQ(app_state.auto_fire_period, 2);

    EXPECT_EQ(load_game((home / "roms" / "Racer.a78").c_str(), false), 0);
    EXPECT_EQ(app_state.speed_limiter, 60);
    EXPECT_EQ(standard_map[6], DEFAULT_STANDARD_MAP[6]);
    EXPECT_EQ(app_state.auto_fire_period, 10);
}

// A game's TV standard setting decides over what its cartridge asks for; a game
// without one runs in its own standard again.
TEST_F(LoadGameTest, TheGamesTvStandardSettingChoosesTheStandard) {
    fs::copy_file(std::string(TEST_ROM_DIR) + "/line_count.a78", home / "roms" / "Lines.a78");  // header: PAL
    const struct {
        const char* game;
        const char* set_file;  // nullptr: none
        Region::Standard expected;
    } cases[] = {
        {"Lines", nullptr, Region::PAL},
        {"Racer", "atari_tv_standard=2\n", Region::PAL},
        {"Lines", "atari_tv_standard=1\n", Region::NTSC},
        {"Racer", nullptr, Region::NTSC},
        {"Lines", "atari_tv_standard=0\n", Region::PAL},
        {"Lines", "atari_tv_standard=7\n", Region::PAL},  // no such value: auto
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.game) + " " + (c.set_file ? c.set_file : "-"));
        const fs::path set = home / "set" / (std::string(c.game) + ".set");
        // An earlier case may have written this file. Without the removal the second Racer case
        // would still find "atari_tv_standard=2" and run as PAL instead of NTSC.
        fs::remove(set);
        if (c.set_file) touch(set, c.set_file);
        ASSERT_EQ(load_game((home / "roms" / (std::string(c.game) + ".a78")).c_str(), false), 0);
        EXPECT_EQ(Region::standard, c.expected);
        // The choice has to reach the frame's line count too, not just the name of the standard.
        EXPECT_EQ(Region::scanlines, c.expected == Region::PAL ? 313 : 263);
        // A reset keeps to the setting.
        Zenthorix::reset();
        EXPECT_EQ(Region::standard, c.expected);
    }
    fs::remove(home / "set" / "Lines.set");
    // The setting is global and would otherwise carry over into later tests.
    Region::setting = Region::TV_AUTO;
}

TEST_F(LoadGameTest, ZippedCartridgeIsFoundByName) {
    write_zip(home / "roms" / "Pack.zip", {{"readme.txt", "hello"}, {"game.a78", cart}});
    touch(home / "set" / "Pack.set", "atari_speed_limiter=25\n");
    // The readme is passed over and the member with a cartridge extension is loaded. The game is
    // named after the archive, "Pack", and so are its files, not after the member "game.a78".
    EXPECT_EQ(load_game((home / "roms" / "Pack.zip").c_str(), true), 0);
    EXPECT_STREQ(app_state.game_name, "Pack");
    EXPECT_EQ(app_state.speed_limiter, 25);
}

// A zipped cartridge whose bytes fail their CRC is not loaded; the running game stays.
TEST_F(LoadGameTest, ZippedCartridgeFailingItsCrcLeavesTheRunningGame) {
    ASSERT_EQ(load_game((home / "roms" / "Racer.a78").c_str(), false), 0);
    const std::string digest = Cartridge::digest;
    // The extra 4096 bytes make this a different cartridge from Racer. With the same bytes the
    // digest would match even if the damaged copy had been loaded.
    write_zip(home / "roms" / "Damaged.zip", {{"game.a78", cart + std::string(4096, '\x5a')}});
    test_files::break_crc((home / "roms" / "Damaged.zip").string());
    EXPECT_EQ(load_game((home / "roms" / "Damaged.zip").c_str(), true), 1);
    EXPECT_STREQ(app_state.game_name, "Racer");
    EXPECT_TRUE(Cartridge::is_loaded());
    EXPECT_EQ(Cartridge::digest, digest);
}

TEST_F(LoadGameTest, ZipEntryNamesMatchWithoutRegardToCase) {
    for (const char* name : {"GAME.A78", "Game.Bin"}) {
        write_zip(home / "roms" / "Caps.zip", {{"README.TXT", "hello"}, {name, cart}});
        EXPECT_EQ(load_game((home / "roms" / "Caps.zip").c_str(), true), 0) << name;
        EXPECT_STREQ(app_state.game_name, "Caps");
    }
}

TEST_F(LoadGameTest, FailedLoadNamesThePreviousGameAgain) {
    ASSERT_EQ(load_game((home / "roms" / "Racer.a78").c_str(), false), 0);
    // Written after Racer was loaded, so slot 1 can only show as used if the slots are read again
    // when the load of Broken fails. Broken's file is in slot 0, so a table left from the failed
    // game would show the reverse.
    touch(home / "save" / "sav_Racer_1.sta", "state");
    touch(home / "save" / "sav_Broken_0.sta", "state");
    touch(home / "roms" / "Broken.a78", "not a cartridge");
    EXPECT_NE(load_game((home / "roms" / "Broken.a78").c_str(), false), 0);
    EXPECT_STREQ(app_state.game_name, "Racer");
    EXPECT_EQ(app_state.save_slots[0].used, 0);  // the slots are Racer's again
    EXPECT_EQ(app_state.save_slots[1].used, 1);

    write_zip(home / "roms" / "Docs.zip", {{"readme.txt", "no game here"}});
    // An archive without a cartridge gives exactly 1. For contents that are no valid cartridge
    // only a result other than 0 is required.
    EXPECT_EQ(load_game((home / "roms" / "Docs.zip").c_str(), true), 1);
    EXPECT_STREQ(app_state.game_name, "Racer");
    write_zip(home / "roms" / "Bad.zip", {{"bad.bin", "garbage"}});
    EXPECT_NE(load_game((home / "roms" / "Bad.zip").c_str(), true), 0);
    EXPECT_STREQ(app_state.game_name, "Racer");
}

TEST_F(LoadGameTest, CartridgeBrowserLoadsThePickedFile) {
    fs::current_path(home);
    play({{BUTTON_B, nullptr}});  // "..", "Racer.a78" under the cursor
    EXPECT_EQ(run_file_manager(FILE_CARTRIDGE), 1);
    EXPECT_STREQ(app_state.game_name, "Racer");
    // Appears because the folder is listed anew on each run, and sorts after Racer, so one step
    // down reaches it.
    touch(home / "roms" / "Zzz.a78", "broken");
    play({{BUTTON_DOWN, nullptr}, {BUTTON_B, nullptr}});  // the cursor kept on Racer.a78
    EXPECT_EQ(run_file_manager(FILE_CARTRIDGE), -1);
    EXPECT_STREQ(app_state.game_name, "Racer");
}
