/*
 * Checks how a BIOS image is read from a plain or zipped file, where it lands in emulated memory,
 * and how a console boots through it. The emulator's state is global, so the fixture clears the
 * BIOS and memory around each test. Loading only fills the image; it reaches memory through a
 * store or a console reset while the BIOS is enabled. The boot tests then run one frame and look
 * for marks left in RAM.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::claim_more_than_stored;
using test_files::read_all;
using test_files::write_all;

// Neighbouring pages get different bytes: i * 17 repeats after 256 bytes, and i >> 8 adds one per
// page. Byte 0 is 1 and byte 256 is 2, so an image copied one page off fails the compare.
std::vector<uint8_t> bios_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 17 + (i >> 8) + 1);
    return v;
}

// Every test leaves the BIOS off and empty: the rest of the suite boots
// cartridges directly.
class BiosTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_bios_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        Bios::enabled = false;
        Bios::release();
        Logger::clear();
        Memory::reset();
    }
    void TearDown() override {
        Bios::enabled = false;
        Bios::release();
        Memory::reset();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

}  // namespace

// The start address is 65536 minus the size: 4096 bytes start at 0xF000, 16384 at 0xC000 and 65532
// at 4. The last byte thus sits at 0xFFFF, and the image covers the CPU's vectors.
TEST_F(BiosTest, ImageEndsAtTheTopOfMemory) {
    struct Case {
        uint32_t size;
        uint16_t address;
    } cases[] = {{4096, 0xF000}, {16384, 0xC000}, {65532, 0x0004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string file = path("7800.rom");
        std::vector<uint8_t> image = bios_bytes(c.size);
        write_all(file, image);
        ASSERT_TRUE(Bios::load_file(file));
        EXPECT_EQ(Bios::size, c.size);
        EXPECT_EQ(Bios::filename, file);
        EXPECT_EQ(Logger::last_info(), "Opening bios file " + file + ".");

        Memory::reset();
        Bios::store();  // not enabled: nothing
        EXPECT_EQ(Memory::ram_array[0xFFFF], 0);

        Bios::enabled = true;
        Bios::store();
        EXPECT_EQ(0, std::memcmp(Memory::ram_array + c.address, image.data(), c.size));
        EXPECT_EQ(Memory::read_only[c.address], 1);
        EXPECT_EQ(Memory::read_only[0xFFFF], 1);
        // The byte just below the image must stay untouched. The 65532 case starts at 4 and skips
        // this check.
        if (c.address > 0x4000) {
            EXPECT_EQ(Memory::ram_array[c.address - 1], 0);
        }
        Bios::enabled = false;
    }
}

// The archive carries the plain .rom name, so the extension does not tell the loader to unzip. The
// size is asserted before the compare reads that many bytes.
TEST_F(BiosTest, ZippedImageLoadsItsFirstEntry) {
    const std::string file = path("7800.rom");
    std::vector<uint8_t> image = bios_bytes(4096);
    ASSERT_TRUE(Archive::compress(file, "7800.bin", image.data(), uint32_t(image.size())));
    ASSERT_TRUE(Bios::load_file(file));
    ASSERT_EQ(Bios::size, 4096);
    EXPECT_EQ(0, std::memcmp(Bios::data, image.data(), image.size()));
}

// An empty file is a successful load of size 0. Its start, 65536 - 0, would wrap to 0 in 16 bits,
// so the test scans the bottom 16K as well as the top byte.
TEST_F(BiosTest, EmptyFileLoadsAndMapsNothing) {
    const std::string file = path("7800.rom");
    write_all(file, {});
    ASSERT_TRUE(Bios::load_file(file));
    EXPECT_EQ(Bios::size, 0);
    Bios::enabled = true;
    Bios::store();
    for (uint32_t a = 0; a < 0x4000; ++a) ASSERT_EQ(Memory::read_only[a], 0) << a;
    EXPECT_EQ(Memory::ram_array[0xFFFF], 0);
}

// 65536 is the first size that 16 bits cannot hold. Cut to 16 bits, 70000 would become 4464 and
// look like a usable image, so the limit has to be checked on the full size.
TEST_F(BiosTest, ImagesOver65535BytesAreRefused) {
    const std::string plain = path("big.rom");
    const std::string zipped = path("big.zip");
    std::vector<uint8_t> image = bios_bytes(65536);
    write_all(plain, image);
    std::vector<uint8_t> bigger = bios_bytes(70000);
    ASSERT_TRUE(Archive::compress(zipped, "7800.bin", bigger.data(), uint32_t(bigger.size())));
    for (const std::string& file : {plain, zipped}) {
        SCOPED_TRACE(file);
        // A good image is loaded first, so the null data afterwards shows that the refused load
        // dropped it.
        write_all(path("ok.rom"), bios_bytes(4096));
        ASSERT_TRUE(Bios::load_file(path("ok.rom")));
        EXPECT_FALSE(Bios::load_file(file));
        EXPECT_EQ(Logger::last_error(), "Failed to read the bios data.");
        EXPECT_EQ(Logger::last_module(), "Bios");
        EXPECT_EQ(Bios::data, nullptr);
        EXPECT_EQ(Bios::size, 0);
    }
}

// The failures differ in what happens to an image already held: an empty path leaves it, while a
// missing file or an unreadable archive drops it.
TEST_F(BiosTest, LoadFailures) {
    write_all(path("ok.rom"), bios_bytes(4096));
    ASSERT_TRUE(Bios::load_file(path("ok.rom")));

    // An empty path keeps the image held so far.
    EXPECT_FALSE(Bios::load_file(""));
    EXPECT_EQ(Logger::last_error(), "Bios filename is invalid.");
    EXPECT_EQ(Logger::last_module(), "Bios");
    EXPECT_NE(Bios::data, nullptr);

    const std::string missing = path("7800.rom");
    EXPECT_FALSE(Bios::load_file(missing));
    EXPECT_EQ(Logger::last_error(), "Failed to open the bios file " + missing + " for reading.");
    EXPECT_EQ(Bios::data, nullptr);
    EXPECT_FALSE(Bios::enabled);

    // An archive whose entry cannot be read in full.
    const std::string broken = path("broken.rom");
    std::vector<uint8_t> image = bios_bytes(4096);
    ASSERT_TRUE(Archive::compress(broken, "7800.bin", image.data(), uint32_t(image.size())));
    claim_more_than_stored(broken, 100);
    // The altered archive must still report a size, so that the load fails while reading the entry
    // and not while recognising the archive.
    ASSERT_NE(Archive::uncompressed_size(broken), 0u);
    ASSERT_TRUE(Bios::load_file(path("ok.rom")));
    EXPECT_FALSE(Bios::load_file(broken));
    EXPECT_EQ(Logger::last_error(), "Failed to read the bios data.");
    EXPECT_EQ(Bios::data, nullptr);
}

// A filename that is set does not mean an image is held, since release clears only the data and
// the size.
TEST_F(BiosTest, ReleaseKeepsTheFilename) {
    const std::string file = path("7800.rom");
    write_all(file, bios_bytes(4096));
    ASSERT_TRUE(Bios::load_file(file));
    Bios::release();
    EXPECT_EQ(Bios::data, nullptr);
    EXPECT_EQ(Bios::size, 0);
    EXPECT_EQ(Bios::filename, file);
}

// Our own BIOS marks RAM, then maps the cartridge with INPTCTRL and jumps
// through the cartridge's reset vector; the cartridge marks RAM in turn.
TEST_F(BiosTest, BiosHandsOverToTheCartridge) {
    // The cartridge fills 0x8000 to 0xFFFF and overlaps the BIOS at 0xF000, so the bytes there
    // tell which one is mapped.
    std::vector<uint8_t> cart = read_all(std::string(TEST_ROM_DIR) + "/bios_cart.bin");
    ASSERT_EQ(cart.size(), 0x8000u);
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = 0;
    Cartridge::flags = 0;
    ASSERT_TRUE(Cartridge::load_buffer(cart.data(), uint32_t(cart.size())));
    ASSERT_TRUE(Bios::load_file(std::string(TEST_ROM_DIR) + "/bios_boot.bin"));
    ASSERT_EQ(Bios::size, 4096);
    std::vector<uint8_t> bios = read_all(std::string(TEST_ROM_DIR) + "/bios_boot.bin");
    Bios::enabled = true;

    Zenthorix::reset();
    // The reset maps the BIOS, not the cartridge.
    EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0xF000, bios.data(), 4096));
    EXPECT_EQ(Memory::ram_array[0x8000], 0);

    ConsoleInput input{};
    // One frame is enough for both programs to leave their marks. The compare over 32K also covers
    // 0xF000, where the cartridge must have replaced the BIOS.
    Zenthorix::execute_frame(input);
    EXPECT_EQ(Memory::ram_array[0x1820], 0xB1);
    EXPECT_EQ(Memory::ram_array[0x1821], 0xC5);
    EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0x8000, cart.data(), cart.size()));

    Bios::enabled = false;
    Bios::release();
}

// Without a BIOS the reset maps the cartridge at once.
TEST_F(BiosTest, NoBiosBootsTheCartridgeDirectly) {
    EXPECT_FALSE(Bios::load_file(path("7800.rom")));
    EXPECT_FALSE(Bios::enabled);
    std::vector<uint8_t> cart = read_all(std::string(TEST_ROM_DIR) + "/bios_cart.bin");
    Cartridge::type = CART_LINEAR;
    Cartridge::pokey = 0;
    Cartridge::flags = 0;
    ASSERT_TRUE(Cartridge::load_buffer(cart.data(), uint32_t(cart.size())));
    Zenthorix::reset();
    EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0x8000, cart.data(), cart.size()));
}

// Each console boots through its own standard's image (a PAL image is 16 KB: our boot
// code at the top, 0xFF below); a game whose standard has none starts from the cartridge.
TEST_F(BiosTest, EachStandardBootsThroughItsOwnImage) {
    std::vector<uint8_t> cart = read_all(std::string(TEST_ROM_DIR) + "/bios_cart.bin");
    std::vector<uint8_t> boot = read_all(std::string(TEST_ROM_DIR) + "/bios_boot.bin");
    ASSERT_EQ(boot.size(), 4096u);
    // A 16K image starts at 0xC000, so offset 12288 (0x3000) puts the boot code at 0xF000, just
    // where the 4K image has it.
    std::vector<uint8_t> pal(16384, 0xFF);
    std::memcpy(pal.data() + 12288, boot.data(), boot.size());
    write_all(path("7800pal.rom"), pal);
    enum Boot { CART, NTSC_IMAGE, PAL_IMAGE };
    struct Case {
        uint8_t setting;
        bool ntsc, pal;
        Boot boot;
    } cases[] = {
        {Region::TV_NTSC, true, false, NTSC_IMAGE}, {Region::TV_NTSC, false, true, CART},
        {Region::TV_NTSC, true, true, NTSC_IMAGE},  {Region::TV_PAL, true, false, CART},
        {Region::TV_PAL, false, true, PAL_IMAGE},   {Region::TV_PAL, true, true, PAL_IMAGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.setting) << c.ntsc << c.pal);
        // This has to drop the images of both standards: the third case loads both, and the fourth
        // expects no PAL image to remain.
        Bios::release();
        if (c.ntsc) {
            ASSERT_TRUE(Bios::load_file(std::string(TEST_ROM_DIR) + "/bios_boot.bin"));
        }
        if (c.pal) {
            ASSERT_TRUE(Bios::load_pal_file(path("7800pal.rom")));
        }
        // The BIOS is on in the CART cases too, so the missing image alone must lead to the
        // cartridge.
        Bios::enabled = true;
        Cartridge::type = CART_LINEAR;
        Cartridge::pokey = 0;
        Cartridge::flags = 0;
        ASSERT_TRUE(Cartridge::load_buffer(cart.data(), uint32_t(cart.size())));
        Region::setting = c.setting;
        Zenthorix::reset();
        EXPECT_EQ(Bios::present(), c.boot != CART);
        if (c.boot == CART) {
            EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0x8000, cart.data(), cart.size()));
        } else {
            EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0xF000, boot.data(), boot.size()));
            // The boot code is the same in both images, so 0xC000 tells them apart: the PAL image
            // has filler there, while the 4K image does not reach that far down.
            EXPECT_EQ(Memory::ram_array[0xC000], c.boot == PAL_IMAGE ? 0xFF : 0x00);
        }
        // Either way the cartridge runs in the end.
        ConsoleInput input{};
        Zenthorix::execute_frame(input);
        EXPECT_EQ(0, std::memcmp(Memory::ram_array + 0x8000, cart.data(), cart.size()));
        EXPECT_EQ(Memory::ram_array[0x1821], 0xC5);
    }
    // The fixture does not restore the region, so the test does it here.
    Region::setting = Region::TV_AUTO;
    Region::reset(Region::NTSC);
}
