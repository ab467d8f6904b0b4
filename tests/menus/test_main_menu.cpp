#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/screen.h"
#include "app/services.h"
#include "core/Bridge.h"
#include "core/Zenthorix.h"
#include "host/clock.h"
#include "menus/menu.h"
#include "menus/menu_kit.h"
#include "menus/settings_file.h"
#include "menus/slots.h"
#include "support/buttons.h"
#include "support/screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int ROW_VOLUME = 1;
constexpr int ROW_DELETE_SLOT = 4;

class MainMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_screen::open_with_slots(); }
    static void TearDownTestSuite() { test_screen::close_with_slots(); }
    void SetUp() override {
        char pattern[] = "/tmp/zen_main_menu_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directory(home / "save");
        fs::create_directory(home / "scr");
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        last_menu_status = {nullptr, COLOUR_NOTICE};
        current_slot = 0;
    }
    void TearDown() override {
        test_buttons::stop();
        fs::remove_all(home);
    }
    fs::path home;
};

// Readings every 10 ms: RIGHT held for held_ms, then Y to leave.
struct HeldRight {
    static inline uint32_t time_us = 0;
    static inline uint32_t release_us = 0;
    static bool read(HostButtons& out) {
        time_us += 10000;
        out.time_us = time_us;
        out.buttons = time_us <= release_us ? uint32_t(BUTTON_RIGHT) : time_us < release_us + 30000 ? 0u : uint32_t(BUTTON_Y);
        return out.buttons != 0;
    }
};

}  // namespace

// A held LEFT or RIGHT steps the volume once at once, then every 50 ms: a tap is one step.
TEST_F(MainMenuTest, VolumeRowRepeatsEvery50Ms) {
    const struct {
        uint32_t held_ms;
        int steps;  // 2 each
    } cases[] = {{50, 1}, {200, 4}};  // readings at 10, 20, ...; steps at 10, 70, 130, 190 ms
    for (const auto& c : cases) {
        master_volume = 50;
        main_menu_cursor = ROW_VOLUME;
        HeldRight::time_us = 1000000;
        HeldRight::release_us = HeldRight::time_us + c.held_ms * 1000;
        button_source = HeldRight::read;
        run_main_menu();
        EXPECT_EQ(get_volume(), 50 + 2 * c.steps) << c.held_ms << " ms";
    }
}

// Delete Slot asks first: any button but B keeps the slot.
TEST_F(MainMenuTest, DeleteSlotAsksFirst) {
    select_game("Racer");
    const fs::path state = home / "save" / "sav_Racer_0.sta";
    std::ofstream(state) << "state";
    select_game("Racer");
    ASSERT_TRUE(app_state.save_slots[0].used);
    main_menu_cursor = ROW_DELETE_SLOT;
    bool kept_after_cancel = false;
    test_buttons::play({BUTTON_B, 0, BUTTON_A, 0,
                        {BUTTON_B, [&] { kept_after_cancel = fs::exists(state); }},
                        0, BUTTON_B, 0, BUTTON_Y});
    run_main_menu();
    EXPECT_FALSE(test_buttons::script().exhausted);
    EXPECT_TRUE(kept_after_cancel);
    EXPECT_FALSE(fs::exists(state));
    ASSERT_NE(last_menu_status.text, nullptr);
    EXPECT_STREQ(last_menu_status.text, "File deleted !");
}

// So does the shoulder's reset: the game is reset only after B.
TEST_F(MainMenuTest, ResetShortcutAsksFirst) {
    ASSERT_EQ(bridge_load_cartridge(DEFAULT_CART), 0);
    Zenthorix::reset();
    Zenthorix::set_paused(true);  // a reset ends the pause: that shows it ran
    bool paused_after_cancel = false;
    test_buttons::play({BUTTON_RTRIGGER, 0, BUTTON_X, 0,
                        {BUTTON_RTRIGGER, [&] { paused_after_cancel = Zenthorix::is_paused(); }},
                        0, BUTTON_B, 0});
    run_main_menu();
    EXPECT_FALSE(test_buttons::script().exhausted);
    EXPECT_TRUE(paused_after_cancel);
    EXPECT_FALSE(Zenthorix::is_paused());
    ASSERT_NE(last_menu_status.text, nullptr);
    EXPECT_STREQ(last_menu_status.text, "Reset Atari !");
}

// The title takes the room it is given and says when the name was cut.
TEST_F(MainMenuTest, GameTitleIsCutToItsRoom) {
    const struct {
        const char* name;
        int room;
        const char* title;
    } cases[] = {
        {"Racer", 24, "Game: Racer"},
        {"A very long name for a game", 24, "Game: A very long nam..."},
        {"Exactly eighteen c", 24, "Game: Exactly eighteen c"},
        {"Racer", 5, "Ga..."},
        {"Racer", 2, ".."},
    };
    for (const auto& c : cases) {
        std::snprintf(app_state.game_name, sizeof app_state.game_name, "%s", c.name);
        char title[64];
        const int length = fit_game_title(title, c.room);
        EXPECT_STREQ(title, c.title) << c.name << " in " << c.room;
        EXPECT_EQ(length, int(std::strlen(c.title)));
        EXPECT_LE(length, c.room);
    }
}

TEST_F(MainMenuTest, UsedSlotsShowWhenTheyWereSaved) {
    setenv("TZ", "UTC", 1);
    tzset();
    SaveSlot slot{};
    char text[40];
    slot_label(slot, text, sizeof text);
    EXPECT_STREQ(text, "- empty");
    slot.used = 1;
    slot.saved_time = 1798120980;  // 2026-12-24 14:03:00 UTC
    slot_label(slot, text, sizeof text);
    EXPECT_STREQ(text, "- 2026-12-24 14:03");
}

// A volume changed in the menu is written when the menu is left, and read back at start-up.
TEST_F(MainMenuTest, VolumeIsRemembered) {
    set_volume(50);
    main_menu_cursor = ROW_VOLUME;
    HeldRight::time_us = 1000000;
    HeldRight::release_us = HeldRight::time_us + 50000;
    button_source = HeldRight::read;
    run_main_menu();
    ASSERT_EQ(get_volume(), 52);
    std::ifstream in(home / "volume.cfg");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "volume=52");
    set_volume(0);
    read_volume_file();
    EXPECT_EQ(get_volume(), 52);

    std::ofstream(home / "volume.cfg") << "volume=250\n";  // kept in range
    read_volume_file();
    EXPECT_EQ(get_volume(), 100);
    fs::remove(home / "volume.cfg");
    read_volume_file();  // none: unchanged
    EXPECT_EQ(get_volume(), 100);
}
