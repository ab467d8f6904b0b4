#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "core/Bridge.h"
#include "core/Region.h"
#include "support/screen.h"
#include "host/buttons.h"
#include "core/HighScore.h"
#include "core/Memory.h"
#include "core/SaveKey.h"
#include "core/Zenthorix.h"
#include "host/clock.h"
#include "menus/settings.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_screen::open();
    }
    static void TearDownTestSuite() { test_screen::close(); }

    void SetUp() override {
        char pattern[] = "/tmp/zen_settings_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directory(home / "set");
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        std::strcpy(app_state.game_name, "Racer");
        set_cpu_clock(200);
        app_state.applied_cpu_clock = 200;
        app_state.skip_max_frame = 0;
        reset_settings();
    }
    void TearDown() override {
        fs::remove_all(home);
        reset_settings();
    }

    fs::path settings_file() const { return home / "set" / "Racer.set"; }

    fs::path home;
};

// The settings that a file or the menu can change, for before/after comparisons.
Settings current() {
    return {app_state.snd_enable, app_state.view_fps,     app_state.speed_limiter, app_state.skip_max_frame,
            app_state.render_mode, app_state.bixmor_trans, app_state.vsync,         app_state.cpu_clock,
            app_state.tv_standard, app_state.hsc_mode,  app_state.savekey_mode};
}

