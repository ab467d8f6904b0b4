// What a player meets in the first minutes, on the real program: shoulder buttons
// pressed while another button is held, the quick save and its slot, screenshots over
// several runs, an archive named in capitals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen.h"

using namespace e2e;

namespace {

// From the main menu to the default cartridge's game, with the smiley on screen.
bool start_to_game(Session& s) {
    if (!start_to_menu(s) || !goto_main_row(s, ROW_BACK)) return false;
    tap(s, "Alt_L");
    Picture p;
    return wait_for(s, p, [](const Picture& q) { return smiley_x(q) >= 0; });
}

double smiley_now(Session& s) {
    Picture p;
    return s.grab(p) && p.width == 320 ? smiley_x(p) : -1.0;
}

// The line of length characters the game shows its messages on: yellow, centred, at y = 230.
std::string game_message(const Picture& p, int length) {
    return read_text(p, (320 - FONT_WIDTH * length) / 2, 230, length, yellow);
}

// The main menu again: after an action that went back to the game, SELECT opens it.
bool back_to_menu(Session& s) {
    Picture p;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; }, 1500)) return true;
        if (s.finished()) return false;
        tap(s, "Escape", 500);
    }
    return false;
}

}  // namespace

// A shoulder button pressed while a direction is held shifts only what is pressed after
// it: letting go of everything leaves nothing pressed, so the smiley stops.
TEST(Player, DirectionHeldAcrossAShiftStopsWhenReleased) {
    Session s;
    ASSERT_TRUE(start_to_game(s));
    const struct {
        const char* name;
        std::vector<std::string> steps;
    } orders[] = {
        {"the shift let go last", {"keydown Left", "keydown BackSpace", "keyup Left", "keyup BackSpace"}},
        {"the shift tapped", {"keydown Left", "key BackSpace", "keyup Left"}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        s.key("Right", 1000, 300);  // well away from the left edge, where the smiley stops anyway
        const double before = smiley_now(s);
        ASSERT_GE(before, 0);
        for (const std::string& step : order.steps) {
            s.xdotool(step);
            pause_ms(250);
        }
        pause_ms(300);
        const double released = smiley_now(s);
        EXPECT_LT(released, before - 10) << "the smiley did not run left while LEFT was held";
        pause_ms(1000);
        EXPECT_NEAR(smiley_now(s), released, 1.0) << "the smiley runs on with every button up";
    }
    ASSERT_FALSE(s.finished());
    tap(s, "Escape", 500);
    ASSERT_TRUE(back_to_menu(s));
    EXPECT_TRUE(exit_program(s));
}

// B held, then LTRIGGER: B stays the fire button and nothing is saved. LTRIGGER held,
// then B: the quick save, its message over the game, and the slot row's date.
TEST(Player, QuickSaveNeedsItsShiftFirstAndShowsWhatItDid) {
    Session s;
    ASSERT_TRUE(start_to_game(s));
    const std::string state = s.path("save/sav_default_0.sta");
    const std::string saved = "Saved to slot 1";
    Picture p;

    s.xdotool("keydown Alt_L");
    pause_ms(250);
    s.xdotool("key Tab");
    pause_ms(250);
    s.xdotool("keyup Alt_L");
    EXPECT_FALSE(wait_for(s, p, [&](const Picture& q) { return game_message(q, int(saved.size())) == saved; }, 1500));
    EXPECT_FALSE(exists(state)) << "B held before LTRIGGER saved the slot";

    s.xdotool("keydown Tab");
    pause_ms(150);
    s.xdotool("key Alt_L");
    EXPECT_TRUE(wait_for(s, p, [&](const Picture& q) { return game_message(q, int(saved.size())) == saved; }, 3000))
        << game_message(p, int(saved.size()));
    s.xdotool("keyup Tab");
    EXPECT_GE(smiley_x(p), 0) << "the message hides the game";
    ASSERT_TRUE(exists(state));

    tap(s, "Escape", 500);
    ASSERT_TRUE(back_to_menu(s));
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; }));
    const std::string date = slot_date(state);
    EXPECT_EQ(read_text(p, 100, 35, int(date.size()), pink), date);
    EXPECT_TRUE(exit_program(s));
}

// Each run's screenshot takes the first free number: yesterday's is never replaced.
TEST(Player, ScreenshotsOfTwoRunsAreNumberedOn) {
    Session s;
    std::string first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(start_to_menu(s));
        ASSERT_TRUE(goto_main_row(s, ROW_SCREENSHOT));
        tap(s, "Alt_L");
        const std::string shot = s.path("scr/screenshot_" + std::to_string(run) + ".png");
        Picture picture;
        for (int waited = 0; waited < 5000 && !read_png(shot, picture); waited += 100) pause_ms(100);
        ASSERT_EQ(picture.width, 320) << shot;
        if (run == 0) first = file_bytes(shot);
        ASSERT_TRUE(back_to_menu(s));
        ASSERT_TRUE(exit_program(s));
    }
    EXPECT_EQ(file_bytes(s.path("scr/screenshot_0.png")), first);
    EXPECT_FALSE(exists(s.path("scr/screenshot_2.png")));
}

// "GAME.A78" inside "GAME.ZIP": the capitals are no bar, in the browser or in the archive.
TEST(Player, CapitalisedZipLoadsFromTheFileManager) {
    Session s;
    ASSERT_TRUE(write_zip(s.path("roms/GAME.ZIP"), {{"GAME.A78", file_bytes(s.path("default.a78"))}}));
    ASSERT_TRUE(start_to_menu(s));
    tap(s, "Control_L");
    // roms/ holds ".." and the archive: the browser opens on the archive, marked.
    Picture p;
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) {
        return browser_row(q) == 1 && trimmed(browser_name(q, 1, cyan)) == "GAME.ZIP";
    })) << browser_row(p) << " " << browser_name(p, 1, cyan);
    EXPECT_EQ(read_text(p, 2, 25, 1, cyan), ">");
    tap(s, "Alt_L", 100);
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 90, 110, 13, yellow) == "File loaded !"; },
                         10000))
        << read_text(p, 90, 110, 17, red);
    // The loaded game plays; SELECT brings the menu back over it.
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) < 0 && smiley_x(q) >= 0; }));
    tap(s, "Escape", 500);
    ASSERT_TRUE(back_to_menu(s));
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 240, 5, 10, white) == "Game: GAME"; }))
        << read_text(p, 240, 5, 10, white);
    EXPECT_TRUE(exit_program(s));
}
