// Placeholder until the menus land.
#include "menus/menu.h"
int main_menu_cursor = 6;
int current_slot = 0;
uint16_t menu_colour(MenuColour) { return 0; }
void pad_with_spaces(char*, int) {}
void draw_game_title() {}
int run_main_menu() { return 1; }
void draw_main_menu() {}
int confirm_exit() { return 0; }
