// A FIFO, a link to a device, or an oversized file where the program expects one of
// its files: every reader gives up at once, as for a file it cannot read.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/screen.h"
#include "app/text_file.h"
#include "app/zip_entry.h"
#include "cheats/cheats.h"
#include "core/Bridge.h"
#include "editor/editor_buffer.h"
#include "input/mapping_files.h"
#include "menus/game_loader.h"
#include "menus/help_viewer.h"
#include "menus/settings_file.h"
#include "menus/slots.h"

namespace fs = std::filesystem;

namespace {

// SDL is started once for the suite, while the home folder is made anew for each test and passed
// to the program through app_state.home_dir.
class SpecialFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL reads this variable when its video part starts, so it has to be set before SDL_Init.
        // The dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        screen_surface = SDL_SetVideoMode(SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0);
        ASSERT_NE(screen_surface, nullptr);
    }
    static void TearDownTestSuite() {
        // SDL_Quit frees the surface that SDL_SetVideoMode returned, so the global is only
        // cleared, not freed.
        SDL_Quit();
        screen_surface = nullptr;
    }
    void SetUp() override {
        char pattern[] = "/tmp/zen_special_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        for (const char* folder : {"save", "set", "kbd", "joy", "cht", "txt", "scr", "roms"})
            fs::create_directory(home / folder);
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        // A reader that blocks ends the test program here instead of hanging it.
        alarm(60);
    }
    void TearDown() override {
        // A pending alarm would otherwise go off during a later test and end the whole program.
        alarm(0);
        fs::remove_all(home);
    }

    // Puts a FIFO, a link to /dev/zero, or a regular file of `oversize` bytes at path.
    void make(const fs::path& path, int kind, long oversize = 0) {
        // Clears what the previous round left at this path. mkfifo and create_symlink fail on an
        // existing name, and an ofstream would write through an old link. remove() deletes the
        // link itself, not its target, and accepts a path where nothing exists.
        fs::remove(path);
        if (kind == 0) {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else if (kind == 1) {
            fs::create_symlink("/dev/zero", path);
        } else {
            std::ofstream out(path, std::ios::binary);
            const std::string line = "a=1\n";
            // Writes whole 4-byte lines until the size is reached: 2 << 20 = 2097152 bytes take
            // 524288 lines. The text is made of plain "a=1" lines, so the size is what sets this
            // file apart.
            for (long n = 0; n < oversize; n += long(line.size())) out << line;
        }
    }

    fs::path home;
};

}  // namespace

TEST_F(SpecialFileTest, EveryReaderRefusesFifosDevicesAndOversizedFiles) {
    SDL_Surface* picture = SDL_CreateRGBSurface(SDL_SWSURFACE, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16, 0, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    const fs::path file = home / "file";
    // Readers report failure in different ways (1, false, a null pointer), so each entry wraps its
    // call in a function that returns true when the file was refused. The lambdas capture the path
    // by reference, and make() changes what lies there between calls.
    struct Reader {
        const char* name;
        long oversize;  // a regular file this big is refused too (0: no such limit)
        std::function<bool()> refused;
    } readers[] = {
        {"settings", 2 << 20, [&] { return read_settings_file(file.c_str()) == 1; }},
        {"key map", 2 << 20, [&] { return read_key_map_file(file.c_str()) == 1; }},
        {"joystick", 2 << 20, [&] { return read_joystick_file(file.c_str()) == 1; }},
        {"cheats", 2 << 20, [&] { return read_cheat_file(file.c_str()) == 1; }},
        {"help", 2 << 20,
         [&] {
             // This loader's result is not a return value here; a refusal shows in the single
             // message line it leaves as the text.
             load_help_file(file.c_str());
             return std::string(help_line(0)) == "no help file found !";
         }},
        {"comment", 0, [&] { return editor_load_file(file.c_str()) == 1; }},
        {"PNG picture", 9 << 20, [&] { return !load_png_into_surface(picture, file.c_str()); }},
        {"background picture", 9 << 20, [&] { return load_image(file.c_str()) == nullptr; }},
        {"zip entry", 0,
         [&] {
             // The lookup gets a writable buffer with its size, so it works on a local copy of the
             // path. Both the lookup and the read have to fail for the entry to count as refused.
             char path[512];
             std::snprintf(path, sizeof path, "%s", file.c_str());
             int32_t size = 0;
             return zip_find_entry(path, sizeof path, "a78.bin") == nullptr &&
                    zip_read_entry(file.c_str(), "game.a78", &size) == nullptr;
         }},
        {"cartridge", 0, [&] { return load_game(file.c_str(), false) == 1; }},
    };
    for (const Reader& r : readers) {
        for (int kind = 0; kind < 3; ++kind) {
            // Three readers have no size limit to test, so ten readers give 10 * 2 + 7 = 27 cases.
            if (kind == 2 && !r.oversize) continue;
            // One EXPECT serves all the cases, so the trace names the reader and the kind of file
            // in a failure message.
            SCOPED_TRACE(std::string(r.name) + (kind == 0 ? ", FIFO" : kind == 1 ? ", /dev/zero" : ", oversized"));
            make(file, kind, r.oversize);
            EXPECT_TRUE(r.refused());
        }
    }
    SDL_FreeSurface(picture);
}

// The browser shows a game's slots and picture; a FIFO in a picture's place is skipped.
TEST_F(SpecialFileTest, SlotPictureAndImportListThatAreFifosAreSkipped) {
    SDL_Surface* thumbnail = SDL_CreateRGBSurface(SDL_SWSURFACE, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 16, 0, 0, 0, 0);
    SDL_Surface* saved = app_state.save_slots[0].thumbnail;
    // Slot 0 gets a surface of this test's own for the time of the call. The old pointer is put
    // back before the surface is freed, so the slot never points at freed memory.
    app_state.save_slots[0].thumbnail = thumbnail;
    // An ordinary state file beside the FIFO: the slot must still count as used while its picture
    // is not loaded.
    std::ofstream(home / "save" / "sav_Racer_0.sta") << "state";
    make(home / "save" / "sav_Racer_0.png", 0);
    select_game("roms/Racer");
    EXPECT_TRUE(app_state.save_slots[0].used);
    EXPECT_FALSE(app_state.save_slots[0].thumbnail_loaded);
    app_state.save_slots[0].thumbnail = saved;
    SDL_FreeSurface(thumbnail);

    make(home / "cheat.txt", 0);
    reset_import_lines();
    load_import_lines();
    // An ASSERT, because the next line reads entry 0.
    ASSERT_EQ(import_line_count, 1);
    EXPECT_STREQ(import_lines[0], "no cheat file found !");
    reset_import_lines();
}
