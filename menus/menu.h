#pragma once
// What every menu shares, and the main menu.
#include <cstdint>

#include "host/buttons.h"

constexpr uint32_t MENU_REPEAT_US = 150000;

// The repeat rule of every menu: a state equal to the last acted-on one acts again
// only once MENU_REPEAT_US have passed; a changed state, or any state after the
// menu forgot the last one, acts at once.
inline bool menu_repeat_due(const HostButtons& now, const HostButtons& last, bool remembered) {
    return !remembered || now.buttons != last.buttons || now.time_us - last.time_us > MENU_REPEAT_US;
}

// Colours as red, green, blue.
struct MenuColour {
    uint8_t r, g, b;
};
constexpr MenuColour COLOUR_ROW = {128, 128, 255};
constexpr MenuColour COLOUR_CURSOR = {0, 255, 255};
constexpr MenuColour COLOUR_HELP = {0, 255, 0};
constexpr MenuColour COLOUR_EXIT = {255, 0, 0};
constexpr MenuColour COLOUR_SLOT = {255, 0, 128};
constexpr MenuColour COLOUR_NOTICE = {255, 255, 0};
constexpr MenuColour COLOUR_FAILURE = {255, 0, 0};
constexpr MenuColour COLOUR_TITLE = {255, 255, 255};
uint16_t menu_colour(MenuColour colour);

void pad_with_spaces(char* text, int width);
void draw_game_title();

extern int main_menu_cursor;
extern int current_slot;

int run_main_menu();
void draw_main_menu();
int confirm_exit();
