#include "menus/menu_kit.h"

#include <SDL/SDL.h>

#include <cstring>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"

MenuStatus last_menu_status = {nullptr, COLOUR_NOTICE};

HostButtons menu_next(MenuStep& step, MenuWait wait) {
    HostButtons now;
    for (;;) {
        const bool pressed = read_buttons(now);
        if (wait == MenuWait::PRESSED && !pressed) {
            SDL_Delay(10);
            continue;
        }
        if (menu_repeat_due(now, step.last, step.remembered)) break;
        // Held, and the repeat not due yet: nothing changes on screen until it is.
        SDL_Delay(10);
    }
    step.last = now;
    step.remembered = true;
    return now;
}

uint16_t menu_colour(MenuColour colour) { return map_rgb(colour.r, colour.g, colour.b); }

void show_menu_status(void (*draw_menu)(), int x, int y, const char* text, MenuColour colour) {
    last_menu_status = {text, colour};
    draw_menu();
    draw_text(x, y, text, menu_colour(colour));
    flip_screen();
    SDL_Delay(1000);
}

void pad_with_spaces(char* text, int width) {
    int length = int(std::strlen(text));
    while (length < width) text[length++] = ' ';
    text[width] = '\0';
}

void draw_game_title() {
    // "Game: " and the name, cut to 29 characters.
    char title[30] = "Game: ";
    int length = 6;
    for (const char* c = app_state.game_name; *c && length < 29; ++c) title[length++] = *c;
    title[length] = '\0';
    draw_text(300 - FONT_WIDTH * length, 5, title, menu_colour(COLOUR_TITLE));
}
