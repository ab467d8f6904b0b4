/*
 * Drives the cheat menu, its memory scan and the import view with scripted buttons, then checks
 * what they leave in global state: cursors, scan values, matches, cheat entries, the last status
 * and the pixels drawn. Some tests pass one button to cheat_menu_act on a chosen row; others run a
 * whole menu loop on a script. place_matches prepares snapshot and memory and scans them. The
 * globals outlive a test, so the fixture puts them back to their starting values each time.
 */
#include <SDL/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "cheat_home.h"
#include "cheats/cheat_menu.h"
#include "core/Memory.h"
#include "menus/file_manager.h"
#include "menus/keyboard_menu.h"
#include "support/buttons.h"
#include "support/screen.h"

namespace {

// The menus leave on SELECT once the script has run out, the browser on Y.
void play_menu(std::vector<test_buttons::Step> steps) { test_buttons::play(std::move(steps), BUTTON_SELECT); }
void play_browser(std::vector<test_buttons::Step> steps) { test_buttons::play(std::move(steps), BUTTON_Y); }
// True once the script has run out and the fallback button has taken over. Tests expect false,
// which shows that the menu left on a scripted button and not on the fallback.
bool script_exhausted() { return test_buttons::script().exhausted; }

// Held together, these three end the whole program, so this script is played only inside an exit
// test.
constexpr uint32_t QUIT = BUTTON_START | BUTTON_LTRIGGER | BUTTON_RTRIGGER;

bool same_colour(MenuColour a, MenuColour b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Matches are the addresses whose snapshot byte is 3 and whose memory byte is now 7;
// 0x0050 and 0x0060 have only one of the two right.
void place_matches(std::initializer_list<uint32_t> addresses) {
    // Zeroing comes before the snapshot, so both sides agree everywhere and only the bytes set
    // below can matter. The snapshot must be taken before ram_snapshot is written, because that
    // pointer starts out null.
    std::memset(Memory::ram_array, 0, Memory::MEMORY_SIZE);
    take_ram_snapshot();
    ram_snapshot[0x0050] = Memory::ram_array[0x0050] = 3;
    ram_snapshot[0x0060] = Memory::ram_array[0x0060] = 7;
    for (uint32_t a : addresses) {
        ram_snapshot[a] = 3;
        Memory::ram_array[a] = 7;
    }
    scan_old = 3;
    scan_new = 7;
    scan_ram();
}

// Puts the matches at 0x0100, 0x0200 and so on, without near misses: a count of 23 ends at 0x1700.
// A plain number selects this overload, a braced list the one above.
void place_matches(int count) {
    std::memset(Memory::ram_array, 0, Memory::MEMORY_SIZE);
    take_ram_snapshot();
    for (int k = 0; k < count; ++k) {
        ram_snapshot[0x100 * (k + 1)] = 3;
        Memory::ram_array[0x100 * (k + 1)] = 7;
    }
    scan_old = 3;
    scan_new = 7;
    scan_ram();
}

class CheatMenu : public CheatHome {
protected:
    // The screen is opened once for the whole suite and shared by its tests, so a test that looks
    // at pixels has to clear it first.
    static void SetUpTestSuite() {
        test_screen::open_with_preview();
    }
    static void TearDownTestSuite() { test_screen::close(); }

    void SetUp() override {
        CheatHome::SetUp();
        // An empty script replaces whatever an earlier test left, so a menu run by mistake leaves
        // at once.
        play_menu({});
        cheat_cursor = 11;
        current_cheat = 0;
        // With old and new equal, a scan finds bytes that did not change and hold 3. These are the
        // same starting values that the first-opening test expects in a fresh process.
        scan_old = scan_new = poke_value = 3;
        import_cursor = import_top = 0;
        last_menu_status = {nullptr, COLOUR_NOTICE};
        Memory::reset();
    }
    void TearDown() override {
        test_buttons::stop();
        CheatHome::TearDown();
    }

    // Runs the menu loop until a button leaves it. The script has to end with such a button,
    // otherwise the check for exhaustion fails.
    void run_menu(std::vector<test_buttons::Step> buttons) {
        play_menu(std::move(buttons));
        EXPECT_EQ(run_cheat_menu(), 1);
        EXPECT_FALSE(script_exhausted());
    }
    // Runs the import view for one cheat entry. The result is 1 when a line was taken into that
    // entry and 0 when the view was left without one.
    int run_view(int entry, std::vector<test_buttons::Step> buttons) {
        play_menu(std::move(buttons));
        const int result = run_import_view(entry);
        EXPECT_FALSE(script_exhausted());
        return result;
    }
    void expect_status(const char* text, MenuColour colour) {
        ASSERT_NE(last_menu_status.text, nullptr) << "expected " << text;
        EXPECT_STREQ(last_menu_status.text, text);
        EXPECT_TRUE(same_colour(last_menu_status.colour, colour)) << text;
    }
    // The address carries the index, 0x1800 + i, so a test can tell which entries were replaced
    // and which were left alone.
    void fill_all_cheats() {
        for (int i = 0; i < CHEAT_COUNT; ++i)
            app_state.cheats[i] = cheat(2, uint16_t(0x1800 + i), uint8_t(i), "Used");
    }
    void write_import_list(int lines) {
        std::string text = "Game title, not a cheat\n";
        for (int i = 1; i < lines; ++i) text += std::to_string(0x1800 + i) + "-" + std::to_string(i) + " Line\n";
        write_text(home / "cheat.txt", text);
    }
};

}  // namespace

// Five addresses fit on a line, and the second line is used only from the sixth match on. Past ten
// matches the ten kept are followed by the full count, as in "... (11)".
TEST_F(CheatMenu, MatchDisplay) {
    const struct {
        int count;
        const char* first;
        const char* second;
    } cases[] = {
        {0, "No match", ""},
        {3, "0100,0200,0300", ""},
        {5, "0100,0200,0300,0400,0500", ""},
        {6, "0100,0200,0300,0400,0500", "0600"},
        {10, "0100,0200,0300,0400,0500", "0600,0700,0800,0900,0A00"},
        {11, "0100,0200,0300,0400,0500", "0600,0700,0800,0900,0A00 ... (11)"},
        {23, "0100,0200,0300,0400,0500", "0600,0700,0800,0900,0A00 ... (23)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        place_matches(c.count);
        EXPECT_EQ(match_count, c.count);
        char first[MATCH_LINE_WIDTH + 1], second[MATCH_LINE_WIDTH + 1];
        const int lines = match_lines(first, second);
        EXPECT_EQ(lines, c.second[0] ? 2 : 1);
        std::string padded_first = c.first, padded_second = c.second;
        // match_lines fills its lines with spaces to the full width, so the expected text is
        // padded before the comparison.
        padded_first.resize(MATCH_LINE_WIDTH, ' ');
        EXPECT_EQ(first, padded_first);
        if (lines == 2) {
            padded_second.resize(MATCH_LINE_WIDTH, ' ');
            EXPECT_EQ(second, padded_second);
        }
    }
}

// 0x0000 and 0xFFFF are the two ends of the address space, so a scan that stops one short or
// starts one late loses a match.
TEST_F(CheatMenu, ScanWalksTheWholeSpaceAndKeepsTheFirstTen) {
    place_matches({0x0000, 0x2040, 0xFFFF});
    EXPECT_EQ(match_count, 3);
    EXPECT_EQ(match_list[0], 0x0000);
    EXPECT_EQ(match_list[1], 0x2040);
    EXPECT_EQ(match_list[2], 0xFFFF);

    // Every byte matching: the count goes past the ten kept.
    std::memset(Memory::ram_array, 9, Memory::MEMORY_SIZE);
    std::memset(ram_snapshot, 1, Memory::MEMORY_SIZE);
    scan_old = 1;
    scan_new = 9;
    scan_ram();
    // This count is one more than 16 bits can hold, so match_count must be wider than an address.
    // The list still keeps just addresses 0 to 9.
    EXPECT_EQ(match_count, 0x10000);
    for (int i = 0; i < MATCH_LIST_SIZE; ++i) EXPECT_EQ(match_list[i], i);
}

// Run in a fresh process, where nothing has opened the menu yet.
TEST(CheatMenuFirstOpening, SnapshotsMemoryAndShowsTheDefaults) {
    // The "threadsafe" style starts the test program again for the child, so the globals there
    // still have their initial values whatever ran before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code carries the result out of the child: 0 for success, 1 for a failed check, 2
    // when SDL could not start.
    auto first_opening = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) std::exit(2);
        screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
        std::memset(Memory::ram_array, 0, Memory::MEMORY_SIZE);
        // Opening the menu takes the snapshot and scans with old and new both 3, so exactly these
        // unchanged bytes are expected as matches.
        for (uint16_t a : {0x1800, 0x2222, 0xC000}) Memory::ram_array[a] = 3;
        const bool before_ok = ram_snapshot == nullptr && cheat_cursor == 11 && current_cheat == 0 &&
                               scan_old == 3 && scan_new == 3 && poke_value == 3;
        // Y leaves at once, so whatever is found afterwards comes from the opening itself.
        play_menu({BUTTON_Y});
        run_cheat_menu();
        const bool after_ok = ram_snapshot && std::memcmp(ram_snapshot, Memory::ram_array, 0x10000) == 0 &&
                              match_count == 3 && match_list[0] == 0x1800 && match_list[1] == 0x2222 &&
                              match_list[2] == 0xC000 && !script_exhausted();
        std::exit(before_ok && after_ok ? 0 : 1);
    };
    EXPECT_EXIT(first_opening(), testing::ExitedWithCode(0), "");
}

