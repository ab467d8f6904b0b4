#include <gtest/gtest.h>

#include "core/Memory.h"

TEST(Memory, MirrorsZeroPageAndStack) {
    Memory::reset();
    Memory::write(0x0045, 0x55);
    EXPECT_EQ(Memory::read(0x2045), 0x55);
    Memory::write(0x21FF, 0x66);
    EXPECT_EQ(Memory::read(0x01FF), 0x66);
}
