/*
 * Feeds console input and timer writes to the Riot and checks the port and timer registers it
 * leaves in Memory::ram_array. Port tests pass a ConsoleInput to update_ports. Timer tests start a
 * count by writing an interval register through Memory::write, then advance it with update_timer.
 * Memory is reset before each test, but Riot::reset keeps a running timer, so a timer test has to
 * write its own start value first.
 */
#include <gtest/gtest.h>

#include "core/Memory.h"
#include "core/Riot.h"

namespace {

class RiotTest : public ::testing::Test {
protected:
    void SetUp() override { Memory::reset(); }
    // Looks at the array directly, because Memory::read of TIMINT clears its bit 7 and would
    // disturb the timer checks.
    static uint8_t ram(uint16_t a) { return Memory::ram_array[a]; }
};

ConsoleInput pressed(std::initializer_list<int> controls) {
    ConsoleInput input{};
    for (int c : controls) input[c] = 1;
    return input;
}

}  // namespace

TEST_F(RiotTest, IdleInputGivesReleasedPorts) {
    Riot::update_ports(ConsoleInput{});
    EXPECT_EQ(ram(Riot::SWCHA), 0xFF);
    EXPECT_EQ(ram(Riot::SWCHB), 0xCB);
    // The two groups have opposite polarity: INPT0-INPT3 are low when released, INPT4 and INPT5
    // high.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ram(Riot::INPT0 + i) & 0x80, 0) << i;
    EXPECT_EQ(ram(Riot::INPT0 + 4) & 0x80, 0x80);
    EXPECT_EQ(ram(Riot::INPT0 + 5) & 0x80, 0x80);
}

TEST_F(RiotTest, EachControlPullsItsOwnBit) {
    struct Case {
        ConsoleInput input;
        uint8_t swcha, swchb;
    };
    // A pressed control clears its bit: pause takes bit 3 from the idle 0xCB, giving 0xC3.
    const Case cases[] = {
        {pressed({INPUT_J1_RIGHT}), 0x7F, 0xCB}, {pressed({INPUT_J1_LEFT}), 0xBF, 0xCB},
        {pressed({INPUT_J1_DOWN}), 0xDF, 0xCB},  {pressed({INPUT_J1_UP}), 0xEF, 0xCB},
        {pressed({INPUT_J2_RIGHT}), 0xF7, 0xCB}, {pressed({INPUT_J2_LEFT}), 0xFB, 0xCB},
        {pressed({INPUT_J2_DOWN}), 0xFD, 0xCB},  {pressed({INPUT_J2_UP}), 0xFE, 0xCB},
        {pressed({INPUT_RESET}), 0xFF, 0xCA},    {pressed({INPUT_SELECT}), 0xFF, 0xC9},
        {pressed({INPUT_PAUSE}), 0xFF, 0xC3},    {pressed({INPUT_LDIFF}), 0xFF, 0x8B},
        {pressed({INPUT_RDIFF}), 0xFF, 0x4B},
        {pressed({INPUT_RESET, INPUT_SELECT, INPUT_PAUSE, INPUT_LDIFF, INPUT_RDIFF}), 0xFF, 0x00},
    };
    // Nothing is reset between cases, so each update must also release the control pressed in the
    // case before.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Riot::update_ports(cases[i].input);
        EXPECT_EQ(ram(Riot::SWCHA), cases[i].swcha) << "case " << i;
        EXPECT_EQ(ram(Riot::SWCHB), cases[i].swchb) << "case " << i;
    }
}