// The scan goes upwards, so the list holds 0x0100, 0x0200, 0x0400, 0x1F00, 0xFFFF however they
// were placed. With entries 1, 4 and 8 empty, the first three are used in that order and the
// result is the number added.
TEST_F(CheatMenu, AddCheatFillsTheEmptyEntriesWithTheLowestMatches) {
    place_matches({0x0200, 0x0100, 0x1F00, 0x0400, 0xFFFF});
    poke_value = 0x42;
    fill_all_cheats();
    for (int i : {1, 4, 8}) clear_cheat(app_state.cheats[i]);
    EXPECT_EQ(add_matching_cheats(), 3);
    const struct {
        int entry;
        uint16_t address;
        const char* name;
    } added[] = {{1, 0x0100, "Cheat 0100"}, {4, 0x0200, "Cheat 0200"}, {8, 0x0400, "Cheat 0400"}};
    for (const auto& a : added) {
        const CheatEntry& e = app_state.cheats[a.entry];
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.address, a.address);
        EXPECT_EQ(e.value, 0x42);
        EXPECT_STREQ(e.name, a.name);
    }
    for (int i : {0, 2, 3, 5, 6, 7, 9}) EXPECT_EQ(app_state.cheats[i].address, 0x1800 + i);

    // All ten used: only the cheat under the marker is replaced, with the lowest match.
    fill_all_cheats();
    current_cheat = 6;
    EXPECT_EQ(add_matching_cheats(), 1);
    EXPECT_EQ(app_state.cheats[6].state, 1);
    EXPECT_EQ(app_state.cheats[6].address, 0x0100);
    EXPECT_STREQ(app_state.cheats[6].name, "Cheat 0100");
    for (int i = 0; i < CHEAT_COUNT; ++i)
        EXPECT_EQ(app_state.cheats[i].address, i == 6 ? 0x0100 : 0x1800 + i) << i;
}

