// A score kept in the High Score Cartridge outlives the program: our score-table
// program is the cartridge the program starts on, run, left by "Exit", run again.
#include <gtest/gtest.h>

#include <string>

#include "screen.h"

using namespace e2e;

TEST(HighScores, TableInTheHighScoreCartridgeSurvivesARestart) {
    Session s;
    // The program's header asks for the cartridge; the setting is left at auto.
    run("cp '" + std::string(TEST_ROM_DIR) + "/hsc.a78' '" + s.path("default.a78") + "'");
    const std::string ram = s.path("hsc/hsc.ram");
    ASSERT_FALSE(exists(ram));
    for (int runs = 1; runs <= 2; ++runs) {
        SCOPED_TRACE("run " + std::to_string(runs));
        ASSERT_TRUE(start_to_menu(s));
        tap(s, "Escape", 1500);  // back to the game, which counts itself in the table
        tap(s, "Escape");
        ASSERT_TRUE(goto_main_row(s, ROW_EXIT));
        tap(s, "Control_L");
        tap(s, "Alt_L");
        ASSERT_EQ(s.wait_exit(10000), 0);
        // Written at exit: "ZEN", the runs counted (so the second run found the
        // first run's table), and the scores.
        const std::string table = file_bytes(ram);
        ASSERT_EQ(table.size(), 2048u);
        EXPECT_EQ(table.substr(0, 3), "ZEN");
        EXPECT_EQ(int(uint8_t(table[3])), runs);
        EXPECT_EQ(table.substr(4, 4), "\x12\x34\x56\x78");
        EXPECT_EQ(uint8_t(table[20]), 0xFF);
    }
}
