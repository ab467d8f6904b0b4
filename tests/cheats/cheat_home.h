/*
 * Gives cheat tests a known start: SetUp points the global app_state at a new folder and clears
 * the cheats and import lines, which would otherwise carry over between tests. TearDown drops the
 * import lines and deletes the folder.
 */
#pragma once
// A throw-away home folder with the "cht" folder, named game "Racer", and an empty cheat list.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "cheats/cheats.h"

namespace fs = std::filesystem;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text can be read back right
    // after the call.
    std::ofstream(path, std::ios::binary) << text;
}

inline CheatEntry cheat(uint8_t state, uint16_t address, uint8_t value, const char* name) {
    CheatEntry e{};
    e.state = state;
    e.address = address;
    e.value = value;
    // A name too long for the field is cut and still terminated.
    std::snprintf(e.name, sizeof e.name, "%s", name);
    return e;
}

class CheatHome : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zen_cht_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        fs::create_directory(home / "cht");
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", home.c_str());
        std::snprintf(app_state.game_name, sizeof app_state.game_name, "Racer");
        clear_all_cheats();
        reset_import_lines();
    }
    void TearDown() override {
        reset_import_lines();
        fs::remove_all(home);
    }

    fs::path cheat_file() const { return home / "cht" / "Racer.cht"; }

    fs::path home;
};