TEST_F(CheatMenu, AddCheatWithoutAMatchChangesNothing) {
    place_matches(0);
    // Row 3 adds the matches as cheats.
    cheat_cursor = 3;
    EXPECT_EQ(cheat_menu_act(BUTTON_A), MENU_KEEP);
    expect_status("No address to add !", COLOUR_NOTICE);
    for (const CheatEntry& e : app_state.cheats) EXPECT_EQ(e.state, 0);
}

// The first entry that is not empty decides for all: if it is enabled (1) the used entries become
// 2, otherwise they become 1. In {0, 1, 2, 7} the 1 decides and gives {0, 2, 2, 2}; in {7, 0, 2}
// the 7 counts as not enabled and gives {1, 0, 1}. Empty entries stay 0.
TEST_F(CheatMenu, AllFollowsTheFirstCheat) {
    const struct {
        std::vector<uint8_t> before, after;
    } cases[] = {
        {{2, 1, 0, 1}, {1, 1, 0, 1}},
        {{0, 1, 2, 7}, {0, 2, 2, 2}},
        {{7, 0, 2}, {1, 0, 1}},
    };
    cheat_cursor = 6;
    for (const auto& c : cases) {
        clear_all_cheats();
        for (size_t i = 0; i < c.before.size(); ++i) app_state.cheats[i] = cheat(c.before[i], uint16_t(i), 0, "");
        EXPECT_EQ(cheat_menu_act(BUTTON_RIGHT), MENU_KEEP);
        for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(app_state.cheats[i].state, c.after[i]) << i;
    }
    // No message appears while there is a cheat to switch; only the empty list below gives one.
    EXPECT_EQ(last_menu_status.text, nullptr);
    clear_all_cheats();
    EXPECT_FALSE(switch_all_cheats());
    cheat_menu_act(BUTTON_A);
    expect_status("Cheats are empty !", COLOUR_NOTICE);
}

