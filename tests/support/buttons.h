#pragma once
// Scripted buttons for the menus: each reading the next step of a script, 200 ms after
// the last one so every reading acts; past the end, a way out and a flag to fail on.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/services.h"

namespace test_buttons {

struct Step {
    uint32_t buttons;
    std::function<void()> before;  // runs just before the reading, when set
    Step(uint32_t b) : buttons(b) {}
    Step(uint32_t b, std::function<void()> f) : buttons(b), before(std::move(f)) {}
};

struct Script {
    std::vector<Step> steps;
    size_t next = 0;
    uint32_t time = 0;
    bool exhausted = false;
    uint32_t when_done = BUTTON_Y;  // what the user presses once the script has run out
};

inline Script& script() {
    static Script s;
    return s;
}

inline bool scripted_buttons(HostButtons& out) {
    Script& s = script();
    s.time += 200000;
    out.time_us = s.time;
    if (s.next < s.steps.size()) {
        Step& step = s.steps[s.next++];
        if (step.before) step.before();
        out.buttons = step.buttons;
    } else {
        s.exhausted = true;
        out.buttons = s.when_done;  // leave, and let the test fail on it
    }
    return out.buttons != 0;
}

// Starts a script, read through the program's button source.
inline void play(std::vector<Step> steps, uint32_t when_done = BUTTON_Y) {
    Script& s = script();
    s.steps = std::move(steps);
    s.next = 0;
    s.exhausted = false;
    s.when_done = when_done;
    button_source = scripted_buttons;
}

// Back to the real buttons.
inline void stop() { button_source = read_host_buttons; }

}  // namespace test_buttons
