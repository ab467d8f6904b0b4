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
#include "core/Cartridge.h"
#include "core/Hash.h"
#include "core/Logger.h"
#include "tests/support/files.h"

namespace {

using test_files::claim_more_than_stored;
using test_files::read_all;
using test_files::write_all;

std::vector<uint8_t> rom_bytes(size_t n, uint8_t seed = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + (i >> 9) + seed);
    return v;
}

struct Header {
    uint8_t hi = 0, lo = 0;
    int64_t claim = -1;  // -1: the real ROM size
    std::string title = "Zen";
    uint8_t controller1 = 1, controller2 = 2, region = 0;
};

std::vector<uint8_t> a78(const std::vector<uint8_t>& rom, const Header& h = Header()) {
    std::vector<uint8_t> image(128 + rom.size(), 0);
    image[0] = 1;
    std::memcpy(&image[1], "ATARI7800", 9);
    std::memcpy(&image[17], h.title.data(), std::min<size_t>(h.title.size(), 32));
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
    std::copy(rom.begin(), rom.end(), image.begin() + 128);
    return image;
}

bool load(const std::vector<uint8_t>& image) {
    return Cartridge::load_buffer(image.data(), uint32_t(image.size()));
}

std::string md5(const std::vector<uint8_t>& v, size_t from = 0, size_t n = SIZE_MAX) {
    n = std::min(n, v.size() - from);
    return Hash::md5_hex(v.data() + from, uint32_t(n));
}

class CartridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string path(const std::string& name) {
        if (dir.empty()) {
            char tmpl[] = "/tmp/zen_cart_XXXXXX";
            EXPECT_NE(::mkdtemp(tmpl), nullptr);
            dir = tmpl;
        }
        return dir + "/" + name;
    }
    std::string dir;
};

}  // namespace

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

TEST_F(CartridgeTest, TypeDetection) {
    struct Case {
        uint8_t hi, lo;
        uint32_t size;
        uint8_t type, pokey;
    } cases[] = {
        {1, 0, 0x10000, CART_LOW_BANKED, 0},
        {1, 3, 0x20000, CART_LOW_BANKED, 1},
        {2, 0, 0x20000, CART_HIGH_BANKED, 0},
        {3, 2, 0x20000, CART_LINEAR, 0},
        {255, 4, 0x8000, CART_LINEAR, 0},
        {0, 2, 0x20000, CART_BANKED, 0},
        {0, 2, 0x20001, CART_BANKED_EXTRA, 0},
        {0, 0, 0x24000, CART_BANKED_EXTRA, 0},  // whatever byte 54 holds
        {0, 9, 0x24000, CART_BANKED_EXTRA, 1},
        {0, 3, 0x20000, CART_BANKED, 1},
        {0, 4, 0x20000, CART_BANKED_RAM, 0},
        {0, 7, 0x20000, CART_BANKED_RAM, 1},
        {0, 8, 0x20000, CART_BANKED_ROM6, 0},
        {0, 11, 0x20000, CART_BANKED_ROM6, 1},
        {0, 0, 0x8000, CART_LINEAR, 0},
        {0, 1, 0x8000, CART_LINEAR, 1},
        {0, 12, 0x8000, CART_LINEAR, 0},  // bits 2 and 3, yet not a banked type
        {0, 13, 0x8000, CART_LINEAR, 1},
        {0, 255, 0x8000, CART_LINEAR, 1},
    };
    for (const Case& c : cases) {
        Header h;
        h.hi = c.hi;
        h.lo = c.lo;
        ASSERT_TRUE(load(a78(rom_bytes(c.size), h)));
        EXPECT_EQ(Cartridge::type, c.type) << int(c.hi) << "/" << int(c.lo) << " " << c.size;
        EXPECT_EQ(Cartridge::pokey, c.pokey) << int(c.hi) << "/" << int(c.lo) << " " << c.size;
    }
}

