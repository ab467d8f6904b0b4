/*
 * Drives the save slots from outside: names a game from a path, scans its slot files into
 * app_state.save_slots, then saves, loads and deletes them. A test usually puts files into its own
 * temporary home folder first and then calls select_game, because that call both sets the game
 * name and rebuilds the slot records from disk. A file added or changed later reaches the records
 * only through another select_game, or through save_slot and delete_slot, which update the record
 * themselves. Tests that expect a real state to be written load a cartridge first. The records,
 * the home folder's path and current_slot are global, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "core/Bridge.h"
#include "menus/menu.h"
#include "menus/menu_kit.h"
#include "menus/slots.h"
#include "support/buttons.h"
#include "support/screen.h"

namespace fs = std::filesystem;

namespace {

using test_screen::surface_like_screen;

// The pitch counts bytes and a pixel here takes two, so the row offset is halved before x is
// added. Only 16-bit surfaces can be read this way.
uint16_t pixel_at(SDL_Surface* s, int x, int y) {
    return static_cast<uint16_t*>(s->pixels)[y * s->pitch / 2 + x];
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk when the caller goes on. A file already there is cut to the new bytes.
void touch(const fs::path& path, const std::string& bytes = "x") { std::ofstream(path) << bytes; }

class SlotTest : public ::testing::Test {
protected:
    // Runs once for the suite, not once per test, so anything a test leaves in the slot records
    // lasts until SetUp clears it.
    static void SetUpTestSuite() { test_screen::open_with_slots(); }
    static void TearDownTestSuite() { test_screen::close_with_slots(); }

    void SetUp() override {
        // mkdtemp writes the final name over the six X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zen_slots_XXXXXX";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its own
        // folder.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directory(home / "save");
        fs::create_directory(home / "txt");
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        // The thumbnail is blackened as well as the flags cleared: the scan test later takes a
        // pixel of 0 as proof that a picture was not read.
        for (SaveSlot& slot : app_state.save_slots) {
            slot.used = 0;
            slot.thumbnail_loaded = 0;
            slot.saved_time = 0;
            SDL_FillRect(slot.thumbnail, nullptr, 0);
        }
        app_state.comment_present = 0;
        current_slot = 0;
    }
    void TearDown() override { fs::remove_all(home); }

    // Builds the expected name without slot_file_path, so the tests check the naming rule against
    // a second source. It starts from home and not from app_state.home_dir, and so still reaches
    // the file when a test makes home_dir too long.
    fs::path slot_file(const std::string& game, int n, const char* ext) const {
        return home / "save" / ("sav_" + game + "_" + std::to_string(n) + ext);
    }
    // A 128x89 picture of one colour, written as a PNG.
    void write_picture(const fs::path& path, uint16_t colour) {
        SDL_Surface* s = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
        SDL_FillRect(s, nullptr, colour);
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
        // helper; the calling test carries on.
        ASSERT_TRUE(save_surface_png(s, path.c_str()));
        SDL_FreeSurface(s);
    }
    // Looks for .tmp names directly in the save folder, to show that a save cleans up after itself
    // whether or not the picture could be written.
    bool no_temporaries() const {
        for (const auto& entry : fs::directory_iterator(home / "save"))
            if (entry.path().extension() == ".tmp") return false;
        return true;
    }
    bool load_default_cartridge() { return bridge_load_cartridge(DEFAULT_CART) == 0; }

    fs::path home;
};

}  // namespace

TEST_F(SlotTest, GameNameFromPath) {
    struct Case {
        const char* path;
        const char* name;
    };
    // When nothing is left for the name, "default" is used: in "sav__3" the prefix and the last
    // "_" with its digit take up the whole text, and "roms/" has nothing after the slash.
    const Case cases[] = {
        {"./roms/Racer", "Racer"},
        {"Racer", "Racer"},
        {"./save/sav_Racer_2", "Racer"},
        {"SAV_Racer_5", "Racer"},        // prefix without regard to case, digits up to 5
        {"sav_My_Game_0", "My_Game"},    // the last "_" ends the name
        {"sav_Racer_x", "sav_Racer_x"},
        {"sav_Racer_6", "sav_Racer_6"},
        {"sav_Racer", "sav_Racer"},
        {"sav__3", "default"},
        {"", "default"},
        {"roms/", "default"},
    };
    for (const Case& c : cases) {
        select_game(c.path);
        EXPECT_STREQ(app_state.game_name, c.name) << c.path;
    }
}

TEST_F(SlotTest, SlotFilesNamedAfterGame) {
    std::strcpy(app_state.home_dir, ".");
    select_game("./roms/Racer");
    char path[PATH_LENGTH];
    ASSERT_TRUE(slot_file_path(path, 2, ".sta"));
    EXPECT_STREQ(path, "./save/sav_Racer_2.sta");
    ASSERT_TRUE(slot_file_path(path, 4, ".png"));
    EXPECT_STREQ(path, "./save/sav_Racer_4.png");
    // Slots run from 0 to 4, so 5 gets no path here, although select_game still strips a "_5"
    // ending from a name.
    EXPECT_FALSE(slot_file_path(path, 5, ".sta"));
    EXPECT_FALSE(slot_file_path(path, -1, ".sta"));
}

TEST_F(SlotTest, LongNameIsCutToFitTheRecord) {
    const std::string path = "roms/" + std::string(300, 'a');
    select_game(path.c_str());
    // The 300 letters are cut so that the NUL still fits in the record.
    EXPECT_EQ(std::strlen(app_state.game_name), size_t(PATH_LENGTH - 1));
}

TEST_F(SlotTest, ScanReadsPicturesOnlyBesideTheirState) {
    const uint16_t red = map_rgb(255, 0, 0);
    touch(slot_file("Racer", 0, ".sta"));                    // state, no picture
    touch(slot_file("Racer", 1, ".sta"));                    // state and picture
    write_picture(slot_file("Racer", 1, ".png"), red);
    touch(slot_file("Racer", 2, ".sta"));                    // state, broken picture
    touch(slot_file("Racer", 2, ".png"), "not a png");
    write_picture(slot_file("Racer", 3, ".png"), red);       // picture alone
    // The access time comes first and the modification time second. They differ so that the check
    // for 1234567 shows which of the two becomes saved_time.
    utimbuf times{1000000, 1234567};
    ASSERT_EQ(utime(slot_file("Racer", 1, ".sta").c_str(), &times), 0);

    select_game("roms/Racer");
    const SaveSlot* s = app_state.save_slots;
    EXPECT_TRUE(s[0].used);
    EXPECT_FALSE(s[0].thumbnail_loaded);
    EXPECT_TRUE(s[1].used);
    EXPECT_TRUE(s[1].thumbnail_loaded);
    EXPECT_EQ(s[1].saved_time, 1234567u);
    // A point in the middle of the 128x89 picture, away from the edges.
    EXPECT_EQ(pixel_at(s[1].thumbnail, 64, 44), red);
    EXPECT_TRUE(s[2].used);
    EXPECT_FALSE(s[2].thumbnail_loaded);
    EXPECT_FALSE(s[3].used);
    EXPECT_FALSE(s[3].thumbnail_loaded);
    EXPECT_EQ(pixel_at(s[3].thumbnail, 64, 44), 0) << "picture without state was read";
    EXPECT_FALSE(s[4].used);

    // Another game: every record and the comment flag follow it.
    touch(home / "txt" / "Pole.txt");
    select_game("roms/Pole");
    for (const SaveSlot& slot : app_state.save_slots) {
        EXPECT_FALSE(slot.used);
        EXPECT_FALSE(slot.thumbnail_loaded);
        EXPECT_EQ(slot.saved_time, 0u);
    }
    EXPECT_TRUE(app_state.comment_present);
    select_game("roms/Racer");
    EXPECT_FALSE(app_state.comment_present);
}

TEST_F(SlotTest, DeleteRemovesStateAndPicture) {
    for (int n : {0, 4}) {
        touch(slot_file("Racer", n, ".sta"));
        write_picture(slot_file("Racer", n, ".png"), map_rgb(0, 255, 0));
    }
    touch(slot_file("Racer", 2, ".sta"));  // no picture to remove
    select_game("Racer");
    ASSERT_TRUE(app_state.save_slots[4].thumbnail_loaded);

    // Slot 2 has a state but no picture, and deleting it must still return 0.
    for (int n : {4, 0, 2}) {
        EXPECT_EQ(delete_slot(n), 0) << n;
        EXPECT_FALSE(fs::exists(slot_file("Racer", n, ".sta"))) << n;
        EXPECT_FALSE(fs::exists(slot_file("Racer", n, ".png"))) << n;
        const SaveSlot& slot = app_state.save_slots[n];
        EXPECT_FALSE(slot.used || slot.thumbnail_loaded || slot.saved_time) << n;
    }
}

TEST_F(SlotTest, DeleteWithoutStateFailsAndKeepsPicture) {
    write_picture(slot_file("Racer", 1, ".png"), 0);
    select_game("Racer");
    app_state.save_slots[1].thumbnail_loaded = 1;  // whatever the record says, nothing is touched
    EXPECT_NE(delete_slot(1), 0);
    EXPECT_TRUE(fs::exists(slot_file("Racer", 1, ".png")));
    EXPECT_TRUE(app_state.save_slots[1].thumbnail_loaded);
    for (int n : {5, -1}) {
        EXPECT_EQ(delete_slot(n), 1);
        EXPECT_EQ(load_slot(n), 1);
        EXPECT_EQ(save_slot(n), 1);
    }
}

TEST_F(SlotTest, QuickLoadOfEmptySlotTouchesNothing) {
    select_game("Racer");
    current_slot = 3;
    // An empty slot gives -1, which sets it apart from the 1 of a load that was tried and failed.
    EXPECT_EQ(quick_load_slot(), -1);
    // A used slot goes to the loader, which refuses a state that is no state.
    touch(slot_file("Racer", 3, ".sta"), "garbage");
    // The file was added behind the record's back; without this second scan the slot would still
    // count as empty.
    select_game("Racer");
    EXPECT_EQ(quick_load_slot(), 1);
    EXPECT_TRUE(app_state.save_slots[3].used);
}

TEST_F(SlotTest, SaveWithoutSaveFolderFailsAndKeepsRecord) {
    fs::remove_all(home / "save");
    select_game("Racer");
    // With a cartridge running, the missing folder is what makes the save fail, not the lack of a
    // machine state.
    ASSERT_TRUE(load_default_cartridge());
    EXPECT_NE(save_slot(0), 0);
    EXPECT_FALSE(app_state.save_slots[0].used);
    EXPECT_FALSE(fs::exists(home / "save"));
}

TEST_F(SlotTest, PathsUpTo255CharactersWork) {
    select_game("G");
    // Extra slashes lengthen the path without changing the folder it names.
    const std::string tail = "/save/sav_G_0.sta";
    // The home path has 21 characters and the tail 17, so 217 slashes bring the whole to 255,
    // which with the NUL is 256 bytes.
    const std::string padded = home.string() + std::string(255 - home.string().size() - tail.size(), '/');
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", padded.c_str());
    touch(slot_file("G", 0, ".sta"));
    char path[PATH_LENGTH];
    ASSERT_TRUE(slot_file_path(path, 0, ".sta"));
    EXPECT_EQ(std::strlen(path), 255u);
    select_game("G");
    EXPECT_TRUE(app_state.save_slots[0].used);

    // One more character: refused, though the file is there.
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s/", padded.c_str());
    EXPECT_FALSE(slot_file_path(path, 0, ".sta"));
    select_game("G");
    EXPECT_FALSE(app_state.save_slots[0].used);
    // The file exists, but no path to it can be built, so both calls give 1 before touching it.
    EXPECT_EQ(delete_slot(0), 1);
    EXPECT_EQ(save_slot(0), 1);
    EXPECT_TRUE(fs::exists(slot_file("G", 0, ".sta")));
}

// From here on the machine state itself is written, so a cartridge must be running.
TEST_F(SlotTest, SaveLoadDeleteRoundTrip) {
    ASSERT_TRUE(load_default_cartridge());
    select_game("roms/Racer");
    ASSERT_EQ(save_slot(4), 0);
    // A reference into the global array, so the checks below see what save_slot wrote there.
    const SaveSlot& slot = app_state.save_slots[4];
    EXPECT_TRUE(slot.used);
    EXPECT_TRUE(slot.thumbnail_loaded);
    struct stat status;
    ASSERT_EQ(stat(slot_file("Racer", 4, ".sta").c_str(), &status), 0);
    // The record takes the file's own modification time, so a later scan finds the same value.
    EXPECT_EQ(slot.saved_time, uint32_t(status.st_mtime));
    // The state is always written as a zip archive.
    std::ifstream state(slot_file("Racer", 4, ".sta"), std::ios::binary);
    char magic[4] = {};
    state.read(magic, 4);
    EXPECT_EQ(std::memcmp(magic, "PK\3\4", 4), 0);
    // The picture reads back as a 128x89 PNG.
    SDL_Surface* back = surface_like_screen(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    EXPECT_TRUE(load_png_into_surface(back, slot_file("Racer", 4, ".png").c_str()));
    SDL_FreeSurface(back);
    EXPECT_TRUE(no_temporaries());

    // A fresh scan sees the same slot; quick load goes through it.
    select_game("roms/Racer");
    EXPECT_TRUE(app_state.save_slots[4].used);
    EXPECT_TRUE(app_state.save_slots[4].thumbnail_loaded);
    EXPECT_EQ(load_slot(4), 0);
    current_slot = 4;
    EXPECT_EQ(quick_load_slot(), 0);

    EXPECT_EQ(delete_slot(4), 0);
    EXPECT_FALSE(fs::exists(slot_file("Racer", 4, ".sta")));
    EXPECT_FALSE(fs::exists(slot_file("Racer", 4, ".png")));
    EXPECT_FALSE(app_state.save_slots[4].used);
}

TEST_F(SlotTest, UnwritablePictureLeavesSlotUsedWithoutPicture) {
    ASSERT_TRUE(load_default_cartridge());
    select_game("Racer");
    // A folder in the picture's place cannot be replaced by the new file.
    fs::create_directory(slot_file("Racer", 1, ".png"));
    // Set by hand beforehand, so that finding it cleared afterwards shows the save did it.
    app_state.save_slots[1].thumbnail_loaded = 1;
    current_slot = 1;
    // The state decides the result: a picture that cannot be written does not make the save fail.
    EXPECT_EQ(quick_save_slot(), 0);
    EXPECT_TRUE(app_state.save_slots[1].used);
    EXPECT_FALSE(app_state.save_slots[1].thumbnail_loaded);
    EXPECT_TRUE(fs::is_directory(slot_file("Racer", 1, ".png")));
    EXPECT_TRUE(no_temporaries());
}

// roms/Game.a78 and roms/sub/Game.a78 are both the game "Game", so they share slot files.
// A slot holding the other one's state says so, isn't loaded, and is saved over only
// after the question.
TEST_F(SlotTest, TwoGamesOfOneNameShareSlotsButNeverSilently) {
    auto contents = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The game is named before its image loads, as the file manager does it.
    select_game("roms/Game");
    ASSERT_TRUE(load_default_cartridge());
    ASSERT_EQ(save_slot(0), 0);
    EXPECT_STREQ(slot_label(0), "- used");
    // The bytes are kept because the slot's label alone would not show whether a refused save had
    // written anything.
    const std::string first = contents(slot_file("Game", 0, ".sta"));

    select_game("roms/sub/Game");
    // The scan in select_game ran before this image was loaded, so the owner is asked about only
    // after both steps.
    ASSERT_EQ(bridge_load_cartridge(TEST_ROM_DIR "/state_rom.a78"), 0);
    EXPECT_TRUE(app_state.save_slots[0].used);
    EXPECT_TRUE(slot_of_other_game(0));
    EXPECT_STREQ(slot_label(0), "- other game");
    EXPECT_STREQ(slot_label(1), "- empty");
    current_slot = 0;
    EXPECT_EQ(quick_save_slot(), 1) << "no one to ask while the game runs";
    EXPECT_EQ(contents(slot_file("Game", 0, ".sta")), first);

    // In the main menu: loading it says whose it is; saving asks, and Y keeps it.
    main_menu_cursor = 2;  // "Load Slot"
    test_buttons::play({BUTTON_B, BUTTON_SELECT});
    run_main_menu();
    EXPECT_STREQ(last_menu_status.text, "Slot of other game !");
    main_menu_cursor = 3;  // "Save Slot"
    // B picks the row, Y answers the question with no, and SELECT leaves the menu.
    test_buttons::play({BUTTON_B, BUTTON_Y, BUTTON_SELECT});
    run_main_menu();
    EXPECT_EQ(contents(slot_file("Game", 0, ".sta")), first);
    EXPECT_TRUE(slot_of_other_game(0));
    // B says yes: the slot is this game's now.
    test_buttons::play({BUTTON_B, BUTTON_B, BUTTON_SELECT});
    run_main_menu();
    // TearDown here only removes the folder, so the test has to end the scripted buttons itself.
    test_buttons::stop();
    EXPECT_STREQ(last_menu_status.text, "File saved !");
    EXPECT_NE(contents(slot_file("Game", 0, ".sta")), first);
    EXPECT_STREQ(slot_label(0), "- used");
    select_game("roms/sub/Game");
    EXPECT_FALSE(slot_of_other_game(0)) << "a rescan reads the new owner";
}
