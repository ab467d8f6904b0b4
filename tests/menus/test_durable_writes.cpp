// Every file the program replaces reaches the card in the order that survives a power
// cut: the new file's data, then its name, then the folder that holds the name.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "cheats/cheats.h"
#include "core/Bridge.h"
#include "core/Zenthorix.h"
#include "editor/editor_buffer.h"
#include "input/mapping_files.h"
#include "menus/settings.h"
#include "menus/slots.h"
#include "tests/support/screen.h"
#include "tests/support/sync_recorder.h"

namespace fs = std::filesystem;
using sync_recorder::Call;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three steps of one replaced file.
std::vector<Call> durable(const fs::path& file) {
    const std::string tmp = file.string() + ".tmp";
    return {{"fsync", tmp, ""}, {"rename", tmp, file.string()}, {"fsync", file.parent_path().string(), ""}};
}

class DurableWriteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_screen::open_with_slots(); }
    static void TearDownTestSuite() { test_screen::close_with_slots(); }
    void SetUp() override {
        char pattern[] = "/tmp/zen_durable_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = fs::canonical(pattern);  // the recorder sees the real path of a synced file
        for (const char* folder : {"save", "set", "kbd", "joy", "cht", "txt", "scr"}) fs::create_directory(home / folder);
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        ASSERT_EQ(bridge_load_cartridge(DEFAULT_CART), 0);
        select_game("roms/Racer");
    }
    void TearDown() override {
        sync_recorder::stop();
        fs::remove_all(home);
    }
    fs::path save(const char* name) const { return home / "save" / name; }

    fs::path home;
};

}  // namespace

TEST_F(DurableWriteTest, SlotSaveSyncsStateAndPictureThenTheirFolder) {
    sync_recorder::start();
    ASSERT_EQ(save_slot(2), 0);
    sync_recorder::stop();
    std::vector<Call> expected = durable(save("sav_Racer_2.sta"));
    const std::vector<Call> picture = durable(save("sav_Racer_2.png"));
    expected.insert(expected.end(), picture.begin(), picture.end());
    EXPECT_EQ(sync_recorder::calls, expected);
}

TEST_F(DurableWriteTest, EveryTextFileIsReplacedTheSameWay) {
    const fs::path key_map = home / "kbd" / "Racer.kbd", joystick = home / "joy" / "Racer.joy";
    const fs::path comment = home / "txt" / "Racer.txt", screenshot = home / "scr" / "screenshot_0.png";
    struct Case {
        const char* name;
        fs::path file;
        std::function<bool()> write;
    } cases[] = {
        {"settings", home / "set" / "Racer.set", [] { return write_settings_file() == 0; }},
        {"key map", key_map, [&] { return write_key_map_file(key_map.c_str()) == 0; }},
        {"joystick", joystick, [&] { return write_joystick_file(joystick.c_str()) == 0; }},
        {"cheats", home / "cht" / "Racer.cht", [] { return write_cheat_file() == 0; }},
        {"comment", comment,
         [&] {
             editor_clear(comment.c_str());
             insert_char(0, 0, 'x');
             return editor_save_file(comment.c_str()) == 0;
         }},
        {"screenshot", screenshot, [&] { return save_surface_png(screen_surface, screenshot.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sync_recorder::start();
        ASSERT_TRUE(c.write());
        sync_recorder::stop();
        EXPECT_EQ(sync_recorder::calls, durable(c.file));
    }
}

// A sync that fails is a failed save; before the rename, the old file is still there.
TEST_F(DurableWriteTest, AFailedSyncIsAFailedSave) {
    const fs::path state = save("sav_Racer_1.sta"), picture = save("sav_Racer_1.png");
    ASSERT_EQ(save_slot(1), 0);
    const std::string old_state = contents(state), old_picture = contents(picture);
    for (int i = 0; i < 3; ++i) Zenthorix::execute_frame(ConsoleInput{});  // a different machine from here on

    sync_recorder::start();
    sync_recorder::fail_fsync_of = 0;  // the new state's data
    EXPECT_NE(save_slot(1), 0);
    EXPECT_EQ(contents(state), old_state);
    EXPECT_FALSE(fs::exists(state.string() + ".tmp"));

    sync_recorder::start();
    sync_recorder::fail_fsync_of = 2;  // the new picture's data
    EXPECT_EQ(save_slot(1), 0) << "the state itself was saved";
    EXPECT_FALSE(app_state.save_slots[1].thumbnail_loaded);
    EXPECT_EQ(contents(picture), old_picture);
    EXPECT_FALSE(fs::exists(picture.string() + ".tmp"));

    // The folder that would hold the new name can't be synced: not known to be saved.
    sync_recorder::start();
    sync_recorder::fail_fsync_of = 1;
    EXPECT_NE(save_slot(1), 0);

    const fs::path settings = home / "set" / "Racer.set";
    ASSERT_EQ(write_settings_file(), 0);
    const std::string old_settings = contents(settings);
    app_state.speed_limiter = 17;
    sync_recorder::start();
    sync_recorder::fail_fsync_of = 0;
    EXPECT_EQ(write_settings_file(), 1);
    EXPECT_EQ(contents(settings), old_settings);
}
