/*
 * Holds the button stepping, questions, messages and title drawing that the menus share. The
 * waiting functions poll every 10 ms and block their caller; questions and messages draw the menu
 * through the function they are given, add their text and flip the screen.
 */
#include "menus/menu_kit.h"

#include <SDL/SDL.h>

#include <cstdio>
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
        if (menu_repeat_due(now, step.last, step.remembered, step.repeat_us)) break;
        // Held, and the repeat not due yet: nothing changes on screen until it is.
        SDL_Delay(10);
    }
    // Only a reading that acts is remembered, so the repeat time runs from the last action and not
    // from the last poll.
    step.last = now;
    step.remembered = true;
    return now;
}

bool menu_confirm(void (*draw_menu)(), int x, int y, const char* text) {
    draw_menu();
    draw_text(x, y, text, menu_colour(COLOUR_FAILURE));
    flip_screen();
    HostButtons b;
    while (read_buttons(b)) SDL_Delay(10);
    while (!read_buttons(b)) SDL_Delay(10);
    const bool confirmed = (b.buttons & BUTTON_B) != 0;
    HostButtons up;
    while (read_buttons(up)) SDL_Delay(10);
    return confirmed;
}

uint16_t menu_colour(MenuColour colour) { return map_rgb(colour.r, colour.g, colour.b); }

void show_menu_status(void (*draw_menu)(), int x, int y, const char* text, MenuColour colour) {
    // Keeps the pointer, not a copy, so text must outlive the call, as a string literal does.
    last_menu_status = {text, colour};
    draw_menu();
    draw_text(x, y, text, menu_colour(colour));
    flip_screen();
    SDL_Delay(1000);
}

// text needs width + 1 bytes. Text longer than width is cut there, because the terminator is
// written at width in either case.
void pad_with_spaces(char* text, int width) {
    int length = int(std::strlen(text));
    while (length < width) text[length++] = ' ';
    text[width] = '\0';
}

namespace {
constexpr int TITLE_RIGHT = 300;  // the title ends here
constexpr int TITLE_SIZE = 64;
}  // namespace

// out needs room + 1 bytes, with room first limited to 0..63. With room 10, "Game: ABCDEFG" keeps
// 7 characters and becomes "Game: A...".
int fit_game_title(char* out, int room) {
    if (room > TITLE_SIZE - 1) room = TITLE_SIZE - 1;
    if (room < 0) room = 0;
    char full[TITLE_SIZE + 8];
    const int length = std::snprintf(full, sizeof full, "Game: %s", app_state.game_name);
    if (length <= room) {
        std::memcpy(out, full, size_t(length) + 1);
        return length;
    }
    // Too long: as much as fits, then "..." (only dots when not even those fit).
    const int kept = room >= 3 ? room - 3 : 0;
    std::memcpy(out, full, size_t(kept));
    for (int i = kept; i < room; ++i) out[i] = '.';
    out[room] = '\0';
    return room;
}

void draw_game_title(int left) {
    char title[TITLE_SIZE];
    // A left at or beyond 300 leaves no room, and the title comes out empty.
    const int length = fit_game_title(title, (TITLE_RIGHT - left) / FONT_WIDTH);
    draw_text(TITLE_RIGHT - FONT_WIDTH * length, 5, title, menu_colour(COLOUR_TITLE));
}

void draw_cursor_marker(int y, uint16_t colour) { draw_text(2, y, ">", colour); }
