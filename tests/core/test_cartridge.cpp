/*
 * Checks how Cartridge turns raw bytes, plain files and zip archives into a ROM plus a description
 * of the board, and what it logs when it refuses one. Most inputs are synthetic: a description is
 * rendered into a 128-byte header in front of a patterned ROM, loaded, and compared with the
 * global state that Cartridge and Logger expose. That state outlives a single load, so the fixture
 * resets part of it before each test, and several tests load one image first to see what the next
 * load keeps, replaces or empties. Tests that need real files share a temporary directory created
 * on first use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Hash.h"
#include "core/Logger.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::claim_more_than_stored;
using test_files::read_all;
using test_files::write_all;

// The multiplier 13 is odd, so any 256 consecutive bytes within a 512-byte block are all
// different, and i >> 9 adds one per block so that neighbouring blocks differ too: byte 0 is 0,
// while byte 512 is 6656 + 1, which truncates to 1. A different seed gives different contents at
// the same size.
std::vector<uint8_t> rom_bytes(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + (i >> 9) + seed);
    return v;
}

// The defaults describe a plain image with a correct size field, so a test sets only the fields it
// is about.
struct Header {
    uint8_t hi = 0, lo = 0;
    // Signed and 64 bits wide so that -1 can mean "unset" while the largest 32-bit claim,
    // 0xFFFFFFFF, can still be written to the header.
    int64_t claim = -1;  // -1: the real ROM size
    std::string title = "Zen";
    uint8_t controller1 = 1, controller2 = 1, region = 0;
    uint8_t version = 1;
    std::vector<std::pair<int, uint8_t>> bytes;  // any other header byte
};

// Builds the header followed by the ROM. Header bytes that no field sets stay zero.
std::vector<uint8_t> a78(const std::vector<uint8_t>& rom, const Header& h = Header()) {
    std::vector<uint8_t> image(128 + rom.size(), 0);
    image[0] = h.version;
    std::memcpy(&image[1], "ATARI7800", 9);
    // The title field is bytes 17 to 48. A title of 32 characters fills it completely and leaves
    // no terminator; a longer one is cut so that it cannot spill into the size field.
    std::memcpy(&image[17], h.title.data(), std::min<size_t>(h.title.size(), 32));
    // The size goes into bytes 49 to 52, high byte first: a claim of 0x24000 is stored as 00 02 40
    // 00. It need not match the ROM that follows.
    uint32_t claim = h.claim < 0 ? uint32_t(rom.size()) : uint32_t(h.claim);
    image[49] = uint8_t(claim >> 24);
    image[50] = uint8_t(claim >> 16);
    image[51] = uint8_t(claim >> 8);
    image[52] = uint8_t(claim);
    image[53] = h.hi;
    image[54] = h.lo;
    image[55] = h.controller1;
    image[56] = h.controller2;
    image[57] = h.region;
    // Applied after the named fields, so an entry for byte 53 or 54 overrides hi or lo. The
    // version 4 rows of TypeDetection depend on this order. The index is not checked and must lie
    // inside the image.
    for (const auto& b : h.bytes) image[b.first] = b.second;
    std::copy(rom.begin(), rom.end(), image.begin() + 128);
    return image;
}

bool load(const std::vector<uint8_t>& image) {
    return Cartridge::load_buffer(image.data(), uint32_t(image.size()));
}

// Hashes n bytes starting at from, or everything that remains when n is left out. The length is
// clipped to what is available, but from must not exceed the size of the vector, or the
// subtraction wraps around.
std::string md5(const std::vector<uint8_t>& v, size_t from = 0, size_t n = SIZE_MAX) {
    n = std::min(n, v.size() - from);
    return Hash::md5_hex(v.data() + from, uint32_t(n));
}

class CartridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Releasing drops the ROM but keeps its description, as ReleaseKeepsTheDescription checks,
        // so the descriptive fields have to be cleared separately below.
        Cartridge::release();
        Cartridge::title.clear();
        Cartridge::digest.clear();
        Cartridge::filename.clear();
        Cartridge::type = 0;
        Cartridge::pokey = 0;
        Cartridge::flags = 0;
        Logger::clear();
    }
    void TearDown() override {
        Cartridge::release();
        // The directory exists only if the test called path(), so tests that work purely in memory
        // skip the shell command.
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Creates the directory on the first call and reuses it afterwards, so all names within one
    // test are siblings. Only the directory is created, not the named file, which lets a test ask
    // for a path that is missing.
    std::string path(const std::string& name) {
        if (dir.empty()) {
            char tmpl[] = "/tmp/zen_cart_XXXXXX";
            // mkdtemp replaces the X characters in place, which is why the template is a writable
            // array. EXPECT is used because the ASSERT macros return without a value and cannot be
            // used in a function that returns a string.
            EXPECT_NE(::mkdtemp(tmpl), nullptr);
            dir = tmpl;
        }
        return dir + "/" + name;
    }
    std::string dir;
};

}  // namespace

// Pins the boundary at the header length: 128 bytes are refused, 129 are accepted. Since the 129
// bytes carry no signature, all of them must become ROM and enter the digest.
TEST_F(CartridgeTest, ImagesOf128BytesOrLessAreRefused) {
    std::vector<uint8_t> first = rom_bytes(300, 1);
    ASSERT_TRUE(Cartridge::read_image(first.data(), uint32_t(first.size())));

    std::vector<uint8_t> small = rom_bytes(128, 2);
    EXPECT_FALSE(Cartridge::read_image(small.data(), 128));
    EXPECT_EQ(Logger::last_error(), "Cartridge data is invalid.");
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    // read_image refuses before touching anything.
    ASSERT_TRUE(Cartridge::is_loaded());
    EXPECT_EQ(Cartridge::size, 300u);

    std::vector<uint8_t> headerless = rom_bytes(129, 3);
    ASSERT_TRUE(Cartridge::read_image(headerless.data(), 129));
    ASSERT_EQ(Cartridge::size, 129u);
    EXPECT_EQ(0, std::memcmp(Cartridge::data, headerless.data(), 129));
    EXPECT_EQ(Cartridge::digest, md5(headerless));
}

// The signature is matched at bytes 1 to 9 only. With it, 4096 bytes of ROM are loaded; once its
// case is changed, the same image loads as 4096 + 128 = 4224 bytes, and the title from the first
// load must be gone.
TEST_F(CartridgeTest, SignatureIsExactAndByteZeroIgnored) {
    std::vector<uint8_t> rom = rom_bytes(4096);
    std::vector<uint8_t> image = a78(rom);
    image[0] = 0xFF;
    ASSERT_TRUE(load(image));
    EXPECT_EQ(Cartridge::size, rom.size());
    EXPECT_EQ(0, std::memcmp(Cartridge::data, rom.data(), rom.size()));
    EXPECT_EQ(Cartridge::title, "Zen");

    // Lower case is no signature: the header itself becomes ROM.
    std::memcpy(&image[1], "atari7800", 9);
    ASSERT_TRUE(load(image));
    EXPECT_EQ(Cartridge::size, image.size());
    EXPECT_EQ(Cartridge::digest, md5(image));
    EXPECT_EQ(Cartridge::title, "");
}

TEST_F(CartridgeTest, TitleStopsAtNulOrAfter32Characters) {
    struct Case {
        // Raw bytes for the title field. The "Ball" row passes an explicit length of 11, because
        // otherwise the string would end at its embedded NUL and nothing would follow the
        // terminator in the header.
        std::string field;
        std::string title;
    } cases[] = {
        {std::string(32, 'T'), std::string(32, 'T')},
        {std::string("Ball\0Blazer", 11), "Ball"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Header h;
        h.title = c.field;
        std::vector<uint8_t> image = a78(rom_bytes(256), h);
        ASSERT_TRUE(load(image));
        EXPECT_EQ(Cartridge::title, c.title);
    }
}

// Header bytes 53 and 54 are flags (53 bit 0 Activision, bit 1 Absolute), mended into
// one board; version 4 headers whose 53-54 read 0xFFFF say it in bytes 64-69.
TEST_F(CartridgeTest, TypeDetection) {
    constexpr uint32_t K = 1024;
    // These values are bits, not an enumeration: a board can carry several at once, and the table
    // combines them with |.
    constexpr uint8_t P4000 = Cartridge::POKEY_AT_4000, P0450 = Cartridge::POKEY_AT_0450,
                      P0440 = Cartridge::POKEY_AT_0440, P0800 = Cartridge::POKEY_AT_0800;
    using Bytes = std::vector<std::pair<int, uint8_t>>;
    // Setting both flag bytes to 0xFF is only half of the switch; the row must also give version
    // 4. The "0xFFFF before version 4" row shows the same bytes being read as ordinary flags.
    const Bytes v4_only = {{53, 0xFF}, {54, 0xFF}};
    // Appends bytes 64, 65, 67 and 69 to the marker and leaves 66 and 68 at zero. For example,
    // v4(0, 0, 3, 2) asks for audio 3, expected as pokeys at both 0x0440 and 0x0450, and irq 2,
    // expected to select the one at 0x0440.
    auto v4 = [&](uint8_t mapper, uint8_t options, uint8_t audio, uint8_t irq) {
        Bytes b = v4_only;
        b.insert(b.end(), {{64, mapper}, {65, options}, {67, audio}, {69, irq}});
        return b;
    };
    // Inputs come first (version, bytes 53 and 54, ROM size), then the expected type, pokey bits
    // and irq bits, then extra header bytes. Size matters as much as flags: with 0x02 in byte 54,
    // 0x20001 bytes need a ninth 16K bank and expect CART_BANKED_EXTRA, while 256K expects
    // CART_BANKED. Likewise, 0x03 keeps the pokey at 0x4000 but 0x07 loses it, because the RAM
    // takes precedence.
    struct Case {
        const char* name;
        uint8_t version, hi, lo;
        uint32_t size;
        uint8_t type, pokey, irq;
        Bytes bytes;
    } cases[] = {
        // The values a whole-byte reading knew, as flags.
        {"absolute", 1, 2, 0, 64 * K, CART_LOW_BANKED, 0, 0, {}},
        {"absolute drops the low byte", 1, 2, 3, 128 * K, CART_LOW_BANKED, 0, 0, {}},
        {"activision", 1, 1, 0, 128 * K, CART_HIGH_BANKED, 0, 0, {}},
        {"activision drops the low byte", 1, 1, 2, 128 * K, CART_HIGH_BANKED, 0, 0, {}},
        {"supergame", 1, 0, 2, 128 * K, CART_BANKED, 0, 0, {}},
        {"supergame + pokey", 1, 0, 3, 128 * K, CART_BANKED, P4000, 0, {}},
        {"nine banks", 1, 0, 2, 0x20001, CART_BANKED_EXTRA, 0, 0, {}},
        {"over 128K cannot be linear", 1, 0, 0, 0x24000, CART_BANKED_EXTRA, 0, 0, {}},
        {"extra rom, the pokey yields", 1, 0, 9, 0x24000, CART_BANKED_EXTRA, 0, 0, {}},
        {"ram", 1, 0, 4, 128 * K, CART_BANKED_RAM, 0, 0, {}},
        {"ram, the pokey yields", 1, 0, 7, 128 * K, CART_BANKED_RAM, 0, 0, {}},
        {"rom at 0x4000 of 128K is bank 6", 1, 0, 8, 128 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"the same, the pokey yields", 1, 0, 11, 128 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"linear", 1, 0, 0, 32 * K, CART_LINEAR, 0, 0, {}},
        {"linear + pokey", 1, 0, 1, 32 * K, CART_LINEAR, P4000, 0, {}},
        // 7800basic's combinations.
        {"0x02 256K", 3, 0, 0x02, 256 * K, CART_BANKED, 0, 0, {}},
        {"0x02 512K", 3, 0, 0x02, 512 * K, CART_BANKED, 0, 0, {}},
        {"0x06 128K", 3, 0, 0x06, 128 * K, CART_BANKED_RAM, 0, 0, {}},
        {"0x06 256K", 3, 0, 0x06, 256 * K, CART_BANKED_RAM, 0, 0, {}},
        {"0x46 128K", 3, 0, 0x46, 128 * K, CART_BANKED_RAM, P0450, 0, {}},
        {"0x46 512K", 3, 0, 0x46, 512 * K, CART_BANKED_RAM, P0450, 0, {}},
        {"0x40 32K", 3, 0, 0x40, 32 * K, CART_LINEAR, P0450, 0, {}},
        {"0x40 48K", 3, 0, 0x40, 48 * K, CART_LINEAR, P0450, 0, {}},
        {"0x0A 144K", 3, 0, 0x0A, 144 * K, CART_BANKED_EXTRA, 0, 0, {}},
        {"0x0A 272K", 3, 0, 0x0A, 272 * K, CART_BANKED_EXTRA, 0, 0, {}},
        {"0x42 528K", 3, 0, 0x42, 528 * K, CART_BANKED_EXTRA, P0450, 0, {}},
        {"bank 6", 3, 0, 0x12, 128 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"banked ram", 3, 0, 0x22, 128 * K, CART_BANKED_RAM_PAIR, 0, 0, {}},
        {"banked ram 512K", 3, 0, 0x26, 512 * K, CART_BANKED_RAM_PAIR, 0, 0, {}},
        {"mirror ram, linear", 3, 0, 0x80, 32 * K, CART_MIRROR_RAM, 0, 0, {}},
        {"mirror ram, supergame", 3, 0, 0x82, 128 * K, CART_BANKED_MIRROR_RAM, 0, 0, {}},
        {"bankset", 3, 0x20, 0x02, 256 * K, CART_BANKSET, 0, 0, {}},
        {"bankset + ram", 3, 0x20, 0x06, 256 * K, CART_BANKSET_RAM, 0, 0, {}},
        {"bankset + halt ram", 3, 0x60, 0x02, 256 * K, CART_BANKSET_RAM, 0, 0, {}},
        {"pokey at 0x0440", 3, 0x04, 0, 32 * K, CART_LINEAR, P0440, 0, {}},
        {"pokey at 0x0800", 3, 0x80, 0, 32 * K, CART_LINEAR, P0800, 0, {}},
        {"irq of the pokey at 0x0450", 3, 0, 0x40, 32 * K, CART_LINEAR, P0450, P0450, {{62, 0x02}}},
        {"irq of an absent pokey", 3, 0, 0x40, 32 * K, CART_LINEAR, P0450, P0450, {{62, 0x03}}},
        {"irq bits ignored before version 3", 2, 0, 0x40, 32 * K, CART_LINEAR, P0450, 0, {{62, 0x02}}},
        // Bad combinations, mended.
        {"activision and absolute: neither", 1, 3, 2, 128 * K, CART_BANKED, 0, 0, {}},
        {"ram alone implies supergame", 1, 0, 0x04, 128 * K, CART_BANKED_RAM, 0, 0, {}},
        {"ram yields to rom", 1, 0, 12, 32 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"ram and rom, pokey", 1, 0, 13, 32 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"extra rom yields to bank 6", 1, 0, 0x1A, 144 * K, CART_BANKED_ROM6, 0, 0, {}},
        {"bank 6 yields to banked ram", 1, 0, 0x32, 128 * K, CART_BANKED_RAM_PAIR, 0, 0, {}},
        {"every low bit", 1, 0, 0xFF, 32 * K, CART_BANKED_RAM_PAIR, P0450, 0, {}},
        {"0xFFFF before version 4", 1, 0xFF, 0xFF, 32 * K, CART_BANKSET, P0450 | P0440 | P0800, 0, {}},
        // Version 4.
        {"v4 commando", 4, 0, 0, 128 * K, CART_BANKED, P4000, 0, v4(1, 0, 5, 0)},
        {"v4 ram + pokey 0x0450 irq", 4, 0, 0, 128 * K, CART_BANKED_RAM, P0450, P0450, v4(1, 1, 2, 1)},
        {"v4 two pokeys, irq of the second", 4, 0, 0, 32 * K, CART_LINEAR, P0440 | P0450, P0440, v4(0, 0, 3, 2)},
        {"v4 activision", 4, 0, 0, 128 * K, CART_HIGH_BANKED, 0, 0, v4(2, 0, 0, 0)},
        {"v4 absolute", 4, 0, 0, 64 * K, CART_LOW_BANKED, 0, 0, v4(3, 0, 0, 0)},
        {"v4 mirror ram", 4, 0, 0, 32 * K, CART_MIRROR_RAM, 0, 0, v4(0, 2, 0, 0)},
        {"v4 extra rom", 4, 0, 0, 144 * K, CART_BANKED_EXTRA, 0, 0, v4(1, 4, 0, 0)},
        {"v4 bank 6", 4, 0, 0, 128 * K, CART_BANKED_ROM6, 0, 0, v4(1, 5, 0, 0)},
        {"v4 banked ram", 4, 0, 0, 128 * K, CART_BANKED_RAM_PAIR, 0, 0, v4(1, 6, 0, 0)},
        {"v4 bankset", 4, 0, 0, 256 * K, CART_BANKSET, 0, 0, v4(1, 0x80, 0, 0)},
        {"v4 pokey at 0x0800", 4, 0, 0, 32 * K, CART_LINEAR, P0800, P0800, v4(0, 0, 4, 1)},
        {"v4 bytes unread while 53-54 hold flags", 4, 0, 2, 128 * K, CART_BANKED, 0, 0, {{64, 2}, {67, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header h;
        h.version = c.version;
        h.hi = c.hi;
        h.lo = c.lo;
        h.bytes = c.bytes;
        // The claim is left unset, so the header states the row's real size. A refused load ends
        // the test here, since the fields would then describe an earlier row.
        ASSERT_TRUE(load(a78(rom_bytes(c.size), h)));
        EXPECT_EQ(int(Cartridge::type), int(c.type));
        EXPECT_EQ(int(Cartridge::pokey), int(c.pokey));
        // An irq bit counts only for a pokey that is present: at version 3, 0x03 in byte 62 with
        // just the pokey at 0x0450 must yield that one bit, and at version 2 the byte yields
        // nothing.
        EXPECT_EQ(int(Cartridge::pokey_irq), int(c.irq));
    }
}

// What the machine lacks is said once, and the game still loads.
TEST_F(CartridgeTest, UnemulatedHardwareIsReported) {
    // Each header is built by a lambda called on the spot, so it can change a few fields and keep
    // the remaining defaults. The first row draws one name each from byte 53, byte 63 and
    // controller 1; the second sets both controllers to 3 and still expects "paddles" once.
    struct Case {
        Header header;
        const char* info;  // nullptr: nothing to say
    } cases[] = {
        {[] { Header h; h.version = 3; h.hi = 0x08; h.controller1 = 2; h.bytes = {{63, 1}}; return h; }(),
         "Not emulated, the game runs without: YM2151, XM, light gun."},
        {[] { Header h; h.hi = 0x10; h.controller1 = 3; h.controller2 = 3; return h; }(),
         "Not emulated, the game runs without: Souper, paddles."},
        {[] { Header h; h.version = 4; h.bytes = {{53, 0xFF}, {54, 0xFF}, {67, 0x08}}; return h; }(),
         "Not emulated, the game runs without: YM2151."},
        {[] { Header h; h.bytes = {{63, 1}}; return h; }(), nullptr},  // byte 63 is version 2's
        {Header(), nullptr},
    };
    for (const Case& c : cases) {
        // Without this, a row that expects silence would see the message of the row before it.
        Logger::clear();
        ASSERT_TRUE(load(a78(rom_bytes(0x8000), c.header)));
        EXPECT_EQ(Logger::last_info(), c.info ? c.info : "");
        // Lacking hardware is information, not a failure, so nothing may reach the error list.
        EXPECT_TRUE(Logger::errors().empty());
    }
}

TEST_F(CartridgeTest, HeaderFieldsAndDigest) {
    std::vector<uint8_t> rom = rom_bytes(0x8000, 7);
    Header h;
    h.controller1 = 3;
    h.controller2 = 4;
    h.region = 1;
    // A leftover value that the load must reset to zero; header loading does not supply flags
    // itself.
    Cartridge::flags = 0x83;
    ASSERT_TRUE(load(a78(rom, h)));
    EXPECT_EQ(Cartridge::controller1, 3);
    EXPECT_EQ(Cartridge::controller2, 4);
    EXPECT_EQ(Cartridge::region, 1);
    EXPECT_EQ(Cartridge::flags, 0u);
    // Copied because the next load overwrites Cartridge::digest. It covers the ROM alone, which is
    // what makes the bare ROM loaded below match.
    const std::string with_header = Cartridge::digest;
    EXPECT_EQ(with_header, md5(rom));

    // The same ROM without its header has the same identity.
    ASSERT_TRUE(load(rom));
    EXPECT_EQ(Cartridge::digest, with_header);
}

// A bare dump must not inherit the previous game's scheme, chip or timing.
TEST_F(CartridgeTest, HeaderlessImageStartsFromThePowerOnDescription) {
    // The first load leaves a title, both controllers at 1 and region 1, so anything the
    // headerless load fails to reset shows up as a nonzero or nonempty field.
    Header h;
    h.hi = 2;
    h.lo = 1;
    h.region = 1;
    ASSERT_TRUE(load(a78(rom_bytes(0x20000), h)));
    Cartridge::flags = 0x83;  // as a database record would
    ASSERT_TRUE(load(rom_bytes(0x8000)));
    EXPECT_EQ(Cartridge::title, "");
    EXPECT_EQ(Cartridge::type, CART_LINEAR);
    EXPECT_EQ(Cartridge::pokey, 0);
    EXPECT_EQ(Cartridge::controller1, 0);
    EXPECT_EQ(Cartridge::controller2, 0);
    EXPECT_EQ(Cartridge::region, 0);
    EXPECT_EQ(Cartridge::flags, 0u);
}

TEST_F(CartridgeTest, HeaderSizeIsClampedToTheBytesPresent) {
    std::vector<uint8_t> rom = rom_bytes(3000, 5);
    struct Case {
        int64_t claim;
        uint32_t size;
    } cases[] = {
        {0x20000, 3000},       // underdump: only what follows the header
        {0xFFFFFFFF, 3000},
        {3000, 3000},
        {1000, 1000},          // overdump: the header's size wins
    };
    for (const Case& c : cases) {
        Header h;
        h.claim = c.claim;
        ASSERT_TRUE(load(a78(rom, h)));
        // Must be an ASSERT: the comparison below reads c.size bytes from the cartridge and would
        // run past its end if fewer had been loaded.
        ASSERT_EQ(Cartridge::size, c.size) << c.claim;
        EXPECT_EQ(0, std::memcmp(Cartridge::data, rom.data(), c.size));
        EXPECT_EQ(Cartridge::digest, md5(rom, 0, c.size));
    }
    // Detection still follows the header's own claim.
    Header big;
    // 0x24000 is above the 128K limit for linear images, so the type is CART_BANKED_EXTRA even
    // though just 3000 bytes follow the header.
    big.claim = 0x24000;
    ASSERT_TRUE(load(a78(rom, big)));
    EXPECT_EQ(Cartridge::type, CART_BANKED_EXTRA);
}

TEST_F(CartridgeTest, ReleaseKeepsTheDescription) {
    Header h;
    // Sets the two low flag bits, which at 128K mean CART_BANKED with a pokey at 0x4000, so both
    // fields checked after the release are expected to be nonzero.
    h.lo = 3;
    h.title = "Kept";
    ASSERT_TRUE(load(a78(rom_bytes(0x20000), h)));
    const std::string digest = Cartridge::digest;
    Cartridge::release();
    EXPECT_FALSE(Cartridge::is_loaded());
    EXPECT_EQ(Cartridge::data, nullptr);
    EXPECT_EQ(Cartridge::size, 0u);
    EXPECT_EQ(Cartridge::title, "Kept");
    EXPECT_EQ(Cartridge::digest, digest);
    EXPECT_EQ(Cartridge::type, CART_BANKED);
    EXPECT_EQ(Cartridge::pokey, 1);
}

TEST_F(CartridgeTest, LoadFileThenBufferClearsFilename) {
    const std::string file = path("game.a78");
    write_all(file, a78(rom_bytes(0x4000)));
    ASSERT_TRUE(Cartridge::load_file(file));
    EXPECT_EQ(Cartridge::filename, file);
    // This is still the last message after loading because a default header names no unemulated
    // hardware.
    EXPECT_EQ(Logger::last_info(), "Opening cartridge file " + file + ".");
    EXPECT_EQ(Cartridge::size, 0x4000u);

    // A buffer has no file behind it, so the name from the earlier load must not survive.
    ASSERT_TRUE(load(rom_bytes(0x4000)));
    EXPECT_EQ(Cartridge::filename, "");
}

TEST_F(CartridgeTest, ZippedImageEqualsThePlainFile) {
    Header h;
    h.lo = 2;
    std::vector<uint8_t> image = a78(rom_bytes(0x20000, 4), h);
    const std::string plain = path("game.a78");
    const std::string zipped = path("game.zip");
    write_all(plain, image);
    ASSERT_TRUE(Archive::compress(zipped, "game.a78", image.data(), uint32_t(image.size())));

    ASSERT_TRUE(Cartridge::load_file(plain));
    // The results of the plain load are saved by value, since loading the archive replaces them.
    const uint32_t size = Cartridge::size;
    const uint8_t type = Cartridge::type;
    const std::string digest = Cartridge::digest;
    ASSERT_TRUE(Cartridge::load_file(zipped));
    EXPECT_EQ(Cartridge::size, size);
    EXPECT_EQ(Cartridge::type, type);
    EXPECT_EQ(Cartridge::digest, digest);
    // The name kept is that of the archive, not of the entry inside it.
    EXPECT_EQ(Cartridge::filename, zipped);
    // Guards the comparisons above: two loads that both ignored the header could agree with each
    // other, but would not give the type its flag asks for.
    EXPECT_EQ(type, CART_BANKED);
}

TEST_F(CartridgeTest, LoadFileFailures) {
    std::vector<uint8_t> previous = rom_bytes(1000);

    // An empty path keeps what is loaded.
    ASSERT_TRUE(load(previous));
    EXPECT_FALSE(Cartridge::load_file(""));
    EXPECT_EQ(Logger::last_error(), "Cartridge filename is invalid.");
    EXPECT_TRUE(Cartridge::is_loaded());

    // Every other failure leaves the cartridge empty.
    const std::string missing = path("missing.a78");
    // The cartridge from the previous step is still loaded here, so finding it empty afterwards
    // shows that the failed call released it.
    EXPECT_FALSE(Cartridge::load_file(missing));
    EXPECT_EQ(Logger::last_error(),
              "Failed to open the cartridge file " + missing + " for reading.");
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    EXPECT_FALSE(Cartridge::is_loaded());

    const std::string tiny = path("tiny.bin");
    write_all(tiny, rom_bytes(128));
    ASSERT_TRUE(load(previous));
    // Leaves only the messages of the next call, so the last two can be checked in order: first
    // the refusal of the data, then the file loader's own error.
    Logger::clear();
    EXPECT_FALSE(Cartridge::load_file(tiny));
    // Has to stop the test when it fails, because indexing e.size() - 2 needs at least two
    // entries.
    ASSERT_GE(Logger::errors().size(), 2u);
    const auto& e = Logger::errors();
    EXPECT_EQ(e[e.size() - 2].message, "Cartridge data is invalid.");
    EXPECT_EQ(e.back().message, "Failed to load the cartridge data into memory.");
    EXPECT_FALSE(Cartridge::is_loaded());

    // A directory opens but cannot be read as a stream.
    ASSERT_TRUE(load(previous));
    const std::string folder = path("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_FALSE(Cartridge::load_file(folder));
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    // rfind with position 0 tests for a prefix. Only that much is fixed, so the load may fail at
    // opening or at reading.
    EXPECT_EQ(Logger::last_error().rfind("Failed to ", 0), 0u) << Logger::last_error();
    EXPECT_FALSE(Cartridge::is_loaded());
}

TEST_F(CartridgeTest, FailedZipExtractionIsAReadFailure) {
    std::vector<uint8_t> image = a78(rom_bytes(0x8000));
    const std::string zipped = path("broken.zip");
    ASSERT_TRUE(Archive::compress(zipped, "game.a78", image.data(), uint32_t(image.size())));
    // Raises the size the archive declares without adding data: the image has 32768 + 128 = 32896
    // bytes, and the archive now reports 33396. The check that follows confirms the change took
    // effect before the loader is tried.
    claim_more_than_stored(zipped, 500);
    ASSERT_EQ(Archive::uncompressed_size(zipped), image.size() + 500);

    ASSERT_TRUE(load(image));
    EXPECT_FALSE(Cartridge::load_file(zipped));
    EXPECT_EQ(Logger::last_error(), "Failed to read the cartridge data.");
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    EXPECT_FALSE(Cartridge::is_loaded());
}

// No loader waits on a FIFO: each refuses it as a file it cannot open.
TEST_F(CartridgeTest, LoadersRefuseAFifo) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a loader that simply opened it would hang the test instead of failing it. The error is
    // checked after each call because the next one replaces it.
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(Cartridge::load_file(fifo));
    EXPECT_EQ(Logger::last_error(), "Failed to open the cartridge file " + fifo + " for reading.");
    EXPECT_FALSE(Bios::load_file(fifo));
    EXPECT_EQ(Logger::last_error(), "Failed to open the bios file " + fifo + " for reading.");
    EXPECT_FALSE(Zenthorix::load_state(fifo));
    EXPECT_EQ(Logger::last_error(), "Failed to open the file " + fifo + " for reading.");
}