TEST_F(RiotTest, FireButtonsSeparateAndShared) {
    struct Case {
        ConsoleInput input;
        uint8_t inpt[6];  // bit 7 of INPT0-INPT5
    };
    // Each button raises its own line among INPT0-INPT3, and either button of a player pulls that
    // player's shared line low, INPT4 or INPT5.
    const Case cases[] = {
        {pressed({INPUT_J1_FIRE1}), {0x80, 0, 0, 0, 0, 0x80}},
        {pressed({INPUT_J1_FIRE2}), {0, 0x80, 0, 0, 0, 0x80}},
        {pressed({INPUT_J1_FIRE1, INPUT_J1_FIRE2}), {0x80, 0x80, 0, 0, 0, 0x80}},
        {pressed({INPUT_J2_FIRE1}), {0, 0, 0x80, 0, 0x80, 0}},
        {pressed({INPUT_J2_FIRE2}), {0, 0, 0, 0x80, 0x80, 0}},
        {ConsoleInput{}, {0, 0, 0, 0, 0x80, 0x80}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Riot::update_ports(cases[i].input);
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(ram(Riot::INPT0 + p) & 0x80, cases[i].inpt[p]) << "case " << i << " INPT" << p;
    }
}

TEST_F(RiotTest, PortsKeepTheirOtherBits) {
    Memory::ram_array[Riot::SWCHB] = 0x34;  // bits 2, 4, 5 belong to nobody
    Memory::ram_array[Riot::INPT0] = 0x05;
    Riot::update_ports(ConsoleInput{});
    // 0x34 and 0xCB share no bits, so a full 0xFF shows that the foreign bits survived and the
    // idle ones were set.
    EXPECT_EQ(ram(Riot::SWCHB), 0x34 | 0xCB);
    EXPECT_EQ(ram(Riot::INPT0), 0x05);
}

TEST_F(RiotTest, Interval64CountsDownThenRunsSingleCycles) {
    Memory::write(0x0296, 10);  // 640 cycles
    EXPECT_TRUE(Riot::timer_running());
    EXPECT_EQ(ram(Riot::INTIM), 0);  // shown only after the next instruction
    Riot::update_timer(4);
    EXPECT_EQ(ram(Riot::INTIM), 9);  // 636 / 64
    // With the update above this makes 160 steps of 4 cycles.
    for (int i = 0; i < 159; ++i) Riot::update_timer(4);  // 640 cycles in all
    EXPECT_EQ(ram(Riot::INTIM), 0);
    EXPECT_EQ(ram(Riot::TIMINT) & 0x80, 0x80);
    Riot::update_timer(4);
    // On elapsing, the count restarts at 64 and INTIM shows it undivided: 64 - 4 is 60.
    EXPECT_EQ(ram(Riot::INTIM), 60);
    Riot::update_timer(4);
    EXPECT_EQ(ram(Riot::INTIM), 56);
    // TIMINT reads set once, then clear while the timer keeps running.
    EXPECT_EQ(Memory::read(Riot::TIMINT) & 0x80, 0x80);
    EXPECT_EQ(Memory::read(Riot::TIMINT) & 0x80, 0);
    EXPECT_TRUE(Riot::timer_running());
    // It stops once the count falls below -255, leaving INTIM at 0.
    for (int i = 0; i < 14; ++i) Riot::update_timer(4);  // count 0
    // From 56, 14 steps of 4 reach 0.
    EXPECT_EQ(ram(Riot::INTIM), 0);
    for (int i = 0; i < 63; ++i) Riot::update_timer(4);  // -252
    // INTIM holds the low byte of the negative count, here 4.
    EXPECT_EQ(ram(Riot::INTIM), uint8_t(-252));
    EXPECT_TRUE(Riot::timer_running());
    Riot::update_timer(4);  // -256
    EXPECT_EQ(ram(Riot::INTIM), 0);
    EXPECT_FALSE(Riot::timer_running());
}

TEST_F(RiotTest, RegisterAliasesAndIntervals) {
    struct Case {
        uint16_t reg;
        uint16_t interval;
    };
    // The second row is the first with address bit 3 set, and selects the same intervals.
    const Case cases[] = {{0x0294, 1}, {0x0295, 8}, {0x0296, 64}, {0x0297, 1024},
                          {0x029C, 1}, {0x029D, 8}, {0x029E, 64}, {0x029F, 1024}};
    for (const Case& c : cases) {
        Memory::write(c.reg, 3);
        EXPECT_EQ(Riot::timer_interval, c.interval) << std::hex << c.reg;
        EXPECT_EQ(Riot::timer_count, 3 * c.interval);
        EXPECT_FALSE(Riot::elapsed);
    }
}

TEST_F(RiotTest, ZeroElapsesAtOnceAnd1024WrapsItsLowByte) {
    Memory::write(0x0297, 0);
    Riot::update_timer(2);
    EXPECT_EQ(ram(Riot::INTIM), 0);
    EXPECT_EQ(ram(Riot::TIMINT) & 0x80, 0x80);
    // The restart takes the full interval: the 2 cycles that ran past zero are not subtracted.
    EXPECT_EQ(Riot::timer_count, 1024);  // restarted at the interval
    Riot::update_timer(1);
    // 1023 is 0x3FF, so INTIM shows 0xFF.
    EXPECT_EQ(ram(Riot::INTIM), uint8_t(1023 & 0xFF));
}

TEST_F(RiotTest, ResetKeepsTheTimer) {
    Memory::write(0x0295, 5);
    Riot::reset();
    EXPECT_TRUE(Riot::timer_running());
    // 5 intervals of 8 cycles, untouched by the reset.
    EXPECT_EQ(Riot::timer_count, 40);
}