// The cases run in order on the same two cheats, so each starts from the state and value the
// previous ones left. Inserting or moving a case changes what later ones must expect. On these
// rows LEFT and RIGHT move the marker, while A and B act on the marked cheat.
TEST_F(CheatMenu, RowsActOnTheMarkedCheat) {
    app_state.cheats[0] = cheat(1, 0x1800, 0xFF, "A");
    app_state.cheats[9] = cheat(7, 0x1809, 0x00, "B");
    const struct {
        int row;
        int current;
        uint32_t buttons;
        int current_after;
        int state, value;  // of entry current_after afterwards
    } cases[] = {
        {5, 9, BUTTON_RIGHT, 0, 1, 0xFF},  // the marker wraps
        {5, 0, BUTTON_LEFT, 9, 7, 0x00},
        {5, 0, BUTTON_A, 0, 2, 0xFF},      // enabled -> disabled
        {5, 0, BUTTON_B, 0, 1, 0xFF},      // and back
        {5, 9, BUTTON_A, 9, 1, 0x00},      // any other state -> enabled
        {7, 0, BUTTON_A, 0, 1, 0x00},      // value 0xFF + 1
        {7, 0, BUTTON_B, 0, 1, 0xFF},      // value 0x00 - 1
        {7, 0, BUTTON_LEFT, 9, 1, 0x00},
        {8, 9, BUTTON_RIGHT, 0, 1, 0xFF},
        {10, 0, BUTTON_RIGHT, 1, 0, 0x00},
        {10, 9, BUTTON_A, 9, 0, 0x00},     // deleted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " buttons " << c.buttons);
        cheat_cursor = c.row;
        current_cheat = c.current;
        EXPECT_EQ(cheat_menu_act(c.buttons), MENU_KEEP);
        EXPECT_EQ(current_cheat, c.current_after);
        EXPECT_EQ(app_state.cheats[c.current_after].state, c.state);
        EXPECT_EQ(app_state.cheats[c.current_after].value, c.value);
    }
    // Deleting clears the name too, not just state and value.
    EXPECT_STREQ(app_state.cheats[9].name, "");
    EXPECT_EQ(last_menu_status.text, nullptr);

    // An empty entry is left alone.
    for (int row : {5, 7, 10}) {
        cheat_cursor = row;
        current_cheat = 4;
        cheat_menu_act(BUTTON_A);
        EXPECT_EQ(app_state.cheats[4].state, 0);
        EXPECT_EQ(app_state.cheats[4].value, 0);
        expect_status("Cheat is empty !", COLOUR_NOTICE);
    }
}

