#include <gtest/gtest.h>

#include <cstdlib>

#include "host/buttons.h"
#include "support/screen.h"

namespace {

struct KeyCase {
    SDLKey sym;
    int code;
    uint32_t bit;
};
// The desktop keys that stand in for the handheld's buttons, bits in mask order.
const KeyCase KEYS[] = {
    {SDLK_UP, 103, BUTTON_UP},         {SDLK_RIGHT, 106, BUTTON_RIGHT},
    {SDLK_DOWN, 108, BUTTON_DOWN},     {SDLK_LEFT, 105, BUTTON_LEFT},
    {SDLK_SPACE, 57, BUTTON_X},        {SDLK_LCTRL, 29, BUTTON_A},
    {SDLK_LALT, 56, BUTTON_B},         {SDLK_LSHIFT, 42, BUTTON_Y},
    {SDLK_ESCAPE, 1, BUTTON_SELECT},   {SDLK_RETURN, 28, BUTTON_START},
    {SDLK_TAB, 15, BUTTON_LTRIGGER},   {SDLK_BACKSPACE, 14, BUTTON_RTRIGGER},
};

// A key going down or up as SDL sees it: the keyboard state changes, and the event
// is queued, unless the queue is full and SDL drops it. Returns whether it was queued.
bool push_key(SDLKey sym, bool down) {
    SDL_GetKeyState(nullptr)[sym] = down;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    return SDL_PushEvent(&e) == 0;
}

int pending_events() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS); }

// Reads until the queue is empty; returns the last reading.
HostButtons drain() {
    HostButtons b{};
    do {
        read_host_buttons(b);
    } while (pending_events() > 0);
    return b;
}

class HostButtonsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test_screen::open();
    }
    static void TearDownTestSuite() { test_screen::close(); }
    // The reader's mask outlives every test: let go of everything first.
    void SetUp() override {
        drain();
        for (const KeyCase& k : KEYS) push_key(k.sym, false);
        drain();
        ASSERT_EQ(drain().buttons, 0u);
    }
};

TEST(HostKeyTable, EverySymbolGivesItsCodeAndBit) {
    for (const KeyCase& k : KEYS) {
        SDL_keysym key{};
        key.sym = k.sym;
        EXPECT_EQ(linux_key_code(key), k.code) << k.sym;
        EXPECT_EQ(button_for_key_code(k.code), k.bit) << k.code;
    }
}

TEST(HostKeyTable, OtherKeysAndCodesGiveNoButton) {
    SDL_keysym key{};
    key.sym = SDLK_a;
    key.scancode = 103;  // the symbol decides, not the scan code
    EXPECT_EQ(linux_key_code(key), 0);
    for (int code : {0, 2, 30, 100, 104, 107, 109, 200, -1}) EXPECT_EQ(button_for_key_code(code), 0u) << code;
}

TEST_F(HostButtonsTest, ButtonsAreTheKeysHeldAndTapsAreSeenOnce) {
    push_key(SDLK_LCTRL, true);   // A
    push_key(SDLK_LALT, true);    // B
    push_key(SDLK_LCTRL, false);  // A up
    HostButtons b{};
    // One reading takes every event; A, pressed and let go since the last one, is in it.
    EXPECT_TRUE(read_host_buttons(b));
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_A | BUTTON_B));
    EXPECT_EQ(pending_events(), 0);
    EXPECT_TRUE(read_host_buttons(b));
    EXPECT_EQ(b.buttons, 0x0040u);
    push_key(SDLK_LALT, false);
    EXPECT_FALSE(read_host_buttons(b));
}

// A storm of key events overflows SDL's queue, which then drops events, releases among
// them; the buttons must still be the keys that are down, and SELECT be seen at once.
TEST_F(HostButtonsTest, KeyStormLeavesNothingHeld) {
    const SDLKey keys[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_LCTRL, SDLK_LALT, SDLK_LSHIFT, SDLK_SPACE};
    int dropped = 0;
    for (int round = 0; round < 400; ++round) {
        for (SDLKey k : keys) dropped += !push_key(k, true);
        for (SDLKey k : keys) dropped += !push_key(k, false);
    }
    ASSERT_GT(dropped, 0) << "the queue must overflow for the test to mean anything";
    push_key(SDLK_LSHIFT, true);  // Y stays down after the storm
    HostButtons b{};
    read_host_buttons(b);  // may still show the storm's taps
    EXPECT_EQ(pending_events(), 0);
    read_host_buttons(b);
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_Y));
    push_key(SDLK_LSHIFT, false);
    push_key(SDLK_ESCAPE, true);
    read_host_buttons(b);
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_SELECT));
    push_key(SDLK_ESCAPE, false);
    wait_host_release();
    EXPECT_FALSE(read_host_buttons(b));
}

TEST_F(HostButtonsTest, UnseenReleasesAndUnknownKeysLeaveTheMask) {
    push_key(SDLK_LALT, true);
    push_key(SDLK_SPACE, false);  // X was never pressed
    push_key(SDLK_a, true);
    push_key(SDLK_a, false);
    push_key(SDLK_F1, true);
    HostButtons b{};
    for (int i = 0; i < 5; ++i) {
        read_host_buttons(b);
        EXPECT_EQ(b.buttons, uint32_t(BUTTON_B)) << "after event " << i;
    }
    // Nothing is left waiting: no more events, the mask stands.
    EXPECT_TRUE(read_host_buttons(b));
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_B));
}

TEST_F(HostButtonsTest, EmptyQueueGivesSameButtonsWithFreshStamps) {
    push_key(SDLK_UP, true);
    HostButtons first = drain();
    SDL_Delay(5);
    HostButtons second{};
    EXPECT_TRUE(read_host_buttons(second));
    EXPECT_EQ(first.buttons, uint32_t(BUTTON_UP));
    EXPECT_EQ(second.buttons, first.buttons);
    // Stamps are whole milliseconds in microseconds; at least the 5 ms slept lie between.
    EXPECT_EQ(first.time_us % 1000, 0u);
    EXPECT_EQ(second.time_us % 1000, 0u);
    EXPECT_GE(second.time_us - first.time_us, 5000u);
    EXPECT_LT(second.time_us - first.time_us, 1000000u);
}

TEST_F(HostButtonsTest, WaitForButtonAndForRelease) {
    push_key(SDLK_RETURN, true);
    HostButtons b{};
    EXPECT_TRUE(wait_host_button(b));
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_START));
    push_key(SDLK_TAB, true);
    push_key(SDLK_RETURN, false);
    push_key(SDLK_TAB, false);
    wait_host_release();
    EXPECT_EQ(pending_events(), 0);
    EXPECT_FALSE(read_host_buttons(b));
}

TEST_F(HostButtonsTest, QuitRequestGoesToTheHandlerOrIsPassedOver) {
    static int quits, status;
    quits = 0, status = -1;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    HostButtons b{};
    host_quit_handler = nullptr;
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    push_key(SDLK_UP, true);
    EXPECT_EQ(drain().buttons, uint32_t(BUTTON_UP));  // the request is one event like any other
    host_quit_handler = [](int s) {
        ++quits;
        status = s;
    };
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    read_host_buttons(b);
    host_quit_handler = nullptr;
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(b.buttons, uint32_t(BUTTON_UP));
}

}  // namespace