bool same(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(SettingsSteps, RowRules) {
    struct Case {
        int row;
        int Settings::*field;
        int before, direction, after;
    };
    const Case cases[] = {
        {0, &Settings::snd_enable, 1, +1, 0},     {0, &Settings::snd_enable, 0, -1, 1},
        {0, &Settings::snd_enable, 0, 0, 1},      {1, &Settings::view_fps, 0, +1, 1},
        {5, &Settings::bixmor_trans, 1, 0, 0},    {6, &Settings::vsync, 0, -1, 1},
        {2, &Settings::speed_limiter, 60, +1, 0}, {2, &Settings::speed_limiter, 0, +1, 1},
        {2, &Settings::speed_limiter, 30, 0, 29}, {2, &Settings::speed_limiter, 30, -1, 29},
        {2, &Settings::speed_limiter, 0, -1, 60}, {2, &Settings::speed_limiter, 0, 0, 60},
        {3, &Settings::skip_max_frame, 24, +1, 25}, {3, &Settings::skip_max_frame, 25, +1, 25},
        {3, &Settings::skip_max_frame, 0, -1, 0},   {3, &Settings::skip_max_frame, 5, 0, 4},
        {4, &Settings::render_mode, 0, +1, 0},    {4, &Settings::render_mode, 0, -1, 0},
        {4, &Settings::render_mode, -3, +1, -2},  {4, &Settings::render_mode, 5, -1, 4},
        {4, &Settings::render_mode, 5, +1, 0},    {4, &Settings::render_mode, -3, 0, 0},
        // The save devices: auto, on, off round and round; a stray value starts at auto.
        {9, &Settings::hsc_mode, 0, +1, 1},       {9, &Settings::hsc_mode, 2, +1, 0},
        {9, &Settings::hsc_mode, 0, -1, 2},       {9, &Settings::hsc_mode, 1, 0, 2},
        {9, &Settings::hsc_mode, 7, -1, 0},       {10, &Settings::savekey_mode, 1, +1, 2},
        {10, &Settings::savekey_mode, -1, +1, 0},
        {7, &Settings::cpu_clock, 200, -1, 200},  {7, &Settings::cpu_clock, 200, 0, 200},
        {7, &Settings::cpu_clock, 430, +1, 430},  {7, &Settings::cpu_clock, 300, +1, 310},
        {7, &Settings::cpu_clock, 425, +1, 430},  {7, &Settings::cpu_clock, 205, -1, 200},
        {7, &Settings::cpu_clock, 1000, +1, 430}, {7, &Settings::cpu_clock, 1000, -1, 990},
        // auto, NTSC, PAL round; a value no menu writes starts from auto
        {8, &Settings::tv_standard, 0, +1, 1},    {8, &Settings::tv_standard, 2, +1, 0},
        {8, &Settings::tv_standard, 0, -1, 2},    {8, &Settings::tv_standard, 1, 0, 2},
        {8, &Settings::tv_standard, 9, +1, 1},    {8, &Settings::tv_standard, -4, -1, 2},
    };
    for (const Case& c : cases) {
        Settings s{};
        s.*c.field = c.before;
        step_setting(s, c.row, c.direction);
        Settings expected{};
        expected.*c.field = c.after;
        EXPECT_TRUE(same(s, expected)) << "row " << c.row << " from " << c.before << " dir " << c.direction
                                       << " gives " << s.*c.field << ", want " << c.after;
    }
    // Rows without a value are no steps.
    for (int row = SETTINGS_LOAD_ROW; row < SETTINGS_ROWS; ++row) {
        Settings s{1, 1, 30, 3, 0, 1, 1, 300, 2, 1, 2};
        const Settings before = s;
        step_setting(s, row, +1);
        EXPECT_TRUE(same(s, before)) << row;
    }
}

TEST_F(SettingsTest, ReaderTakesKeysWithoutCaseAndSkipsTheRest) {
    // A 600-character comment line: its tail must not be read as a setting of its own.
    const std::string long_comment = "#" + std::string(599, 'c');
    write_file(settings_file(),
               "HUX_CPU_CLOCK=300\n"
               "hux_cpu_clock = 400\n"          // key ends with a space: ignored
               "#atari_vsync=1\n"               // comment
               "atari_speed_limiter=  45\n"     // white space before the number
               "bixmor_trans=abc\n"             // no digits: 0
               "atari_view_fps=1\r\n"           // carriage return cut
               "atari_snd_enable\n"             // no "="
               "hux_reverse_analog=1\n"         // not a setting of this file
               "hux_skip_max_frame=3\n"
               "Hux_Skip_Max_Frame=7\n"         // the later line wins
               "atari_render_mode=5\n"          // stored without a range check
               + long_comment.substr(0, 511) + "atari_vsync=1" + long_comment.substr(511) + "\n" +
               "atari_snd_enable=0");           // last line without line feed
    EXPECT_EQ(read_settings_file(settings_file().c_str()), 0);
    EXPECT_EQ(app_state.cpu_clock, 300);
    EXPECT_EQ(app_state.applied_cpu_clock, 300);
    EXPECT_EQ(current_mhz, 300);
    EXPECT_EQ(app_state.vsync, 0);
    EXPECT_EQ(app_state.speed_limiter, 45);
    EXPECT_EQ(app_state.bixmor_trans, 0);
    EXPECT_EQ(app_state.view_fps, 1);
    EXPECT_EQ(app_state.reverse_analog, 0);
    EXPECT_EQ(app_state.skip_max_frame, 7);
    EXPECT_EQ(app_state.render_mode, 5);
    EXPECT_EQ(app_state.snd_enable, 0);
}

TEST_F(SettingsTest, MissingFileChangesNothingQuietly) {
    app_state.cpu_clock = 300;  // wanted but not applied: a missing file must not apply it
    const Settings before = current();
    EXPECT_EQ(read_settings_file((home / "set" / "none.set").c_str()), 0);
    EXPECT_EQ(read_settings_file((home / "nofolder" / "none.set").c_str()), 0);
    EXPECT_TRUE(same(current(), before));
    EXPECT_EQ(app_state.applied_cpu_clock, 200);
}

// A game brings its own file or the defaults, never what the game before it left.
TEST_F(SettingsTest, GameSettingsStartFromTheDefaults) {
    const Settings left_behind = {0, 1, 0, 7, 0, 0, 1, 400, 2, 1, 1};
    apply_settings(left_behind);
    apply_cpu_clock(400);
    read_game_settings();  // no file for this game
    EXPECT_TRUE(same(current(), DEFAULT_SETTINGS));
    EXPECT_EQ(app_state.applied_cpu_clock, 200);

    std::ofstream(settings_file()) << "atari_speed_limiter=30\nhux_cpu_clock=300\n";
    apply_settings(left_behind);
    read_game_settings();
    Settings expected = DEFAULT_SETTINGS;
    expected.speed_limiter = 30;
    expected.cpu_clock = 300;
    EXPECT_TRUE(same(current(), expected));
    EXPECT_EQ(app_state.applied_cpu_clock, 300);
}

TEST_F(SettingsTest, UnreadableFileIsAFailure) {
    const Settings before = current();
    // A folder opens on this system but reads nothing.
    fs::create_directory(settings_file());
    EXPECT_EQ(read_settings_file(settings_file().c_str()), 1);
    const std::string too_long = home.string() + std::string(256, '/') + "set/x.set";
    EXPECT_EQ(read_settings_file(too_long.c_str()), 1);
    EXPECT_EQ(read_settings_file(nullptr), 1);
    EXPECT_TRUE(same(current(), before));
}

TEST_F(SettingsTest, WriterPutsTheLinesInOrder) {
    app_state.cpu_clock = 330;
    app_state.bixmor_trans = 0;
    app_state.skip_max_frame = 4;
    app_state.view_fps = 1;
    app_state.snd_enable = 0;
    app_state.render_mode = 0;
    app_state.vsync = 1;
    app_state.speed_limiter = 0;
    app_state.tv_standard = 2;
    app_state.hsc_mode = 1;
    app_state.savekey_mode = 2;
    ASSERT_EQ(write_settings_file(), 0);
    EXPECT_EQ(read_file(settings_file()),
              "hux_cpu_clock=330\n"
              "bixmor_trans=0\n"
              "hux_skip_max_frame=4\n"
              "atari_view_fps=1\n"
              "atari_snd_enable=0\n"
              "atari_render_mode=0\n"
              "atari_vsync=1\n"
              "atari_speed_limiter=0\n"
              "atari_tv_standard=2\n"
              "atari_hsc=1\n"
              "atari_savekey=2\n");
    EXPECT_FALSE(fs::exists(home / "set" / "Racer.set.tmp"));

    // What was written reads back.
    const Settings written = current();
    app_state.skip_max_frame = 0;
    reset_settings();
    read_game_settings();
    EXPECT_TRUE(same(current(), written));
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
    write_file(settings_file(), "hux_cpu_clock=250\n");
    // The new file is built beside the old one; when that cannot be done, nothing changes.
    fs::create_directory(home / "set" / "Racer.set.tmp");
    EXPECT_EQ(write_settings_file(), 1);
    EXPECT_EQ(read_file(settings_file()), "hux_cpu_clock=250\n");
    fs::remove(home / "set" / "Racer.set.tmp");

    // A finished file that cannot take the old one's place is not left behind.
    fs::remove(settings_file());
    fs::create_directories(settings_file() / "inside");
    EXPECT_EQ(write_settings_file(), 1);
    EXPECT_FALSE(fs::exists(home / "set" / "Racer.set.tmp"));

    fs::remove_all(home / "set");
    EXPECT_EQ(write_settings_file(), 1);
}

TEST_F(SettingsTest, PathsUpTo255CharactersWork) {
    // Extra slashes lengthen the path without changing the folder it names.
    const std::string tail = "/set/Racer.set";
    const std::string padded = home.string() + std::string(255 - home.string().size() - tail.size(), '/');
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", padded.c_str());
    app_state.speed_limiter = 12;
    EXPECT_EQ(write_settings_file(), 0);
    EXPECT_EQ(read_file(settings_file()).find("atari_speed_limiter=12\n") != std::string::npos, true);
    app_state.speed_limiter = 60;
    read_game_settings();
    EXPECT_EQ(app_state.speed_limiter, 12);

    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s/", padded.c_str());
    app_state.speed_limiter = 33;
    EXPECT_EQ(write_settings_file(), 1);
    read_game_settings();  // a file that cannot be named is no file: the defaults
    EXPECT_EQ(app_state.speed_limiter, 60);
    EXPECT_NE(read_file(settings_file()).find("atari_speed_limiter=12\n"), std::string::npos);
}

TEST_F(SettingsTest, ResetKeepsSkipFrameAndRestoresTheClock) {
    app_state.cpu_clock = 400;
    apply_cpu_clock(400);
    EXPECT_EQ(app_state.applied_cpu_clock, 400);
    EXPECT_EQ(current_mhz, 400);
    app_state.bixmor_trans = 0;
    app_state.speed_limiter = 10;
    app_state.snd_enable = 0;
    app_state.render_mode = 2;
    app_state.vsync = 1;
    app_state.view_fps = 1;
    app_state.screenshot_index = 7;
    app_state.skip_max_frame = 9;
    reset_settings();
    EXPECT_TRUE(same(current(), Settings{1, 0, 60, 9, 0, 1, 0, 200, 0, 0, 0}));
    EXPECT_EQ(app_state.screenshot_index, 7);  // numbering follows the files, not the settings
    EXPECT_EQ(app_state.applied_cpu_clock, 200);
    EXPECT_EQ(current_mhz, 200);
}

TEST_F(SettingsTest, MenuEditsWorkingCopyUntilStored) {
    app_state.skip_countdown = 5;
    load_settings_copy();
    settings_cursor = 0;
    EXPECT_EQ(settings_menu_act(BUTTON_RIGHT), MENU_KEEP);
    EXPECT_EQ(settings_copy.snd_enable, 0);
    // LEFT with UP held is no value step; UP from row 0 wraps to the last row.
    EXPECT_EQ(settings_menu_act(BUTTON_LEFT | BUTTON_UP), MENU_KEEP);
    EXPECT_EQ(settings_copy.snd_enable, 0);
    EXPECT_EQ(settings_cursor, SETTINGS_ROWS - 1);
    EXPECT_EQ(settings_menu_act(BUTTON_DOWN), MENU_KEEP);
    EXPECT_EQ(settings_cursor, 0);

    // Y leaves without storing.
    EXPECT_EQ(settings_menu_act(BUTTON_Y), MENU_LEAVE);
    EXPECT_EQ(app_state.snd_enable, 1);
    EXPECT_EQ(app_state.skip_countdown, 5);

    // SELECT stores the copy and applies its clock.
    load_settings_copy();
    settings_cursor = 0;
    settings_menu_act(BUTTON_A);
    settings_cursor = 7;
    settings_menu_act(BUTTON_RIGHT);
    settings_menu_act(BUTTON_RIGHT);
    EXPECT_EQ(app_state.cpu_clock, 200);
    EXPECT_EQ(settings_menu_act(BUTTON_SELECT), MENU_LEAVE);
    EXPECT_EQ(app_state.snd_enable, 0);
    EXPECT_EQ(app_state.cpu_clock, 220);
    EXPECT_EQ(app_state.applied_cpu_clock, 220);
    EXPECT_EQ(app_state.skip_countdown, 0);

    // "Back to Menu" stores too.
    settings_cursor = SETTINGS_ROWS - 1;  // "Back to Menu"
    settings_copy.vsync = 1;
    EXPECT_EQ(settings_menu_act(BUTTON_B), MENU_LEAVE);
    EXPECT_EQ(app_state.vsync, 1);
}

// Leaving the menu with another TV standard restarts the game in it.
TEST_F(SettingsTest, ChangingTheTvStandardRestartsTheGameInIt) {
    ASSERT_EQ(bridge_load_cartridge(DEFAULT_CART), 0);
    ASSERT_EQ(Region::standard, Region::NTSC);
    load_settings_copy();
    settings_cursor = 8;
    EXPECT_EQ(settings_menu_act(BUTTON_LEFT), MENU_KEEP);  // auto to PAL
    EXPECT_EQ(Region::standard, Region::NTSC);             // only the copy changed
    EXPECT_EQ(settings_menu_act(BUTTON_SELECT), MENU_LEAVE);
    EXPECT_EQ(app_state.tv_standard, int(Region::TV_PAL));
    EXPECT_EQ(Region::standard, Region::PAL);
    EXPECT_EQ(Region::scanlines, 313);
    load_settings_copy();
    settings_copy.tv_standard = Region::TV_AUTO;
    store_settings_copy();
    EXPECT_EQ(Region::standard, Region::NTSC);
}

TEST_F(SettingsTest, SaveRowStoresAndWrites) {
    load_settings_copy();
    settings_copy.speed_limiter = 0;
    settings_copy.cpu_clock = 250;
    settings_cursor = SETTINGS_LOAD_ROW + 1;
    EXPECT_EQ(settings_menu_act(BUTTON_A), MENU_FORGET);
    EXPECT_EQ(app_state.speed_limiter, 0);
    EXPECT_EQ(app_state.applied_cpu_clock, 250);
    const std::string text = read_file(settings_file());
    EXPECT_NE(text.find("hux_cpu_clock=250\n"), std::string::npos);
    EXPECT_NE(text.find("atari_speed_limiter=0\n"), std::string::npos);
}

TEST_F(SettingsTest, RtriggerResetsAndLeaves) {
    app_state.skip_max_frame = 3;
    app_state.vsync = 1;
    load_settings_copy();
    settings_copy.snd_enable = 0;
    EXPECT_EQ(settings_menu_act(BUTTON_RTRIGGER | BUTTON_LEFT), MENU_LEAVE);
    EXPECT_TRUE(same(current(), Settings{1, 0, 60, 3, 0, 1, 0, 200, 0, 0, 0}));
    EXPECT_TRUE(same(settings_copy, current()));
}

// The save-device keys reach the core's choice; a file without them (every file
// written before) leaves both devices to the game. Leaving the menu with a device
// plugged in or out restarts the game with it; an unchanged choice does not.
TEST_F(SettingsTest, SaveDeviceKeysReachTheCore) {
    write_file(settings_file(), "ATARI_HSC=2\natari_savekey=1\n");
    read_game_settings();
    EXPECT_EQ(app_state.hsc_mode, 2);
    EXPECT_EQ(HighScore::setting, HighScore::DEVICE_OFF);
    EXPECT_EQ(SaveKey::setting, HighScore::DEVICE_ON);
    write_file(settings_file(), "atari_vsync=1\n");
    read_game_settings();
    EXPECT_EQ(HighScore::setting, HighScore::DEVICE_AUTO);
    EXPECT_EQ(SaveKey::setting, HighScore::DEVICE_AUTO);

    ASSERT_EQ(bridge_load_cartridge(DEFAULT_CART), 0);  // asks for neither
    ASSERT_FALSE(HighScore::mapped);
    Memory::ram_array[0x1800] = 0x77;  // gone only if the console restarts
    load_settings_copy();
    settings_cursor = SETTINGS_LOAD_ROW - 2;
    settings_menu_act(BUTTON_RIGHT);
    EXPECT_EQ(HighScore::setting, HighScore::DEVICE_AUTO) << "only the stored copy counts";
    settings_menu_act(BUTTON_SELECT);
    EXPECT_EQ(HighScore::setting, HighScore::DEVICE_ON);
    EXPECT_TRUE(HighScore::mapped);
    EXPECT_EQ(Memory::ram_array[0x3900], 0xC6);
    EXPECT_NE(Memory::ram_array[0x1800], 0x77);

    Memory::ram_array[0x1800] = 0x77;
    load_settings_copy();
    settings_copy.savekey_mode = HighScore::DEVICE_OFF;  // the game has none anyway
    store_settings_copy();
    EXPECT_EQ(Memory::ram_array[0x1800], 0x77);
    settings_copy.savekey_mode = HighScore::DEVICE_ON;
    store_settings_copy();
    EXPECT_TRUE(SaveKey::attached);
    EXPECT_NE(Memory::ram_array[0x1800], 0x77);
    reset_settings();
    Zenthorix::close();
}