TEST_F(CheatMenu, SearchValuesWrapAndRescan) {
    place_matches({0x1800});
    EXPECT_EQ(match_count, 1);
    // Each step builds on the values left by the one before. The only changed byte went from 3 to
    // 7, so a match needs old 3 and new 7 together: new 8 or old 2 gives none, and stepping back
    // finds it again. The poke value has no part in the scan.
    const struct {
        int row;
        uint32_t buttons;
        uint8_t old_value, new_value, poke;
        int matches;
    } steps[] = {
        {1, BUTTON_RIGHT, 3, 8, 3, 0},   // no byte holds 8 now
        {1, BUTTON_LEFT, 3, 7, 3, 1},
        {0, BUTTON_LEFT, 2, 7, 3, 0},
        {0, BUTTON_RIGHT, 3, 7, 3, 1},
        {2, BUTTON_LEFT, 3, 7, 2, 1},
        {2, BUTTON_A, 3, 7, 2, 1},       // A and B only rescan
    };
    for (const auto& s : steps) {
        cheat_cursor = s.row;
        cheat_menu_act(s.buttons);
        EXPECT_EQ(scan_old, s.old_value);
        EXPECT_EQ(scan_new, s.new_value);
        EXPECT_EQ(poke_value, s.poke);
        EXPECT_EQ(match_count, s.matches);
    }
    // The values are bytes and wrap: 0xFF + 1 is 0x00 here, and 0x00 - 1 is 0xFF for the poke
    // value below.
    scan_old = 0xFF;
    cheat_cursor = 0;
    cheat_menu_act(BUTTON_RIGHT);
    EXPECT_EQ(scan_old, 0x00);
    poke_value = 0x00;
    cheat_cursor = 2;
    cheat_menu_act(BUTTON_LEFT);
    EXPECT_EQ(poke_value, 0xFF);

    // "Save RAM": the snapshot now equals memory, and old and new differ.
    cheat_cursor = 4;
    cheat_menu_act(BUTTON_A);
    expect_status("Ram saved !", COLOUR_NOTICE);
    EXPECT_EQ(ram_snapshot[0x1800], 7);
    EXPECT_EQ(match_count, 0);
}

// Rows run from 0 to 14. UP and DOWN are taken first and the other button is dropped, so UP with
// RIGHT on row 5 moves the cursor to 4 and leaves the cheat marker where it was; the last check
// proves that.
TEST_F(CheatMenu, CursorWrapsAndUpOrDownBeatsAnotherButton) {
    const struct {
        int row;
        uint32_t buttons;
        int after;
    } cases[] = {
        {0, BUTTON_UP, 14}, {14, BUTTON_DOWN, 0}, {11, BUTTON_UP, 10},
        {5, BUTTON_UP | BUTTON_RIGHT, 4}, {0, BUTTON_DOWN | BUTTON_A, 1}, {3, BUTTON_START, 3},
    };
    for (const auto& c : cases) {
        cheat_cursor = c.row;
        EXPECT_EQ(cheat_menu_act(c.buttons), MENU_KEEP);
        EXPECT_EQ(cheat_cursor, c.after) << c.row << " " << c.buttons;
    }
    EXPECT_EQ(current_cheat, 0);
}

TEST_F(CheatMenu, SaveAndLoadMessages) {
    cheat_cursor = 12;
    app_state.cheats[0] = cheat(1, 0x00C5, 0x63, "Power");
    EXPECT_EQ(cheat_menu_act(BUTTON_A), MENU_FORGET);
    expect_status("File saved !", COLOUR_NOTICE);
    // Address and value are written in hex without leading zeros, so 0x00C5 becomes c5.
    EXPECT_EQ(read_text(cheat_file()), "1,c5,63,Power\n");

    // Without the "cht" folder there is nowhere to create the file, which forces the failure
    // message.
    fs::remove_all(home / "cht");
    cheat_menu_act(BUTTON_A);
    expect_status("Can't save file !", COLOUR_FAILURE);

    // The browser starts in "./cht/": "..", "gone.cht", "Racer.cht", the cursor on "gone.cht".
    fs::create_directory(home / "cht");
    write_text(cheat_file(), "1,c5,63,Power\n");
    // A link to a missing target is listed like a file but cannot be opened, which gives the load
    // a file that fails.
    fs::create_symlink(home / "nothing", home / "cht" / "gone.cht");
    const fs::path old_cwd = fs::current_path();
    // The browser's start folder is relative, so the process must stand in the home folder. The
    // old folder is restored at the end, before TearDown deletes this one.
    fs::current_path(home);
    const struct {
        std::vector<uint32_t> buttons;
        const char* text;
        MenuColour colour;
    } loads[] = {
        {{BUTTON_DOWN, BUTTON_A}, "File loaded !", COLOUR_NOTICE},
        {{BUTTON_A}, "Can't load file !", COLOUR_FAILURE},
        {{BUTTON_Y}, nullptr, COLOUR_NOTICE},  // left without a file: no message
    };
    cheat_cursor = 11;
    for (const auto& l : loads) {
        // Puts the browser back to its starting folder and cursor, on which the scripted moves of
        // each case depend.
        reset_file_manager();
        play_browser({l.buttons.begin(), l.buttons.end()});
        // Without this the message of the previous case would remain and the case that expects
        // none would fail.
        last_menu_status = {nullptr, COLOUR_NOTICE};
        EXPECT_EQ(cheat_menu_act(BUTTON_RIGHT), MENU_FORGET);
        EXPECT_FALSE(script_exhausted());
        if (l.text) expect_status(l.text, l.colour);
        else EXPECT_EQ(last_menu_status.text, nullptr);
    }
    fs::current_path(old_cwd);
}

