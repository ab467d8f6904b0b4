/*
 * Checks that key maps and joystick settings survive the trip to disk and back, and what the
 * readers make of unusual text. Tests work in a fresh folder made by the fixture, create files
 * with write_file() or the writers under test, and compare the file text or the global maps and
 * app_state. The readers, writers and save calls return 0 for success and 1 for failure. The
 * low-level ones take a path; the game-level ones derive it from home_dir and game_name in
 * app_state.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "input/mapping.h"
#include "input/mapping_files.h"
#include "tests/support/files.h"

namespace {

using test_files::exists;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Points at the live global maps, so writing through MAPS changes the maps themselves. The order 0
// standard, 1 left, 2 right matches DEFAULTS and Change::map.
int* const MAPS[3] = {standard_map, left_map, right_map};
const int* const DEFAULTS[3] = {DEFAULT_STANDARD_MAP, DEFAULT_LEFT_MAP, DEFAULT_RIGHT_MAP};

void fill_maps(int value) {
    for (int* map : MAPS)
        for (int k = 0; k < HOST_KEY_COUNT; ++k) map[k] = value;
}

class MappingFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() replaces the X's in place, so this has to be a writable array and not a string
        // literal.
        char name[] = "/tmp/zen_mapfiles_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        set_default_key_maps();
        left_shift = right_shift = 0;
        app_state.reverse_analog = 0;
        app_state.auto_fire_period = 10;
        app_state.auto_fire_button = 0;
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Returns a temporary string whose c_str() is valid only until the end of the full expression,
    // so callers pass it on directly instead of storing it.
    std::string path(const char* name) const { return dir + "/" + name; }

    std::string dir;
};

struct Change {
    int map;  // 0 standard, 1 left, 2 right
    int key;
    int value;
};
struct ReadCase {
    const char* text;
    std::vector<Change> changes;  // every other entry keeps its built-in value
};

// A prefix picks the map, L_ for left, R_ for right, none for standard, and the rest of the name
// picks the key: l_y=5 sets entry 7 of the left map. All 51 entries are compared after a read, so
// a line that changes a wrong entry is caught as well.
TEST_F(MappingFilesTest, KeyMapLineRules) {
    const ReadCase cases[] = {
        {"B=26\n", {{0, 6, C_SCREEN}}},
        {"b=26\n", {{0, 6, 26}}},                  // names without regard to case
        {"l_y=5\n", {{1, 7, 5}}},
        {"R_Joy_Left=9", {{2, 16, 9}}},             // no line end at the end of the file
        {"X=12abc\n", {{0, 4, 12}}},               // atoi stops at the letters
        {"A= -3\n", {{0, 5, -3}}},                 // leading blanks and a sign
        {"A=abc\n", {{0, 5, 0}}},                  // no digits read as 0
        {"A=99999999999\nB=-99999999999\n", {{0, 5, INT_MAX}, {0, 6, INT_MIN}}},  // out of range: saturated
        {"B=1\nB=2\nB=7\n", {{0, 6, 7}}},          // the last occurrence counts
        {"#B=26\n", {}},                           // comment
        {"B =26\n", {}},                           // a blank becomes part of the name
        {"B26\n", {}},                             // no equals sign
        {"FOO=3\nL_=4\n=5\n", {}},                 // unknown names
        {"#x\r\nB=26\r\nA=1\r\n", {{0, 6, 26}, {0, 5, 1}}},  // CR LF
        {"#x\rB=26\rY=3\r", {{0, 6, 26}, {0, 7, 3}}},        // CR alone
    };
    for (const ReadCase& c : cases) {
        write_file(path("t.kbd"), c.text);
        fill_maps(99);  // reading starts from the built-in maps, not from these
        left_shift = 1;
        ASSERT_EQ(read_key_map_file(path("t.kbd").c_str()), 0) << c.text;
        EXPECT_EQ(left_shift, 0) << c.text;
        for (int m = 0; m < 3; ++m) {
            for (int k = 0; k < HOST_KEY_COUNT; ++k) {
                int expected = DEFAULTS[m][k];
                for (const Change& change : c.changes)
                    if (change.map == m && change.key == k) expected = change.value;
                EXPECT_EQ(MAPS[m][k], expected) << c.text << " map " << m << " key " << k;
            }
        }
    }
}

TEST_F(MappingFilesTest, OverlongLineIsReadInPieces) {
    // 511 characters fill the buffer; the rest of the line is read as a line of its own.
    std::string text = "B=1" + std::string(508, 'x') + "Y=3\nA=2\n";
    // The 3 + 508 characters end the first piece just before Y. With one x fewer, Y would close
    // that piece, the next would start with =3, and entry 7 would keep its default.
    write_file(path("t.kbd"), text);
    ASSERT_EQ(read_key_map_file(path("t.kbd").c_str()), 0);
    EXPECT_EQ(standard_map[6], 1);
    EXPECT_EQ(standard_map[7], 3);
    EXPECT_EQ(standard_map[5], 2);
}

TEST_F(MappingFilesTest, MissingKeyMapFileFailsAndOnlyClearsTheShifts) {
    fill_maps(7);
    right_shift = 1;
    EXPECT_EQ(read_key_map_file(path("none.kbd").c_str()), 1);
    EXPECT_EQ(right_shift, 0);
    for (int* map : MAPS)
        for (int k = 0; k < HOST_KEY_COUNT; ++k) EXPECT_EQ(map[k], 7);
}

TEST_F(MappingFilesTest, KeyMapFileOfTheBuiltInMaps) {
    ASSERT_EQ(write_key_map_file(path("d.kbd").c_str()), 0);
    const std::string text = read_file(path("d.kbd"));
    EXPECT_EQ(text.rfind("UP=3\nRIGHT=0\nDOWN=2\nLEFT=1\nX=15\nA=5\nB=4\nY=16\nSELECT=-1\n"
                         "START=-1\nLTRIGGER=-2\nRTRIGGER=-3\nJOY_FIRE=4\nJOY_UP=3\n",
                         0),
              0u);
    EXPECT_NE(text.find("\nL_UP=3\nL_RIGHT=0\n"), std::string::npos);
    EXPECT_NE(text.find("\nL_X=20\n"), std::string::npos);
    EXPECT_NE(text.find("\nR_RIGHT=24\n"), std::string::npos);
    const std::string tail = "R_JOY_LEFT=1\n";
    EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0);
    // One line per entry: 3 maps of 17 keys.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
    // The text goes to a .tmp file that then takes the final name, so none may be left over.
    EXPECT_FALSE(exists(path("d.kbd.tmp")));
}

TEST_F(MappingFilesTest, KeyMapRoundTripOfAll51Entries) {
    // The values run from -3 to 27 and so include negative codes; entry 50 gets 50 % 31 - 3 = 16.
    // Neighbouring entries differ, which exposes values that slip by one line.
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < HOST_KEY_COUNT; ++k) MAPS[m][k] = (m * HOST_KEY_COUNT + k) % 31 - 3;
    ASSERT_EQ(write_key_map_file(path("r.kbd").c_str()), 0);
    set_default_key_maps();
    ASSERT_EQ(read_key_map_file(path("r.kbd").c_str()), 0);
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < HOST_KEY_COUNT; ++k)
            EXPECT_EQ(MAPS[m][k], (m * HOST_KEY_COUNT + k) % 31 - 3) << m << " " << k;
}

TEST_F(MappingFilesTest, JoystickFileWriteAndRead) {
    app_state.reverse_analog = 1;
    app_state.auto_fire_period = 4;
    app_state.auto_fire_button = 1;
    ASSERT_EQ(write_joystick_file(path("j.joy").c_str()), 0);
    EXPECT_EQ(read_file(path("j.joy")),
              "hux_reverse_analog=1\natari_auto_fire_period=4\natari_auto_fire_button=1\n");
    app_state.reverse_analog = 0;
    app_state.auto_fire_period = 10;
    app_state.auto_fire_button = 0;
    ASSERT_EQ(read_joystick_file(path("j.joy").c_str()), 0);
    EXPECT_EQ(app_state.reverse_analog, 1);
    EXPECT_EQ(app_state.auto_fire_period, 4);
    EXPECT_EQ(app_state.auto_fire_button, 1);
}

// Unlike the key map reader, which starts from the built-in maps, this one keeps the current value
// of a setting the file does not name. Upper-case names match too.
TEST_F(MappingFilesTest, JoystickFileChangesOnlyWhatItNames) {
    app_state.reverse_analog = 1;
    app_state.auto_fire_button = 1;
    write_file(path("p.joy"), "ATARI_AUTO_FIRE_PERIOD=19\n");
    ASSERT_EQ(read_joystick_file(path("p.joy").c_str()), 0);
    EXPECT_EQ(app_state.auto_fire_period, 19);
    EXPECT_EQ(app_state.reverse_analog, 1);
    EXPECT_EQ(app_state.auto_fire_button, 1);
    EXPECT_EQ(read_joystick_file(path("none.joy").c_str()), 1);
}

// Numbers out of range move to the nearest end: the period stays within 0 to 19 and the button
// within 0 to 1, so 25 becomes 19 and -1 becomes 0.
TEST_F(MappingFilesTest, JoystickValuesAreKeptInRange) {
    write_file(path("o.joy"), "atari_auto_fire_period=25\natari_auto_fire_button=3\n");
    ASSERT_EQ(read_joystick_file(path("o.joy").c_str()), 0);
    EXPECT_EQ(app_state.auto_fire_period, 19);
    EXPECT_EQ(app_state.auto_fire_button, 1);
    write_file(path("o.joy"), "atari_auto_fire_period=-1\natari_auto_fire_button=-99999999999\n");
    ASSERT_EQ(read_joystick_file(path("o.joy").c_str()), 0);
    EXPECT_EQ(app_state.auto_fire_period, 0);
    EXPECT_EQ(app_state.auto_fire_button, 0);
}

// Writers build the text in a .tmp file and rename it at the end. A failure at either step must
// return 1 and leave what stood under the final name as it was.
TEST_F(MappingFilesTest, FailedWriteKeepsTheOldFile) {
    write_file(path("old.kbd"), "B=26\n");
    write_file(path("old.joy"), "atari_auto_fire_period=3\n");
    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_EQ(mkdir(path("old.kbd.tmp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("old.joy.tmp").c_str(), 0755), 0);
    EXPECT_EQ(write_key_map_file(path("old.kbd").c_str()), 1);
    EXPECT_EQ(write_joystick_file(path("old.joy").c_str()), 1);
    EXPECT_EQ(read_file(path("old.kbd")), "B=26\n");
    EXPECT_EQ(read_file(path("old.joy")), "atari_auto_fire_period=3\n");

    // The complete file cannot take the old one's place: nothing is left behind.
    ASSERT_EQ(mkdir(path("folder.kbd").c_str(), 0755), 0);
    write_file(path("folder.kbd/keep"), "x");
    EXPECT_EQ(write_key_map_file(path("folder.kbd").c_str()), 1);
    EXPECT_FALSE(exists(path("folder.kbd.tmp")));
    EXPECT_TRUE(exists(path("folder.kbd/keep")));

    EXPECT_EQ(write_key_map_file(path("missing/x.kbd").c_str()), 1);
    EXPECT_EQ(write_joystick_file(path("missing/x.joy").c_str()), 1);
}

// Key maps go to the kbd folder and joystick settings to joy, named after game_name with its blank
// kept. Saving does not create these folders, so it fails until the test makes them.
TEST_F(MappingFilesTest, GameFilesLiveUnderTheHomeFolder) {
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", dir.c_str());
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "%s", "Pitfall II");
    // Without the folders nothing can be saved, and loading changes nothing.
    EXPECT_EQ(save_game_key_map(), 1);
    EXPECT_EQ(save_game_joystick(), 1);
    ASSERT_EQ(mkdir(path("kbd").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("joy").c_str(), 0755), 0);

    standard_map[6] = C_SCREEN;
    app_state.auto_fire_period = 2;
    ASSERT_EQ(save_game_key_map(), 0);
    ASSERT_EQ(save_game_joystick(), 0);
    EXPECT_TRUE(exists(path("kbd/Pitfall II.kbd")));
    EXPECT_TRUE(exists(path("joy/Pitfall II.joy")));

    set_default_key_maps();
    app_state.auto_fire_period = 10;
    load_game_key_map();
    load_game_joystick();
    EXPECT_EQ(standard_map[6], C_SCREEN);
    EXPECT_EQ(app_state.auto_fire_period, 2);

    // Another game without files plays with the defaults, not with what the last one left.
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "%s", "other");
    left_shift = 1;
    app_state.reverse_analog = 1;
    load_game_key_map();
    load_game_joystick();
    EXPECT_EQ(left_shift, 0);
    for (int k = 0; k < HOST_KEY_COUNT; ++k) {
        EXPECT_EQ(standard_map[k], DEFAULT_STANDARD_MAP[k]) << k;
        EXPECT_EQ(left_map[k], DEFAULT_LEFT_MAP[k]) << k;
        EXPECT_EQ(right_map[k], DEFAULT_RIGHT_MAP[k]) << k;
    }
    EXPECT_EQ(app_state.auto_fire_period, 10);
    EXPECT_EQ(app_state.reverse_analog, 0);

    // A joystick file naming only the period gets the defaults for the rest.
    write_file(path("joy/other.joy"), "atari_auto_fire_period=3\n");
    // load_game_joystick() falls back to the defaults for settings the file leaves out, so this 1
    // does not survive, although read_joystick_file() alone would keep it.
    app_state.reverse_analog = 1;
    load_game_joystick();
    EXPECT_EQ(app_state.auto_fire_period, 3);
    EXPECT_EQ(app_state.reverse_analog, 0);

    // The fixture does not reset these two strings, so they are set back by hand; home_dir would
    // otherwise name a folder that TearDown deletes.
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", ".");
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "%s", "default");
}

}  // namespace
