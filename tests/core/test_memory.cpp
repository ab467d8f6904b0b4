/*
 * Exercises the 64K address map through Memory's static read, write, store and clear, and checks
 * the results partly by looking straight into ram_array and read_only. Those arrays and the
 * cartridge flags are static state shared between tests, so the fixture puts them back before each
 * one. Poking ram_array directly sets up or inspects a cell without the side effects that read and
 * write have on some addresses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Cartridge.h"
#include "core/Memory.h"
#include "core/Riot.h"

namespace {

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cartridge::release();
        // The WSYNC test leaves a flag set, which would otherwise carry over into whichever test
        // runs next.
        Cartridge::flags = 0;
        Memory::reset();
    }
};

}  // namespace

TEST_F(MemoryTest, ResetClearsRamAndFlagsCartridgeSpace) {
    Memory::ram_array[0x1234] = 7;
    Memory::reset();
    EXPECT_EQ(Memory::ram_array[0x1234], 0);
    EXPECT_EQ(Memory::read_only[0x3FFF], 0);
    EXPECT_EQ(Memory::read_only[0x4000], 1);
    EXPECT_EQ(Memory::read_only[0xFFFF], 1);
}

TEST_F(MemoryTest, MirrorsKeepBothCopiesEqual) {
    struct Case {
        uint16_t written, mirror;
    };
    // A mirror lies 0x2000 away, and the pairs run both ways: 0x0045 must show up at 0x2045, and
    // 0x21FF back at 0x01FF.
    const Case cases[] = {{0x0045, 0x2045}, {0x00FF, 0x20FF}, {0x0140, 0x2140},
                          {0x21FF, 0x01FF}, {0x2040, 0x0040}, {0x20C3, 0x00C3}};
    for (const Case& c : cases) {
        Memory::write(c.written, 0x5A);
        EXPECT_EQ(Memory::read(c.mirror), 0x5A) << std::hex << c.written;
    }
    // Below 0x40 of a page there is no mirror.
    Memory::write(0x0130, 0x11);
    EXPECT_EQ(Memory::ram_array[0x2130], 0);
    Memory::write(0x2010, 0x22);
    EXPECT_EQ(Memory::ram_array[0x0010], 0);
}

TEST_F(MemoryTest, WsyncWriteSetsOneUnlessIgnored) {
    Memory::write(0x0024, 0x99);
    EXPECT_EQ(Memory::read(0x0024), 1);
    // The first write left 1 here; without zeroing it, the ignored write could not be told from a
    // stored one.
    Memory::ram_array[0x0024] = 0;
    Cartridge::flags = Cartridge::FLAG_WSYNC_IGNORED;
    Memory::write(0x0024, 0x99);
    EXPECT_EQ(Memory::read(0x0024), 0);
}

TEST_F(MemoryTest, TimerReadsClearTheInterruptFlag) {
    Memory::ram_array[0x0284] = 0x42;
    Memory::ram_array[0x0285] = 0x80;
    EXPECT_EQ(Memory::read(0x0285), 0x80);
    EXPECT_EQ(Memory::read(0x0285), 0x00);
    // The flag is raised again because the reads above cleared it; reading the timer value at
    // 0x0284 must clear it too.
    Memory::ram_array[0x0285] = 0x80;
    EXPECT_EQ(Memory::read(0x0284), 0x42);
    EXPECT_EQ(Memory::ram_array[0x0285], 0x00);
    Memory::ram_array[0x0285] = 0x80;
    EXPECT_EQ(Memory::read(0x0286), 0x42);  // alias of INTIM
    EXPECT_EQ(Memory::read(0x0287), 0x00);  // alias of TIMINT, flag already cleared
}

// SWCHB takes a write only where CTLSWB makes the line an output; here none is.
TEST_F(MemoryTest, PortsAndSwitchesIgnoreCpuWrites) {
    ConsoleInput input{};
    Riot::reset();
    Riot::update_ports(input);
    for (uint16_t a : {0x0008, 0x000C, 0x000D, 0x0282}) {
        // Taken after update_ports, since these cells need not be zero by then.
        uint8_t before = Memory::ram_array[a];
        Memory::write(a, 0x5A);
        EXPECT_EQ(Memory::ram_array[a], before) << std::hex << a;
    }
}

TEST_F(MemoryTest, InptctrlIsNeverStoredAndNeedsACartridge) {
    // Comparing the whole of memory also catches a write that lands at some other address.
    std::vector<uint8_t> before(Memory::ram_array, Memory::ram_array + Memory::MEMORY_SIZE);
    for (uint8_t v : {0x16, 0x06, 0x17, 0x02}) Memory::write(0x0001, v);
    EXPECT_EQ(0, std::memcmp(before.data(), Memory::ram_array, Memory::MEMORY_SIZE));
}

TEST_F(MemoryTest, CartridgeSpaceWritesAreNotStored) {
    Memory::write(0x4000, 0x12);
    Memory::write(0xFFFF, 0x34);
    EXPECT_EQ(Memory::ram_array[0x4000], 0);
    EXPECT_EQ(Memory::ram_array[0xFFFF], 0);
}

TEST_F(MemoryTest, StoreAndClearBounds) {
    std::vector<uint8_t> rom(0x4000, 0xA5);
    // 0xC001 + 0x4000 is 0x10001, one byte too far, and the whole store is refused rather than cut
    // short.
    Memory::store(0xC001, 0x4000, rom.data());  // would end past 0xFFFF
    EXPECT_EQ(Memory::ram_array[0xC001], 0);
    Memory::store(0xC000, 0x4000, rom.data());  // ends exactly at 0xFFFF
    EXPECT_EQ(Memory::ram_array[0xC000], 0xA5);
    EXPECT_EQ(Memory::ram_array[0xFFFF], 0xA5);
    Memory::store(0x1000, 2, rom.data());  // below four bytes
    EXPECT_EQ(Memory::ram_array[0x1000], 0);
    EXPECT_EQ(Memory::read_only[0x1000], 0);
    Memory::store(0x1000, 0x10, rom.data());
    EXPECT_EQ(Memory::read_only[0x100F], 1);
    Memory::write(0x1000, 0x00);  // now routed to the cartridge, not stored
    EXPECT_EQ(Memory::ram_array[0x1000], 0xA5);

    // An odd-sized image keeps its last bytes (its vectors end at 0xFFFF).
    Memory::reset();
    // 0xFF7F + 129 is 0x10000, so the last byte falls on 0xFFFF and 0xFF7E stays untouched.
    Memory::store(0xFF7F, 129, rom.data());
    EXPECT_EQ(Memory::ram_array[0xFFFF], 0xA5);
    EXPECT_EQ(Memory::ram_array[0xFF7E], 0);
    Memory::store(0x3000, 5, rom.data());
    EXPECT_EQ(Memory::read_only[0x3004], 1);
    EXPECT_EQ(Memory::read_only[0x3005], 0);

    // Clearing also makes the range writable again, here 0x4000 to 0x7FFF, with 0x8000 still
    // read-only.
    Memory::clear(0x4000, 0x4000);
    EXPECT_EQ(Memory::read_only[0x4000], 0);
    EXPECT_EQ(Memory::read_only[0x7FFF], 0);
    EXPECT_EQ(Memory::read_only[0x8000], 1);
    Memory::write(0x5000, 0x77);
    EXPECT_EQ(Memory::read(0x5000), 0x77);
    // The end, 0x10000, does not fit in 16 bits, yet 0xFFFF must be included.
    Memory::clear(0xC000, 0x4000);
    EXPECT_EQ(Memory::ram_array[0xC000], 0);
    EXPECT_EQ(Memory::read_only[0xFFFF], 0);
}

TEST_F(MemoryTest, TimerRegistersStoreNothing) {
    for (uint16_t a : {0x0294, 0x0295, 0x0296, 0x0297, 0x029C, 0x029F}) {
        Memory::write(a, 0x10);
        EXPECT_EQ(Memory::ram_array[a], 0) << std::hex << a;
    }
}
