#pragma once
// The main menu, where every other screen is opened.
#include "menus/menu_kit.h"
#include "menus/slots.h"

extern int main_menu_cursor;

int run_main_menu();
void draw_main_menu();
int confirm_exit();
