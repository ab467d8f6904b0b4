#pragma once
// The main menu, where every other screen is opened.
#include <cstddef>

#include "app/app_state.h"
#include "menus/menu_kit.h"
#include "menus/slots.h"

extern int main_menu_cursor;

int run_main_menu();
void draw_main_menu();
// A slot's line beside the slot rows: "- empty", or the date and time of its state file.
void slot_label(const SaveSlot& slot, char* out, size_t size);
int confirm_exit();