TEST_F(CartridgeTest, HeaderFieldsAndDigest) {
    std::vector<uint8_t> rom = rom_bytes(0x8000, 7);
    Header h;
    h.controller1 = 3;
    h.controller2 = 4;
    h.region = 1;
    Cartridge::flags = 0x83;
    ASSERT_TRUE(load(a78(rom, h)));
    EXPECT_EQ(Cartridge::controller1, 3);
    EXPECT_EQ(Cartridge::controller2, 4);
    EXPECT_EQ(Cartridge::region, 1);
    EXPECT_EQ(Cartridge::flags, 0u);
    const std::string with_header = Cartridge::digest;
    EXPECT_EQ(with_header, md5(rom));

    // The same ROM without its header has the same identity.
    ASSERT_TRUE(load(rom));
    EXPECT_EQ(Cartridge::digest, with_header);
}

// A bare dump must not inherit the previous game's scheme, chip or timing.
TEST_F(CartridgeTest, HeaderlessImageStartsFromThePowerOnDescription) {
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
        ASSERT_EQ(Cartridge::size, c.size) << c.claim;
        EXPECT_EQ(0, std::memcmp(Cartridge::data, rom.data(), c.size));
        EXPECT_EQ(Cartridge::digest, md5(rom, 0, c.size));
    }
    // Detection still follows the header's own claim.
    Header big;
    big.claim = 0x24000;
    ASSERT_TRUE(load(a78(rom, big)));
    EXPECT_EQ(Cartridge::type, CART_BANKED_EXTRA);
}

TEST_F(CartridgeTest, ReleaseKeepsTheDescription) {
    Header h;
    h.hi = 2;
    h.lo = 1;
    h.title = "Kept";
    ASSERT_TRUE(load(a78(rom_bytes(0x20000), h)));
    const std::string digest = Cartridge::digest;
    Cartridge::release();
    EXPECT_FALSE(Cartridge::is_loaded());
    EXPECT_EQ(Cartridge::data, nullptr);
    EXPECT_EQ(Cartridge::size, 0u);
    EXPECT_EQ(Cartridge::title, "Kept");
    EXPECT_EQ(Cartridge::digest, digest);
    EXPECT_EQ(Cartridge::type, CART_HIGH_BANKED);
    EXPECT_EQ(Cartridge::pokey, 1);
}

TEST_F(CartridgeTest, LoadFileThenBufferClearsFilename) {
    const std::string file = path("game.a78");
    write_all(file, a78(rom_bytes(0x4000)));
    ASSERT_TRUE(Cartridge::load_file(file));
    EXPECT_EQ(Cartridge::filename, file);
    EXPECT_EQ(Logger::last_info(), "Opening cartridge file " + file + ".");
    EXPECT_EQ(Cartridge::size, 0x4000u);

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
    const uint32_t size = Cartridge::size;
    const uint8_t type = Cartridge::type;
    const std::string digest = Cartridge::digest;
    ASSERT_TRUE(Cartridge::load_file(zipped));
    EXPECT_EQ(Cartridge::size, size);
    EXPECT_EQ(Cartridge::type, type);
    EXPECT_EQ(Cartridge::digest, digest);
    EXPECT_EQ(Cartridge::filename, zipped);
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
    EXPECT_FALSE(Cartridge::load_file(missing));
    EXPECT_EQ(Logger::last_error(),
              "Failed to open the cartridge file " + missing + " for reading.");
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    EXPECT_FALSE(Cartridge::is_loaded());

    const std::string tiny = path("tiny.bin");
    write_all(tiny, rom_bytes(128));
    ASSERT_TRUE(load(previous));
    Logger::clear();
    EXPECT_FALSE(Cartridge::load_file(tiny));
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
    EXPECT_EQ(Logger::last_error().rfind("Failed to ", 0), 0u) << Logger::last_error();
    EXPECT_FALSE(Cartridge::is_loaded());
}

TEST_F(CartridgeTest, FailedZipExtractionIsAReadFailure) {
    std::vector<uint8_t> image = a78(rom_bytes(0x8000));
    const std::string zipped = path("broken.zip");
    ASSERT_TRUE(Archive::compress(zipped, "game.a78", image.data(), uint32_t(image.size())));
    claim_more_than_stored(zipped, 500);
    ASSERT_EQ(Archive::uncompressed_size(zipped), image.size() + 500);

    ASSERT_TRUE(load(image));
    EXPECT_FALSE(Cartridge::load_file(zipped));
    EXPECT_EQ(Logger::last_error(), "Failed to read the cartridge data.");
    EXPECT_EQ(Logger::last_module(), "Cartridge");
    EXPECT_FALSE(Cartridge::is_loaded());
}
