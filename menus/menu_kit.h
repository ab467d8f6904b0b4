#pragma once
// What every menu shares: one step through the buttons with the repeat rule, what an
// action asks of the menu afterwards, the cursor's wrap, the status message, the
// colours and the game's title.
#include <cstdint>

#include "host/buttons.h"

constexpr uint32_t MENU_REPEAT_US = 150000;
constexpr uint32_t MENU_FAST_REPEAT_US = 50000;  // rows that step a value, like the volume

// The repeat rule of every menu: a state equal to the last acted-on one acts again
// only once repeat_us have passed; a changed state, or any state after the
// menu forgot the last one, acts at once.
inline bool menu_repeat_due(const HostButtons& now, const HostButtons& last, bool remembered,
                            uint32_t repeat_us = MENU_REPEAT_US) {
    return !remembered || now.buttons != last.buttons || now.time_us - last.time_us > repeat_us;
}

// After an action the menu stays and keeps the buttons (held, they repeat; MENU_STEP
// repeats them every MENU_FAST_REPEAT_US), stays and forgets them (a sub-screen ran:
// the next reading acts at once), or is left.
enum MenuResult { MENU_KEEP, MENU_STEP, MENU_FORGET, MENU_LEAVE };

enum class MenuWait {
    PRESSED,  // only readings with a button down
    ANY,      // every reading, so the on-screen keyboard sees releases
};

struct MenuStep {
    HostButtons last;
    bool remembered;
    uint32_t repeat_us;
};
constexpr MenuStep MENU_START = {{0, 0}, false, MENU_REPEAT_US};

// Reads the buttons (through the button source) until a reading the repeat rule lets act.
HostButtons menu_next(MenuStep& step, MenuWait wait);
// Applies an action's result to the step; true when the menu is to be left.
inline bool menu_done(MenuStep& step, MenuResult result) {
    if (result == MENU_FORGET) step.remembered = false;
    step.repeat_us = result == MENU_STEP ? MENU_FAST_REPEAT_US : MENU_REPEAT_US;
    return result == MENU_LEAVE;
}

// Asks text over draw_menu's picture and waits for every button to go up, then for
// a press: true for B, anything else cancels. Reads the button source.
bool menu_confirm(void (*draw_menu)(), int x, int y, const char* text);

// UP (-1) or DOWN (+1) from cursor on a menu of rows rows, wrapping at both ends.
inline int cursor_step(int cursor, int rows, int direction) {
    if (direction < 0) return cursor == 0 ? rows - 1 : cursor - 1;
    return cursor == rows - 1 ? 0 : cursor + 1;
}

// Colours as red, green, blue.
struct MenuColour {
    uint8_t r, g, b;
};
constexpr MenuColour COLOUR_ROW = {128, 128, 255};
constexpr MenuColour COLOUR_CURSOR = {0, 255, 255};
constexpr MenuColour COLOUR_HELP = {0, 160, 0};  // well apart from the cursor's cyan
constexpr MenuColour COLOUR_EXIT = {255, 0, 0};
constexpr MenuColour COLOUR_SLOT = {255, 0, 128};
constexpr MenuColour COLOUR_NOTICE = {255, 255, 0};
constexpr MenuColour COLOUR_FAILURE = {255, 0, 0};
constexpr MenuColour COLOUR_TITLE = {255, 255, 255};
uint16_t menu_colour(MenuColour colour);

// A message over the menu for a second: draw_menu's picture, the text at x, y, shown.
void show_menu_status(void (*draw_menu)(), int x, int y, const char* text, MenuColour colour);
// The last message shown (text null before the first), for checking.
struct MenuStatus {
    const char* text;
    MenuColour colour;
};
extern MenuStatus last_menu_status;

void pad_with_spaces(char* text, int width);

// "Game: <name>" in at most room characters (and below 64 bytes), the name cut with
// "..." when it is longer; returns the length.
int fit_game_title(char* out, int room);
// The title, right-aligned at the top of the screen, in the room from column left on.
void draw_game_title(int left);
// The ">" before the row at y under the cursor, so it shows without colour.
void draw_cursor_marker(int y, uint16_t colour);
