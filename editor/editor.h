#pragma once
// The full-screen text editor (comments, the cheat import list).
#include <cstdint>

#include "host/buttons.h"

constexpr uint32_t EDITOR_REPEAT_US = 150000;
constexpr uint32_t EDITOR_BLINK_MS = 500;
constexpr int EDITOR_MESSAGE_X = 90;
constexpr int EDITOR_MESSAGE_Y = 110;

void run_editor(const char* path);
void draw_editor();  // without flipping

// The loop's parts, usable without a screen.
// Opens the document for path (reloading only for another path), keyboard closed.
void editor_enter(const char* path);

enum class EditorPoll { WAIT, ACT, IDLE };
// Whether a reading is acted on: at once on a change, every 150 ms while held,
// and an idle pass after 150 ms without buttons.
EditorPoll editor_poll(uint32_t last_buttons, uint32_t last_time_us, const HostButtons& reading);

enum class EditorOutcome {
    STAY,
    RELEASED,  // the buttons were waited out: the next reading acts at once
    LEAVE,
    QUIT,
};
// One acted-on reading: the on-screen keyboard's when it is open, else the editor's buttons.
EditorOutcome editor_act(const HostButtons& reading);
// What a character from the on-screen keyboard does: 9 backspace, 10 new line, 14 tab,
// 17 clear the line, 18 start of the text, 32 and above typed; other values nothing.
void editor_key(uint32_t value);
bool editor_keyboard_shown();

// Writes the document when it changed; a failed write is shown for a second. 0 or 1.
int editor_leave(const char* path);