// Cursor and top line persist between views, so each step continues from the last. A page is 22
// lines: from 0 to 22, which needs top 1, then 44 is held at the last line, 29, with top 8. LEFT
// goes back to 29 - 22 = 7 and pulls the top along.
TEST_F(CheatMenu, ImportViewMovesByPagesAndStaysInTheList) {
    write_import_list(30);
    const struct {
        uint32_t buttons;
        int cursor, top;
    } steps[] = {
        {BUTTON_UP, 0, 0},     {BUTTON_RIGHT, 22, 1}, {BUTTON_RIGHT, 29, 8}, {BUTTON_DOWN, 29, 8},
        {BUTTON_LEFT, 7, 7},   {BUTTON_UP, 6, 6},     {BUTTON_LEFT, 0, 0},   {BUTTON_DOWN, 1, 0},
        {BUTTON_LEFT | BUTTON_DOWN, 2, 0},  // LEFT counts only alone
    };
    for (const auto& s : steps) {
        EXPECT_EQ(run_view(0, {s.buttons, BUTTON_SELECT}), 0);
        EXPECT_EQ(import_cursor, s.cursor) << s.buttons;
        EXPECT_EQ(import_top, s.top) << s.buttons;
    }
    // Moving about and leaving with SELECT imports nothing.
    EXPECT_EQ(app_state.cheats[0].state, 0);
}

TEST_F(CheatMenu, ImportViewTakesOnlyCheatLines) {
    write_import_list(30);
    app_state.cheats[3] = cheat(2, 0x1234, 0x56, "Old");
    // Line 0 is no cheat: A stays in the view. Line 2 is "6146-2 Line".
    EXPECT_EQ(run_view(3, {BUTTON_A, BUTTON_DOWN, BUTTON_DOWN, BUTTON_B}), 1);
    EXPECT_EQ(app_state.cheats[3].state, 1);
    EXPECT_EQ(app_state.cheats[3].address, 0x6146);
    EXPECT_EQ(app_state.cheats[3].value, 0x02);
    EXPECT_STREQ(app_state.cheats[3].name, "Line");
    EXPECT_EQ(import_cursor, 2);  // kept for the next view

    // From the menu: into the first empty entry, or the marked one when none is empty.
    app_state.cheats[0] = cheat(1, 0x1111, 1, "Kept");
    cheat_cursor = 8;
    run_menu({BUTTON_A, BUTTON_DOWN, BUTTON_A, BUTTON_Y});
    EXPECT_EQ(app_state.cheats[0].address, 0x1111);
    EXPECT_EQ(app_state.cheats[1].address, 0x6147);
    EXPECT_EQ(app_state.cheats[3].address, 0x6146);
    fill_all_cheats();
    current_cheat = 7;
    run_menu({BUTTON_A, BUTTON_UP, BUTTON_A, BUTTON_Y});
    EXPECT_EQ(app_state.cheats[7].address, 0x6146);
    EXPECT_EQ(app_state.cheats[6].address, 0x1806);

    // Without a list the only line cannot be imported.
    reset_import_lines();
    fs::remove(home / "cheat.txt");
    EXPECT_EQ(run_view(0, {BUTTON_A, BUTTON_SELECT}), 0);
    // The address is the one fill_all_cheats gave entry 0, so A on that line took nothing.
    EXPECT_EQ(app_state.cheats[0].address, 0x1800);
}

