#pragma once
// The handheld's twelve buttons as a bit mask with a microsecond stamp.
#include <SDL/SDL.h>

#include <cstdint>

struct HostButtons {
    uint32_t buttons;
    uint32_t time_us;
};

enum HostButton : uint32_t {
    BUTTON_UP = 0x0001,
    BUTTON_RIGHT = 0x0002,
    BUTTON_DOWN = 0x0004,
    BUTTON_LEFT = 0x0008,
    BUTTON_X = 0x0010,
    BUTTON_A = 0x0020,
    BUTTON_B = 0x0040,
    BUTTON_Y = 0x0080,
    BUTTON_SELECT = 0x0100,
    BUTTON_START = 0x0200,
    BUTTON_LTRIGGER = 0x0400,
    BUTTON_RTRIGGER = 0x0800,
    BUTTON_JOY_FIRE = 0x1000,
};

// The Linux key code a key event stands for (0 when it stands for none);
// the desktop's key symbols are translated to the handheld's codes.
int linux_key_code(const SDL_keysym& key);
// The button bit of a Linux key code, 0 for codes that are no button.
uint32_t button_for_key_code(int code);

// Called with status 0 when the window is closed or the program is told to end
// (SIGINT, SIGTERM); while null such a request is passed over. The front end sets
// its own way out.
extern void (*host_quit_handler)(int status);

bool read_host_buttons(HostButtons& out);
bool wait_host_button(HostButtons& out);
void wait_host_release();
