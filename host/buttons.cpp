#include "host/buttons.h"

namespace {

// The handheld's SDL reports these symbols for its buttons, and so does a desktop
// keyboard, so one table serves both.
struct KeyCode {
    SDLKey sym;
    int code;
};
constexpr KeyCode KEY_CODES[] = {
    {SDLK_UP, 103},    {SDLK_RIGHT, 106}, {SDLK_DOWN, 108},   {SDLK_LEFT, 105},
    {SDLK_SPACE, 57},  {SDLK_LCTRL, 29},  {SDLK_LALT, 56},    {SDLK_LSHIFT, 42},
    {SDLK_ESCAPE, 1},  {SDLK_RETURN, 28}, {SDLK_TAB, 15},     {SDLK_BACKSPACE, 14},
};

// Bit n of the mask is the button whose Linux code is BUTTON_CODES[n].
constexpr int BUTTON_CODES[] = {103, 106, 108, 105, 57, 29, 56, 42, 1, 28, 15, 14};

uint32_t last_time_us = 0;

}  // namespace

void (*host_quit_handler)(int status) = nullptr;

int linux_key_code(const SDL_keysym& key) {
    for (const KeyCode& k : KEY_CODES)
        if (k.sym == key.sym) return k.code;
    return 0;
}

uint32_t button_for_key_code(int code) {
    if (code <= 0 || code > 108) return 0;
    for (int bit = 0; bit < 12; ++bit)
        if (BUTTON_CODES[bit] == code) return 1u << bit;
    return 0;
}

bool read_host_buttons(HostButtons& out) {
    // Every waiting event is taken, so SDL's queue (128 events) never fills and drops
    // releases; the buttons held are the keyboard's own state, which SDL keeps right
    // even for events it had to drop. A button pressed and let go since the last
    // reading is still seen in this one, so no tap is lost between two readings.
    uint32_t tapped = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN)
            tapped |= button_for_key_code(linux_key_code(event.key.keysym));
        else if (event.type == SDL_QUIT && host_quit_handler)
            host_quit_handler(0);
    }
    const Uint8* keys = SDL_GetKeyState(nullptr);
    uint32_t held = 0;
    for (const KeyCode& k : KEY_CODES)
        if (keys[k.sym]) held |= button_for_key_code(k.code);
    last_time_us = uint32_t(SDL_GetTicks()) * 1000u;
    out.buttons = held | tapped;
    out.time_us = last_time_us;
    return out.buttons != 0;
}

bool wait_host_button(HostButtons& out) {
    while (!read_host_buttons(out)) SDL_Delay(100);
    return true;
}

void wait_host_release() {
    HostButtons b;
    // Polled every 10 ms: the keys can't change faster than a hand, and a tight loop
    // would hold a core at full load for as long as a button is down.
    while (read_host_buttons(b)) SDL_Delay(10);
}