// Row 14 leaves with A as well as with LEFT. run_menu checks in each case that the scripted
// buttons were enough to get out.
TEST_F(CheatMenu, WaysOut) {
    // LTRIGGER opens the keyboard menu, left with Y, and the cheat menu is left with it.
    const struct {
        int row;
        std::vector<uint32_t> buttons;
    } cases[] = {{0, {BUTTON_Y}},     {0, {BUTTON_SELECT}}, {14, {BUTTON_A}},
                 {14, {BUTTON_LEFT}}, {3, {BUTTON_LTRIGGER, BUTTON_Y}}};
    for (const auto& c : cases) {
        cheat_cursor = c.row;
        run_menu({c.buttons.begin(), c.buttons.end()});
    }

    // RTRIGGER resets the list and stays.
    fill_all_cheats();
    // Y is needed after RTRIGGER, because the reset itself does not leave the menu.
    run_menu({BUTTON_RTRIGGER, BUTTON_Y});
    for (const CheatEntry& e : app_state.cheats) EXPECT_EQ(e.state, 0);
}

// The menu ends the process itself, so it runs in a child whose exit code is checked. The second
// case opens the import view from row 8 and shows that the same buttons work inside it.
TEST_F(CheatMenu, StartAndBothTriggersEndTheProgram) {
    EXPECT_EXIT(
        {
            play_menu({QUIT});
            run_cheat_menu();
        },
        testing::ExitedWithCode(0), "");
    write_import_list(3);
    EXPECT_EXIT(
        {
            cheat_cursor = 8;
            play_menu({BUTTON_A, QUIT});
            run_cheat_menu();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(CheatMenu, PictureMarksTheCurrentCheatAndDelete) {
    app_state.cheats[2] = cheat(1, 0x00C5, 0x63, "Power");
    current_cheat = 2;
    cheat_cursor = 0;
    // Counts the pixels of exactly one colour in a strip one text line high, so text is recognised
    // by its colour and place, not by its shape.
    auto count = [](int x, int y, int w, MenuColour colour) {
        const uint16_t pixel = menu_colour(colour);
        int n = 0;
        SDL_LockSurface(screen_surface);
        for (int row = y; row < y + FONT_HEIGHT; ++row) {
            // pitch is in bytes and may exceed the visible width, so the row offset is added to a
            // byte pointer before the cast to 16-bit pixels.
            const auto* line = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(screen_surface->pixels) +
                                                                row * screen_surface->pitch);
            for (int col = x; col < x + w; ++col) n += line[col] == pixel;
        }
        SDL_UnlockSurface(screen_surface);
        return n;
    };
    fill_screen(0);
    draw_cheat_menu();
    for (int i = 0; i < CHEAT_COUNT; ++i) {
        // Cheats are drawn 10 pixels apart from y = 65, so the marked entry 2 is at 85 and no
        // other strip may hold its colour.
        const int pink = count(90, 65 + 10 * i, CHEAT_LINE_WIDTH * FONT_WIDTH, COLOUR_SLOT);
        EXPECT_EQ(pink > 0, i == 2) << i;
    }
    EXPECT_GT(count(10, 125, 54, {255, 255, 0}), 0);  // "Delete : " in yellow
    EXPECT_GT(count(10, 5, 72, COLOUR_CURSOR), 0);

    cheat_cursor = 10;
    // The first picture must be wiped, or its yellow text could still be counted after the cursor
    // has moved to the Delete row.
    fill_screen(0);
    draw_cheat_menu();
    EXPECT_EQ(count(10, 125, 54, {255, 255, 0}), 0);
    EXPECT_GT(count(10, 125, 54, COLOUR_CURSOR), 0);

    char line[CHEAT_LINE_WIDTH + 1];
    cheat_list_line(app_state.cheats[2], line);
    // Lines are padded to a fixed width: 17 characters and 19 spaces make 36. The 24-letter name
    // below fills the same width exactly, 12 + 24. Only an enabled cheat shows the X.
    EXPECT_EQ(std::string(line), "[X] 00C5-63 Power" + std::string(19, ' '));
    cheat_list_line(cheat(2, 0xABCD, 0x0F, "ABCDEFGHIJKLMNOPQRSTUVWX"), line);
    EXPECT_EQ(std::string(line), "[ ] ABCD-0F ABCDEFGHIJKLMNOPQRSTUVWX");
    // An empty entry keeps the columns but leaves address and value blank.
    cheat_list_line(app_state.cheats[0], line);
    EXPECT_EQ(std::string(line), "[ ]     -   Empty" + std::string(19, ' '));
}
