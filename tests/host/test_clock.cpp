/*
 * Checks how set_cpu_clock() turns a speed in MHz into register values, how mapping and unmapping
 * frame that work, and how the volume steps stop at their bounds. The register windows are
 * ordinary memory here, so the tests read the written values back by offset. The fixture maps them
 * with current_mhz at 200 before each test, because a request for the current speed writes
 * nothing. Unmapping goes back to 200 first, so it may write too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/clock.h"

namespace {

// Copies the bytes out, which avoids reading a byte window through a wider pointer. memcpy takes
// no volatile pointer, hence the cast.
uint32_t word(volatile uint8_t* window, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, const_cast<uint8_t*>(window) + offset, sizeof v);
    return v;
}

uint16_t half(volatile uint8_t* window, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, const_cast<uint8_t*>(window) + offset, sizeof v);
    return v;
}

bool all_zero(volatile uint8_t* window, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        if (window[i] != 0) return false;
    return true;
}

struct ClockCase {
    int mhz;
    uint32_t usb_divider;  // f / 96 MHz - 1
    uint32_t pll;          // (f / 6 MHz - 2) << 23 | 0x120
    uint16_t refresh;      // (15625 / (1e9 / f ns) >> 6) + 1
};
// 200 MHz: 200/96 = 2 -> 1; 200/6 = 33 -> 31 << 23; p = 5 ns, 3125 >> 6 = 48 -> 49.
// 300 MHz: 300/96 = 3 -> 2; 300/6 = 50 -> 48 << 23; p = 3 ns, 5208 >> 6 = 81 -> 82.
// 336 MHz: 336/96 = 3 -> 2; 336/6 = 56 -> 54 << 23; p = 2 ns, 7812 >> 6 = 122 -> 123.
// 430 MHz: 430/96 = 4 -> 3; 430/6 = 71 -> 69 << 23; p = 2 ns -> 123.
const ClockCase CLOCKS[] = {
    {200, 1, (31u << 23) | 0x120, 49},
    {300, 2, (48u << 23) | 0x120, 82},
    {336, 2, (54u << 23) | 0x120, 123},
    {430, 3, (69u << 23) | 0x120, 123},
};

class ClockTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before mapping, so that each test starts from the speed at which unmapping leaves
        // the windows untouched.
        current_mhz = 200;
        map_clock_registers();
        ASSERT_NE(cpm_registers(), nullptr);
        ASSERT_NE(emc_registers(), nullptr);
    }
    void TearDown() override {
        unmap_clock_registers();
        current_mhz = 200;
    }
};

TEST_F(ClockTest, WindowsStartZeroed) {
    EXPECT_TRUE(all_zero(cpm_registers(), CPM_WINDOW_SIZE));
    EXPECT_TRUE(all_zero(emc_registers(), EMC_WINDOW_SIZE));
}

TEST_F(ClockTest, ProgramsClockUnitAndRefresh) {
    for (const ClockCase& c : CLOCKS) {
        map_clock_registers();
        current_mhz = 0;  // so that every request is a change
        set_cpu_clock(c.mhz);
        EXPECT_EQ(current_mhz, c.mhz);
        EXPECT_EQ(word(cpm_registers(), 0x6C), c.usb_divider) << c.mhz;
        // This word is the same at each speed in the table; only the divider, the PLL word and the
        // refresh value vary.
        EXPECT_EQ(word(cpm_registers(), 0x00), 0x40022220u) << c.mhz;
        EXPECT_EQ(word(cpm_registers(), 0x10), c.pll) << c.mhz;
        EXPECT_EQ(half(emc_registers(), 0x8C), c.refresh) << c.mhz;
        EXPECT_EQ(half(emc_registers(), 0x88), c.refresh) << c.mhz;
    }
}

TEST_F(ClockTest, OutOfRangeAndUnchangedRequestsDoNothing) {
    // 199 and 431 lie just outside the accepted range of 200 to 430. The final 200 is in range but
    // equals the current speed.
    for (int mhz : {199, 431, 0, -300, 200}) {
        set_cpu_clock(mhz);
        EXPECT_EQ(current_mhz, 200) << mhz;
    }
    EXPECT_TRUE(all_zero(cpm_registers(), CPM_WINDOW_SIZE));
    EXPECT_TRUE(all_zero(emc_registers(), EMC_WINDOW_SIZE));
}

TEST_F(ClockTest, UnmapRestores200MHzFirst) {
    set_cpu_clock(336);
    // Both pointers are taken before unmapping, since the accessors return null afterwards.
    volatile uint8_t* cpm = cpm_registers();
    volatile uint8_t* emc = emc_registers();
    unmap_clock_registers();
    EXPECT_EQ(current_mhz, 200);
    EXPECT_EQ(cpm_registers(), nullptr);
    EXPECT_EQ(emc_registers(), nullptr);
    // The in-memory windows keep what was written last.
    EXPECT_EQ(word(cpm, 0x10), (31u << 23) | 0x120);
    EXPECT_EQ(word(cpm, 0x6C), 1u);
    EXPECT_EQ(half(emc, 0x8C), 49);
    EXPECT_EQ(half(emc, 0x88), 49);
}

TEST_F(ClockTest, UnmapAt200WritesNothing) {
    volatile uint8_t* cpm = cpm_registers();
    unmap_clock_registers();
    EXPECT_TRUE(all_zero(cpm, CPM_WINDOW_SIZE));
}

TEST_F(ClockTest, WithoutWindowsOnlyTheSettingChanges) {
    unmap_clock_registers();
    set_cpu_clock(300);
    EXPECT_EQ(current_mhz, 300);
    unmap_clock_registers();  // restoring 200 through missing windows must not crash either
    EXPECT_EQ(current_mhz, 200);
    // Maps the windows again, so TearDown finds them as SetUp left them.
    map_clock_registers();
}

TEST(Volume, StepsOfTwoWithinBounds) {
    // 98 goes to 100 and stays there; 1 would go to -1 but stops at 0, so the next step up gives
    // 2, not 3.
    master_volume = 98;
    volume_up();
    EXPECT_EQ(get_volume(), 100);
    volume_up();
    EXPECT_EQ(get_volume(), 100);
    master_volume = 1;
    volume_down();
    EXPECT_EQ(get_volume(), 0);
    volume_down();
    EXPECT_EQ(get_volume(), 0);
    volume_up();
    EXPECT_EQ(get_volume(), 2);
    // The volume is global, so it is set to a middle value and not left at 2 for whatever runs
    // next.
    master_volume = 50;
}

}  // namespace
