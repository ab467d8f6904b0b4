#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_rom;

constexpr uint32_t K = 1024;

// Every byte differs from the same position in any other bank.
uint8_t rom_byte(uint32_t offset) {
    return uint8_t(offset * 7 + (offset >> 8) * 13 + (offset >> 14) * 101 + 1);
}

std::vector<uint8_t> image(uint32_t size) {
    std::vector<uint8_t> v(size);
    for (uint32_t i = 0; i < size; ++i) v[i] = rom_byte(i);
    return v;
}

// A headerless image of the given size, given the type after loading (as the
// database would), and mapped into freshly reset memory.
void map_cartridge(uint8_t type, uint32_t size, uint8_t pokey = 0) {
    std::vector<uint8_t> rom = image(size);
    ASSERT_TRUE(Cartridge::load_buffer(rom.data(), size));
    Cartridge::type = type;
    Cartridge::pokey = pokey;
    Memory::reset();
    Cartridge::store();
}

// True when `length` bytes at `address` hold the ROM from `offset`.
::testing::AssertionResult holds(uint16_t address, uint32_t offset, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t want = rom_byte(offset + i);
        uint8_t got = Memory::ram_array[address + i];
        if (got != want || !Memory::read_only[address + i]) {
            return ::testing::AssertionFailure()
                   << "at 0x" << std::hex << (address + i) << ": 0x" << int(got)
                   << ", ROM offset 0x" << (offset + i) << " is 0x" << int(want);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult zero(uint32_t address, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (Memory::ram_array[address + i] != 0) {
            return ::testing::AssertionFailure() << "0x" << std::hex << (address + i) << " is 0x"
                                                 << int(Memory::ram_array[address + i]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct Piece {
    uint16_t address;
    uint32_t offset;
    uint32_t length;
};

}  // namespace

TEST(Banking, StoreLaysEachTypeOut) {
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t size;
        std::vector<Piece> pieces;  // everything else in 0x4000-0xFFFF stays zero
    } cases[] = {
        {"linear 16K", CART_LINEAR, 16 * K, {{0xC000, 0, 16 * K}}},
        {"linear 32K", CART_LINEAR, 32 * K, {{0x8000, 0, 32 * K}}},
        {"linear 48K", CART_LINEAR, 48 * K, {{0x4000, 0, 48 * K}}},
        {"linear 64K wraps to nothing", CART_LINEAR, 64 * K, {}},
        // The last bank fixed on top, and the bank register's power-on 0 in the window.
        {"banked 128K", CART_BANKED, 128 * K, {{0xC000, 0x1C000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"banked 64K", CART_BANKED, 64 * K, {{0xC000, 0xC000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"banked 112K", CART_BANKED, 112 * K, {{0xC000, 0x18000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"banked 512K", CART_BANKED, 512 * K, {{0xC000, 0x7C000, 16 * K}, {0x8000, 0, 16 * K}}},
        // Value 0 selects the bank after the one at 0x4000.
        {"extra 144K", CART_BANKED_EXTRA, 144 * K,
         {{0xC000, 0x20000, 16 * K}, {0x4000, 0, 16 * K}, {0x8000, 0x4000, 16 * K}}},
        {"extra 528K", CART_BANKED_EXTRA, 528 * K,
         {{0xC000, 0x80000, 16 * K}, {0x4000, 0, 16 * K}, {0x8000, 0x4000, 16 * K}}},
        {"ram 128K", CART_BANKED_RAM, 128 * K, {{0xC000, 0x1C000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"rom6 128K", CART_BANKED_ROM6, 128 * K,
         {{0xC000, 0x1C000, 16 * K}, {0x4000, 0x18000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"second-to-last bank of 64K", CART_BANKED_ROM6, 64 * K,
         {{0xC000, 0xC000, 16 * K}, {0x4000, 0x8000, 16 * K}, {0x8000, 0, 16 * K}}},
        {"low 64K", CART_LOW_BANKED, 64 * K, {{0x4000, 0, 16 * K}, {0x8000, 0x8000, 32 * K}}},
        {"high 128K", CART_HIGH_BANKED, 128 * K,
         {{0xA000, 0, 16 * K},
          {0x4000, 0x1A000, 8 * K},
          {0x6000, 0x18000, 8 * K},
          {0x8000, 0x1E000, 8 * K},
          {0xE000, 0x1C000, 8 * K}}},
        {"high 120K", CART_HIGH_BANKED, 120 * K, {}},
        {"unknown type", 12, 128 * K, {}},
        {"unknown type", 255, 32 * K, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map_cartridge(c.type, c.size);
        std::vector<bool> covered(0x10000, false);
        for (const Piece& p : c.pieces) {
            EXPECT_TRUE(holds(p.address, p.offset, p.length));
            for (uint32_t i = 0; i < p.length; ++i) covered[p.address + i] = true;
        }
        for (uint32_t a = 0x4000; a < 0x10000; ++a) {
            if (!covered[a] && Memory::ram_array[a] != 0) {
                ADD_FAILURE() << "0x" << std::hex << a << " mapped";
                break;
            }
        }
    }
}

TEST(Banking, RamTypeHasWritableRamAt4000) {
    map_cartridge(CART_BANKED_RAM, 128 * K);
    EXPECT_EQ(Memory::read_only[0x4000], 0);
    EXPECT_EQ(Memory::read_only[0x7FFF], 0);
    EXPECT_EQ(Memory::read_only[0x8000], 1);
    Memory::write(0x4000, 0x5A);
    Memory::write(0x7FFF, 0xA5);
    EXPECT_EQ(Memory::read(0x4000), 0x5A);
    EXPECT_EQ(Memory::read(0x7FFF), 0xA5);
}

TEST(Banking, WritesThatSwitch) {
    struct Case {
        const char* name;
        uint8_t type;
        uint32_t size;
        uint16_t address;
        uint8_t value;
        int bank;         // -1: nothing switches
        uint16_t window;  // where the bank appears
    } cases[] = {
        {"banked", CART_BANKED, 128 * K, 0x9000, 3, 3, 0x8000},
        {"banked low edge", CART_BANKED, 128 * K, 0x8000, 0, 0, 0x8000},
        {"banked high edge", CART_BANKED, 128 * K, 0xBFFF, 7, 7, 0x8000},
        // The value is masked with the bank count: no value is refused.
        {"banked value 9", CART_BANKED, 128 * K, 0x9000, 9, 1, 0x8000},
        {"banked value 8", CART_BANKED, 128 * K, 0x9000, 8, 0, 0x8000},
        {"banked value 0xFF", CART_BANKED, 128 * K, 0x9000, 0xFF, 7, 0x8000},
        {"banked 256K", CART_BANKED, 256 * K, 0x8000, 0x1D, 13, 0x8000},
        {"banked below the window", CART_BANKED, 128 * K, 0x7FFF, 3, -1, 0},
        {"banked above the window", CART_BANKED, 128 * K, 0xC000, 3, -1, 0},
        {"banked 64K, bank 3", CART_BANKED, 64 * K, 0x8000, 3, 3, 0x8000},
        {"banked 64K, 4-7 mirror 0-3", CART_BANKED, 64 * K, 0x8000, 6, 2, 0x8000},
        {"extra", CART_BANKED_EXTRA, 144 * K, 0xA000, 0, 1, 0x8000},
        {"extra value 7", CART_BANKED_EXTRA, 144 * K, 0xA000, 7, 8, 0x8000},
        {"extra value 8 wraps", CART_BANKED_EXTRA, 144 * K, 0xA000, 8, 1, 0x8000},
        {"extra 272K", CART_BANKED_EXTRA, 272 * K, 0xA000, 0x1F, 16, 0x8000},
        {"ram", CART_BANKED_RAM, 128 * K, 0xBFFF, 2, 2, 0x8000},
        {"rom6", CART_BANKED_ROM6, 128 * K, 0x8000, 5, 5, 0x8000},
        {"low value 1", CART_LOW_BANKED, 64 * K, 0x8000, 1, 0, 0x4000},
        {"low value 2", CART_LOW_BANKED, 64 * K, 0x8000, 2, 1, 0x4000},
        {"low other address", CART_LOW_BANKED, 64 * K, 0x8001, 1, -1, 0},
        {"low value 3", CART_LOW_BANKED, 64 * K, 0x8000, 3, -1, 0},
        {"low value 0", CART_LOW_BANKED, 64 * K, 0x8000, 0, -1, 0},
        {"high", CART_HIGH_BANKED, 128 * K, 0xFF83, 0xC9, 3, 0xA000},
        {"high last trigger", CART_HIGH_BANKED, 128 * K, 0xFF8F, 0, 7, 0xA000},
        {"high above the triggers", CART_HIGH_BANKED, 128 * K, 0xFF90, 0, -1, 0},
        {"high below the triggers", CART_HIGH_BANKED, 128 * K, 0xFF7F, 1, -1, 0},
        {"linear", CART_LINEAR, 32 * K, 0x8000, 1, -1, 0},
        {"unknown type", 12, 128 * K, 0x8000, 1, -1, 0},
    };
    static uint8_t before[0x10000];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map_cartridge(c.type, c.size);
        // Bank 0 of the 64K low type is already at 0x4000; start it elsewhere.
        if (c.type == CART_LOW_BANKED) Cartridge::select_bank(3);
        Cartridge::bank = 0xEE;
        std::memcpy(before, Memory::ram_array, sizeof before);
        Memory::write(c.address, c.value);
        if (c.bank < 0) {
            EXPECT_EQ(Cartridge::bank, 0xEE);
            EXPECT_EQ(0, std::memcmp(before, Memory::ram_array, sizeof before));
            continue;
        }
        EXPECT_EQ(Cartridge::bank, c.bank);
        EXPECT_TRUE(holds(c.window, uint32_t(c.bank) * 16 * K, 16 * K));
        // Nothing outside the window moved, and the written value went nowhere.
        for (uint32_t a = 0; a < 0x10000; ++a) {
            if ((a < c.window || a >= c.window + 16 * K) && before[a] != Memory::ram_array[a]) {
                ADD_FAILURE() << "0x" << std::hex << a << " changed";
                break;
            }
        }
    }
}

// The bank register powers up at 0 on every board that has one.
TEST(Banking, StoreSelectsTheFirstBank) {
    map_cartridge(CART_BANKED, 128 * K);
    Cartridge::select_bank(4);
    Memory::reset();
    Cartridge::store();
    EXPECT_EQ(Cartridge::bank, 0);
    EXPECT_TRUE(holds(0x8000, 0, 16 * K));
}

TEST(Banking, BytesPastTheImageReadAsZero) {
    // A type 1 image whose fixed bank is only partly there.
    map_cartridge(CART_BANKED, 0x1C000 + 0x1000);
    EXPECT_TRUE(holds(0xC000, 0x1C000, 0x1000));
    EXPECT_TRUE(zero(0xD000, 0x3000));
    EXPECT_EQ(Memory::read_only[0xFFFF], 1);

    // The last bank of an image that is not a whole number of banks.
    map_cartridge(CART_BANKED, 40000);
    std::memset(Memory::ram_array + 0x8000, 0xCC, 16 * K);
    Cartridge::select_bank(2);
    EXPECT_EQ(Cartridge::bank, 2);
    EXPECT_TRUE(holds(0x8000, 0x8000, 40000 - 0x8000));
    EXPECT_TRUE(zero(0x8000 + (40000 - 0x8000), 0x4000 - (40000 - 0x8000)));

    // The low-banked type maps 64K whatever the image holds.
    map_cartridge(CART_LOW_BANKED, 20000);
    EXPECT_TRUE(holds(0x4000, 0, 16 * K));
    EXPECT_TRUE(zero(0x8000, 32 * K));
    EXPECT_EQ(Memory::read_only[0x8000], 1);
    Memory::write(0x8000, 2);
    EXPECT_EQ(Cartridge::bank, 1);
    EXPECT_TRUE(holds(0x4000, 16 * K, 20000 - 16 * K));
    EXPECT_TRUE(zero(0x4000 + (20000 - 16 * K), 32 * K - 20000));
    // Digest and size stay those of the real image.
    EXPECT_EQ(Cartridge::size, 20000u);
}

namespace {

// Samples of channel 1 after AUDF1/AUDC1 writes through the memory map: a
// pure tone (0x20) without the 5-bit gate (0x80) at volume 15, which swings
// the output between 8 (silence) and 4 * 15 + 8.
std::vector<uint8_t> tone_through_memory(uint16_t audf, uint16_t audc) {
    Region::reset();
    Pokey::clear();
    Pokey::reset();
    Memory::write(0x4008, 0x00);
    Memory::write(audf, 0x10);
    Memory::write(audc, 0xAF);
    int32_t start = Pokey::pokey_position;
    Pokey::process(100);
    return std::vector<uint8_t>(Pokey::buffer + start, Pokey::buffer + start + 100);
}

bool sounds(const std::vector<uint8_t>& samples) {
    bool high = false, low = false;
    for (uint8_t s : samples) {
        high |= s == 68;
        low |= s == 8;
    }
    return high && low;
}

}  // namespace

TEST(Banking, PokeyRegistersReachThePokey) {
    // A 32K POKEY cartridge leaves 0x4000-0x7FFF unmapped but read-only.
    map_cartridge(CART_LINEAR, 32 * K, 1);
    EXPECT_TRUE(sounds(tone_through_memory(0x4000, 0x4001)));
    for (uint16_t a = 0x4000; a <= 0x4008; ++a) EXPECT_EQ(Memory::ram_array[a], 0) << a;

    // Type 1: the write is tested for a bank switch (none here) and still heard.
    map_cartridge(CART_BANKED, 128 * K, 1);
    Cartridge::bank = 0xEE;
    EXPECT_TRUE(sounds(tone_through_memory(0x4004, 0x4005)));
    EXPECT_EQ(Cartridge::bank, 0xEE);

    // Without the chip nothing is forwarded.
    map_cartridge(CART_LINEAR, 32 * K, 0);
    std::vector<uint8_t> silent = tone_through_memory(0x4000, 0x4001);
    EXPECT_EQ(silent, std::vector<uint8_t>(100, 8));
}

namespace {

// Loads one of our banked programs with its header and runs a frame.
void run_program(const std::string& name, uint8_t expected_type) {
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_file(std::string(TEST_ROM_DIR) + "/" + name));
    ASSERT_EQ(Cartridge::type, expected_type);
    Zenthorix::reset();
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    ASSERT_EQ(Memory::ram_array[0x1810], 0x5A) << name << " did not finish";
}

std::vector<uint8_t> ram(uint16_t address, size_t n) {
    return std::vector<uint8_t>(Memory::ram_array + address, Memory::ram_array + address + n);
}

}  // namespace

TEST(BankingProgram, BankedSwitchesAt8000) {
    run_program("bank_type1.a78", CART_BANKED);
    // Banks 0-6 in turn; values 9 and 8 select banks 1 and 0 (value & 7).
    EXPECT_EQ(ram(0x1800, 9),
              (std::vector<uint8_t>{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB1, 0xB0}));
    EXPECT_EQ(Cartridge::bank, 0);
}

TEST(BankingProgram, ExtraBankedSelectsValuePlusOne) {
    run_program("bank_type2.a78", CART_BANKED_EXTRA);
    EXPECT_EQ(ram(0x1800, 9),
              (std::vector<uint8_t>{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8}));
}

TEST(BankingProgram, RamTypeStoresAt4000) {
    run_program("bank_type3.a78", CART_BANKED_RAM);
    EXPECT_EQ(ram(0x1800, 3), (std::vector<uint8_t>{0x77, 0x88, 0xB2}));
    EXPECT_EQ(Memory::ram_array[0x4000], 0x77);
}

TEST(BankingProgram, LowBankedSwitchesAt4000) {
    run_program("bank_type5.a78", CART_LOW_BANKED);
    EXPECT_EQ(ram(0x1800, 5), (std::vector<uint8_t>{0x50, 0x51, 0x50, 0x50, 0x50}));
}

TEST(BankingProgram, HighBankedSwitchesOnAddress) {
    run_program("bank_type6.a78", CART_HIGH_BANKED);
    EXPECT_EQ(ram(0x1800, 11), (std::vector<uint8_t>{0x6A, 0x66, 0x68, 0x60, 0x61, 0x62, 0x63,
                                                     0x64, 0x65, 0x66, 0x66}));
}

TEST(BankingProgram, PokeyWritesThroughCartridgeSpace) {
    run_program("bank_pokey.a78", CART_LINEAR);
    ASSERT_EQ(Cartridge::pokey, 1);
    EXPECT_EQ(Memory::ram_array[0x1800], 0);
    // One frame of two samples per line holds the tone's two levels.
    std::vector<uint8_t> frame(Pokey::buffer, Pokey::buffer + 2 * 262);
    EXPECT_TRUE(sounds(frame));
}

namespace {

// An a78 image around `rom`: header version 3 with the given type bytes.
std::vector<uint8_t> with_header(const std::vector<uint8_t>& rom, uint8_t hi, uint8_t lo) {
    std::vector<uint8_t> image(128, 0);
    image[0] = 3;
    std::memcpy(&image[1], "ATARI7800", 9);
    const uint32_t n = uint32_t(rom.size());
    image[49] = uint8_t(n >> 24);
    image[50] = uint8_t(n >> 16);
    image[51] = uint8_t(n >> 8);
    image[52] = uint8_t(n);
    image[53] = hi;
    image[54] = lo;
    image[55] = image[56] = 1;
    image.resize(128 + rom.size());
    std::copy(rom.begin(), rom.end(), image.begin() + 128);
    return image;
}

// Banks 0 to N-2 filled with their marker 0xA0 + n; the last bank is our program.
std::vector<uint8_t> banked_image(uint32_t banks, const std::string& program) {
    std::vector<uint8_t> last = read_rom(program);
    EXPECT_EQ(last.size(), 16 * K);
    std::vector<uint8_t> rom;
    for (uint32_t b = 0; b + 1 < banks; ++b) rom.insert(rom.end(), 16 * K, uint8_t(0xA0 + b));
    rom.insert(rom.end(), last.begin(), last.end());
    return rom;
}

void boot(const std::vector<uint8_t>& image, int frames) {
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_buffer(image.data(), uint32_t(image.size())));
    Zenthorix::reset();
    ConsoleInput input{};
    for (int i = 0; i < frames; ++i) Zenthorix::execute_frame(input);
}

}  // namespace

// bank_probe.s on every board and size, loaded with its header. What the window
// shows for value v: the first byte of image bank base + (v & mask), where mask is
// the switched bank count rounded up to a power of two, less one; base is 1 on the
// extra-ROM boards, whose bank 0 sits at 0x4000.
TEST(BoardProgram, EveryBoardAndSize) {
    enum Ram { NONE, ONE, PAIR, MIRROR };
    struct Case {
        const char* name;
        uint8_t lo;
        uint32_t banks;
        uint8_t type;
        uint32_t base;
        int at_4000;  // image bank shown at 0x4000, or -1 for none
        Ram ram;
    } cases[] = {
        {"supergame 64K", 0x02, 4, CART_BANKED, 0, -1, NONE},
        {"supergame 128K", 0x02, 8, CART_BANKED, 0, -1, NONE},
        {"supergame 256K", 0x02, 16, CART_BANKED, 0, -1, NONE},
        {"supergame 512K", 0x02, 32, CART_BANKED, 0, -1, NONE},
        {"extra rom 144K", 0x0A, 9, CART_BANKED_EXTRA, 1, 0, NONE},
        {"extra rom 272K", 0x02, 17, CART_BANKED_EXTRA, 1, 0, NONE},
        {"extra rom 528K", 0x0A, 33, CART_BANKED_EXTRA, 1, 0, NONE},
        {"second-to-last bank 64K", 0x12, 4, CART_BANKED_ROM6, 0, 2, NONE},
        {"second-to-last bank 128K", 0x12, 8, CART_BANKED_ROM6, 0, 6, NONE},
        {"ram 64K", 0x06, 4, CART_BANKED_RAM, 0, -1, ONE},
        {"ram 128K", 0x06, 8, CART_BANKED_RAM, 0, -1, ONE},
        {"banked ram 128K", 0x22, 8, CART_BANKED_RAM_PAIR, 0, -1, PAIR},
        {"banked ram 512K", 0x26, 32, CART_BANKED_RAM_PAIR, 0, -1, PAIR},
        {"mirror ram 128K", 0x82, 8, CART_BANKED_MIRROR_RAM, 0, -1, MIRROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> rom = banked_image(c.banks, "bank_probe.bin");
        boot(with_header(rom, 0, c.lo), 2);
        ASSERT_EQ(int(Cartridge::type), int(c.type));
        ASSERT_EQ(Memory::ram_array[0x1A00], 0x5A) << "the program did not finish";

        uint32_t mask = 1;
        while (mask < c.banks - c.base) mask <<= 1;
        mask -= 1;
        auto first_byte = [&](uint32_t bank) { return rom[bank * 16 * K]; };
        EXPECT_EQ(Memory::ram_array[0x1900], first_byte(c.base)) << "0x8000 after reset";
        EXPECT_EQ(Memory::ram_array[0x1901], c.at_4000 < 0 ? 0 : first_byte(uint32_t(c.at_4000)))
            << "0x4000 after reset";
        for (uint32_t v = 0; v < 256; ++v) {
            ASSERT_EQ(Memory::ram_array[0x1800 + v], first_byte(c.base + (v & mask))) << "value " << v;
        }
        const uint8_t rom_4000 = c.at_4000 < 0 ? 0 : first_byte(uint32_t(c.at_4000));
        // $11 with bit 5 clear, $22 with it set: two banks keep both, one RAM the last.
        const std::vector<uint8_t> ram_reads =
            c.ram == PAIR ? std::vector<uint8_t>{0x22, 0x11, 0x22}
            : c.ram == NONE ? std::vector<uint8_t>(3, rom_4000)
            : std::vector<uint8_t>{0x22, 0x22, 0x22};
        EXPECT_EQ(ram(0x1902, 3), ram_reads);
        // 0x4105 is 0x4005 with A8 set: one byte on the mirror board only.
        EXPECT_EQ(Memory::ram_array[0x1905], c.ram == MIRROR ? 0x33 : c.ram == NONE ? rom_4000 : 0);
    }
}

// A linear board with the mirrored RAM: no switching, 0x8000 stays the image's first half.
TEST(BoardProgram, LinearMirrorRam) {
    const std::vector<uint8_t> rom = banked_image(2, "bank_probe.bin");
    boot(with_header(rom, 0, 0x80), 2);
    ASSERT_EQ(int(Cartridge::type), int(CART_MIRROR_RAM));
    ASSERT_EQ(Memory::ram_array[0x1A00], 0x5A);
    EXPECT_EQ(ram(0x1800, 256), std::vector<uint8_t>(256, 0xA0));
    EXPECT_EQ(Memory::ram_array[0x1905], 0x33);
    EXPECT_EQ(Memory::ram_array[0x4005], 0x33);
    EXPECT_EQ(Memory::ram_array[0x4105], 0x33);
}

namespace {

// A bankset image of two 64K halves. The CPU's: banks 0-2 of markers 0xA0 + n and
// bankset_dma.s on top. MARIA's: bank n filled with a byte of its own.
constexpr uint8_t MARIA_BYTES[4] = {0xFF, 0x55, 0xAA, 0x00};

std::vector<uint8_t> bankset_image() {
    std::vector<uint8_t> rom = banked_image(4, "bankset_dma.bin");
    for (uint8_t b : MARIA_BYTES) rom.insert(rom.end(), 16 * K, b);
    return with_header(rom, 0x20, 0x02);
}

uint8_t pixel(uint32_t row, uint32_t x) { return Maria::frame_buffer[row * Maria::FRAME_WIDTH + x]; }

}  // namespace

// The display list in RAM draws one byte from 0x9000, position 10 of row 33: MARIA
// reads it from its half (0xFF: four pixels of colour 3 = P0C3 0x83; after a write
// of 1 to 0x8000, 0x55: colour 1 = P0C1 0x81), the CPU from its own (0xA0, 0xA1).
TEST(BoardProgram, BanksetShowsMariaTheSecondHalf) {
    boot(bankset_image(), 2);
    ASSERT_EQ(int(Cartridge::type), int(CART_BANKSET));
    ASSERT_EQ(Memory::ram_array[0x1900], 0x5A);
    EXPECT_EQ(Memory::ram_array[0x1901], 0xA0);
    for (uint32_t x = 20; x < 28; ++x) EXPECT_EQ(pixel(33, x), 0x83) << x;
    EXPECT_EQ(pixel(33, 28), 0x40);

    Memory::write(0x8000, 1);
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    EXPECT_EQ(Memory::ram_array[0x1901], 0xA1);
    for (uint32_t x = 20; x < 28; ++x) EXPECT_EQ(pixel(33, x), 0x81) << x;
}
