/*
 * Checks the keyboard mapping menu: the helpers that step, name and order its values, whole menu
 * runs fed with scripted presses, and the mapping files it writes. A run edits keyboard_copy, and
 * edited_map tells which of its three maps is being changed. SELECT or a save carries the copy
 * into standard_map, left_map and right_map, while the hot-key and reset rows change those live
 * maps directly. Maps, cursor and edited_map are globals that survive a run, so the fixture resets
 * them and points app_state.home_dir at a new temporary folder.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "input/bixmor.h"
#include "input/key_maps.h"
#include "input/mapping_files.h"
#include "menus/keyboard_menu.h"
#include "support/buttons.h"

namespace fs = std::filesystem;

namespace {

// The last press has to leave the menu. A script that ends too early is caught by the check on
// exhausted.
void run_with(std::vector<test_buttons::Step> buttons) {
    test_buttons::play(std::move(buttons));
    run_keyboard_menu();
    EXPECT_FALSE(test_buttons::script().exhausted);
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the names are sorted to make the result comparable.
// Everything in the folder is listed, including a leftover temporary file.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class KeyboardMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_default_key_maps();
        // Row 17 is not a key row. Tests that edit a key move the cursor first, and the one for
        // START relies on beginning here.
        keyboard_cursor = 17;
        edited_map = UNASSIGNED;
        bixmor_reset_state();
        char pattern[] = "/tmp/zen_kbd_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directory(home / "kbd");
        fs::create_directory(home / "joy");
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        // The mapping files take their names from this: Racer.kbd and Racer.joy.
        std::snprintf(app_state.game_name, sizeof app_state.game_name, "Racer");
    }
    void TearDown() override {
        test_buttons::stop();
        fs::remove_all(home);
    }
    fs::path home;
};

}  // namespace

// Values run in a ring from -3 to 27. Direction 0 keeps a valid value, but one outside the ring is
// brought back in: 40 becomes -3 and -9 becomes 27. At INT_MAX and INT_MIN a plain value +
// direction would overflow, which is undefined for int.
TEST(KeyboardMenu, KeyValuesCycleThroughTheShiftsAndUnassigned) {
    const struct {
        int value, direction, expected;
    } cases[] = {
        {26, +1, 27}, {27, +1, -3}, {-3, +1, -2}, {-2, +1, -1}, {-1, +1, 0},
        {0, -1, -1},  {-3, -1, 27}, {5, 0, 5},    {40, 0, -3},  {-9, 0, 27},  // file values out of range
        {INT_MAX, +1, -3}, {INT_MIN, -1, 27},                                  // and at the ends of int
    };
    for (const auto& c : cases) EXPECT_EQ(cycle_key_value(c.value, c.direction), c.expected) << c.value;
}

// Short texts are filled with spaces to 12 characters; longer ones are kept whole, as "KEY
// -2147483648" with its 15 shows.
TEST(KeyboardMenu, ShownValues) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "J1 RIGHT    "},  {16, "RDIFF       "}, {27, "C_AUTOFIREB "}, {-1, "UNASSIGNED  "},
        {-2, "L MAPPING   "}, {-3, "R MAPPING   "}, {99, "KEY 99      "}, {-7, "KEY -7      "},
        {123456789, "KEY 123456789"}, {INT_MIN, "KEY -2147483648"},
    };
    char text[33];
    for (const auto& c : cases) {
        key_value_text(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
}

// In edited_map, UNASSIGNED stands for the standard map. Forward the order is standard, left,
// right and back to standard; direction 0 goes backward, as -1 does.
TEST(KeyboardMenu, MapOrderAndShiftRule) {
    EXPECT_EQ(next_edited_map(UNASSIGNED, +1), SHIFT_LEFT_MAP);
    EXPECT_EQ(next_edited_map(SHIFT_LEFT_MAP, +1), SHIFT_RIGHT_MAP);
    EXPECT_EQ(next_edited_map(SHIFT_RIGHT_MAP, +1), UNASSIGNED);
    for (int d : {-1, 0}) {
        EXPECT_EQ(next_edited_map(UNASSIGNED, d), SHIFT_RIGHT_MAP);
        EXPECT_EQ(next_edited_map(SHIFT_RIGHT_MAP, d), SHIFT_LEFT_MAP);
        EXPECT_EQ(next_edited_map(SHIFT_LEFT_MAP, d), UNASSIGNED);
    }

    KeyMaps maps{};
    // The same filler everywhere makes any entry that the rule changes stand out.
    for (int k = 0; k < HOST_KEY_COUNT; ++k) maps.standard[k] = maps.left[k] = maps.right[k] = 7;
    maps.standard[5] = SHIFT_LEFT_MAP;
    maps.standard[6] = SHIFT_RIGHT_MAP;
    maps.left[7] = SHIFT_LEFT_MAP;  // only the standard map's shifts spread
    apply_shift_rule(maps);
    EXPECT_EQ(maps.left[5], SHIFT_LEFT_MAP);
    EXPECT_EQ(maps.right[5], SHIFT_LEFT_MAP);
    EXPECT_EQ(maps.left[6], SHIFT_RIGHT_MAP);
    EXPECT_EQ(maps.right[6], SHIFT_RIGHT_MAP);
    EXPECT_EQ(maps.standard[7], 7);
    // left[7] holds a shift, yet the right and standard maps keep their 7 there.
    EXPECT_EQ(maps.right[7], 7);
    EXPECT_EQ(maps.left[4], 7);
}

TEST(KeyboardMenu, RowsEditTheirHostKeysAndSwitchCharactersTranslate) {
    // One host key for each row from 2 to 16, in the order the menu lists them. Row 2 ("Up") edits
    // key 0, row 6 ("B") key 6 and row 9 ("A") key 5.
    const int expected[] = {0, 2, 3, 1, 6, 7, 4, 5, 10, 11, 12, 13, 15, 16, 14};
    for (int row = FIRST_KEY_ROW; row <= LAST_KEY_ROW; ++row)
        EXPECT_EQ(key_row_host_key(row), expected[row - FIRST_KEY_ROW]) << row;
    for (int row : {0, 1, 17, 21}) EXPECT_EQ(key_row_host_key(row), -1);
    const struct {
        uint32_t character;
        int code;
    } keys[] = {{27, 12}, {26, 13}, {25, 14}, {23, 15}, {24, 16}, {'a', -1}, {9, -1}, {'1', -1}};
    for (const auto& k : keys) EXPECT_EQ(keyboard_console_key(k.character), k.code) << k.character;
}

TEST_F(KeyboardMenuTest, YLeavesTheLiveMapsAloneAndSelectStoresTheEdit) {
    keyboard_cursor = 2;  // "Up"
    run_with({BUTTON_RIGHT, BUTTON_RIGHT, BUTTON_Y});
    EXPECT_EQ(standard_map[0], 3);
    // The cursor is still on "Up", and the copy is taken afresh from the live maps: RIGHT gives 3
    // + 1 = 4, not 6, so the two dropped steps are gone. DOWN then moves to row 3, which edits
    // host key 2.
    run_with({BUTTON_RIGHT, BUTTON_DOWN, BUTTON_LEFT, BUTTON_SELECT});
    EXPECT_EQ(standard_map[0], 4);  // J1 UP + 1
    EXPECT_EQ(standard_map[2], 1);  // "Down": J1 DOWN - 1
}

TEST_F(KeyboardMenuTest, ShiftButtonIsCopiedIntoTheMapBeingViewed) {
    keyboard_cursor = 9;  // "A": J1 FIRE2 (5) down to L MAPPING (-2) in seven steps
    run_with({BUTTON_LEFT, BUTTON_LEFT, BUTTON_LEFT, BUTTON_LEFT, BUTTON_LEFT, BUTTON_LEFT, BUTTON_LEFT,
              BUTTON_RTRIGGER, BUTTON_Y});
    // RTRIGGER moved the view from the standard to the left map, and the shift now stands in all
    // three maps of the copy. The copy can still be read after the menu has returned.
    EXPECT_EQ(edited_map, SHIFT_LEFT_MAP);
    EXPECT_EQ(keyboard_copy.standard[5], SHIFT_LEFT_MAP);
    EXPECT_EQ(keyboard_copy.left[5], SHIFT_LEFT_MAP);
    EXPECT_EQ(keyboard_copy.right[5], SHIFT_LEFT_MAP);
    EXPECT_EQ(left_map[5], 18);  // left with Y: nothing stored

    // Editing the left map edits only it; LTRIGGER goes the other way round.
    keyboard_cursor = 2;
    edited_map = SHIFT_LEFT_MAP;
    // RIGHT changes the left map from 3 to 4 before LTRIGGER moves the view back to the standard
    // map. SELECT stores the whole copy, not just the map in view.
    run_with({BUTTON_RIGHT, BUTTON_LTRIGGER, BUTTON_SELECT});
    EXPECT_EQ(edited_map, UNASSIGNED);
    EXPECT_EQ(left_map[0], 4);
    EXPECT_EQ(standard_map[0], 3);
    EXPECT_EQ(right_map[0], 3);
}

TEST_F(KeyboardMenuTest, StartOpensTheKeyboardOnAKeyRowAndItTypesConsoleSwitches) {
    keyboard_cursor = 17;
    // START opens it on "Up". Then, inside: LTRIGGER (numbers), DOWN+LEFT with X is
    // RESET's character, DOWN with A is "8" (no switch); START closes it.
    run_with({BUTTON_START, 0, BUTTON_LTRIGGER, 0, BUTTON_DOWN | BUTTON_LEFT | BUTTON_X, 0, BUTTON_DOWN,
              BUTTON_DOWN | BUTTON_A, 0, BUTTON_START, 0, BUTTON_SELECT});
    EXPECT_EQ(keyboard_cursor, 2);
    EXPECT_EQ(standard_map[0], 12);  // RESET

    // A letter is no console key: nothing changes.
    bixmor_reset_state();
    // The cursor is still on "Up" from the first run, so a typed switch would replace the 12
    // there.
    run_with({BUTTON_START, 0, BUTTON_UP | BUTTON_LEFT | BUTTON_Y, 0, BUTTON_START, 0, BUTTON_SELECT});
    EXPECT_EQ(standard_map[0], 12);
}

TEST_F(KeyboardMenuTest, SaveKeyboardStoresAndWritesTheGameFile) {
    keyboard_cursor = 6;  // "B"
    // RIGHT raises "B" from 4 to 5, and twelve DOWNs go from row 6 to row 18, where A saves.
    run_with({BUTTON_RIGHT, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN,
              BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_DOWN, BUTTON_A, BUTTON_Y});
    EXPECT_EQ(keyboard_cursor, 18);
    EXPECT_EQ(standard_map[6], 5);  // stored by the save, kept though the menu was left with Y
    const std::string saved = read_file(home / "kbd" / "Racer.kbd");
    EXPECT_NE(saved.find("\nB=5\n"), std::string::npos) << saved;
    // With the defaults back in place, the 5 checked below can only have come from the file.
    set_default_key_maps();
    ASSERT_EQ(read_key_map_file((home / "kbd" / "Racer.kbd").c_str()), 0);
    EXPECT_EQ(standard_map[6], 5);
}

TEST_F(KeyboardMenuTest, HotkeysAndResetChangeTheLiveMapsAtOnce) {
    // Two changed entries tell the rows apart: row 19 restores the hot-key entry and leaves the
    // ordinary one at 0, while row 20 puts that one back to 15 as well. Leaving with Y undoes
    // neither.
    right_map[1] = 3;     // a hot-key entry (C_INCFIRE by default)
    standard_map[4] = 0;  // an ordinary one
    keyboard_cursor = 19;
    run_with({BUTTON_A, BUTTON_Y});
    EXPECT_EQ(right_map[1], int(C_INCFIRE));
    EXPECT_EQ(standard_map[4], 0);
    keyboard_cursor = 20;
    run_with({BUTTON_B, BUTTON_Y});
    EXPECT_EQ(standard_map[4], 15);
}

// The files these menus write replace the old ones only once complete.
TEST_F(KeyboardMenuTest, MappingFilesAreReplacedWhole) {
    // Both save functions take no arguments; they find the target through home_dir and game_name,
    // which the fixture sets.
    const struct {
        const char* folder;
        const char* file;
        int (*save)();
    } writers[] = {{"kbd", "Racer.kbd", save_game_key_map}, {"joy", "Racer.joy", save_game_joystick}};
    for (const auto& w : writers) {
        const fs::path target = home / w.folder / w.file;
        const fs::path other_name = home / "old_copy";
        { std::ofstream(target) << "old\n"; }
        // A hard link is a second name for the same file. If the save puts a new file in the
        // target's place, this name keeps the old contents.
        fs::create_hard_link(target, other_name);
        // Written in place, the old contents would change under the second name too.
        ASSERT_EQ(w.save(), 0) << w.file;
        EXPECT_EQ(read_file(other_name), "old\n") << w.file;
        EXPECT_NE(read_file(target), "old\n") << w.file;
        EXPECT_EQ(files_in(home / w.folder), std::vector<std::string>{w.file});
        fs::remove(other_name);

        // A target that cannot be replaced fails and leaves no half-written file beside it.
        fs::remove(target);
        // A folder now has the target's name, and a file cannot be renamed over a folder, so the
        // save must return 1. The listing below then shows that no temporary file stayed behind.
        fs::create_directories(target / "inside");
        EXPECT_EQ(w.save(), 1) << w.file;
        EXPECT_TRUE(fs::is_directory(target / "inside"));
        EXPECT_EQ(files_in(home / w.folder), std::vector<std::string>{w.file});
    }
}
