/*
 * Checks picking a zip entry by words in its name and reading an entry whole. Archives are written
 * with minizip into a temporary folder owned by one test, so names, order and bytes are known
 * exactly. zip_find_entry yields a name and may lengthen the caller's path buffer by ".zip";
 * zip_read_entry takes a path and a name and yields a heap block with its size. Refusals are
 * tested as closely as results, down to archives with one flipped bit.
 */
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/zip_entry.h"
#include "tests/support/files.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The i * 13 part repeats every 256 bytes, so i >> 9 adds one more per 512 bytes: byte 0 is seed,
// byte 512 is seed + 1. A block read back at the wrong offset therefore shows up as a difference.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + (i >> 9) + seed);
    return v;
}

// Entries are stored in the order given, which the search tests rely on. ASSERT macros need a void
// function, and a failing one leaves only this helper; the calling test runs on.
void write_zip(const std::string& path, const Entries& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 6),
                  ZIP_OK);
        // data() of an empty vector may be null, so an entry without bytes, such as "roms/", is
        // only opened and closed.
        if (!e.second.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, e.second.data(), unsigned(e.second.size())),
                      ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

class ZipEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/zen_zipentry_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // The entry zip_find_entry picks, or "" for none.
    std::string find(const std::string& path, const char* extensions) {
        // The search may append ".zip" to the path it is given, so it gets a scratch copy and the
        // caller's string stays as it was.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
        const char* name = zip_find_entry(buffer, sizeof buffer, extensions);
        // A std::string cannot be built from null, so no match becomes "" and can stand in the
        // tables of expected names.
        return name ? name : "";
    }

    std::string dir;
};

}  // namespace

// The words are separated by dots and matched as substrings. Archive order decides, not word
// order: with "a78.bin", b.bin wins over a.a78 because it is stored earlier, although a78 is the
// first word.
TEST_F(ZipEntryTest, FindsTheFirstEntryContainingAWord) {
    const std::vector<uint8_t> some = pattern(10, 1);
    struct Case {
        const char* name;
        Entries entries;
        const char* extensions;
        std::string want;
    } cases[] = {
        {"game after a text file", {{"readme.txt", some}, {"game.a78", some}}, "a78.bin",
         "game.a78"},
        {"second word", {{"readme.txt", some}, {"dump.bin", some}}, "a78.bin", "dump.bin"},
        {"first matching entry in archive order",
         {{"info.txt", some}, {"b.bin", some}, {"a.a78", some}}, "a78.bin", "b.bin"},
        {"the word anywhere in the name", {{"notes_a78.txt", some}, {"game.a78", some}}, "a78.bin",
         "notes_a78.txt"},
        {"without regard to case", {{"README.TXT", some}, {"GAME.A78", some}}, "a78.bin", "GAME.A78"},
        {"no match", {{"readme.txt", some}, {"picture.png", some}}, "a78.bin", ""},
        {"empty words match nothing", {{"game.a78", some}}, "..", ""},
        {"inside a folder", {{"roms/", {}}, {"roms/game.bin", some}}, "a78.bin", "roms/game.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/case.zip";
        write_zip(path, c.entries);
        EXPECT_EQ(find(path, c.extensions), c.want);
    }
}

TEST_F(ZipEntryTest, FindRefusesWhatIsNoArchive) {
    std::string plain = dir + "/plain.a78";
    FILE* f = std::fopen(plain.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not an archive", f);
    std::fclose(f);
    EXPECT_EQ(find(plain, "a78.bin"), "");
    EXPECT_EQ(find(dir + "/missing", "a78.bin"), "");
    EXPECT_EQ(zip_find_entry(nullptr, 64, "a78"), nullptr);
}

TEST_F(ZipEntryTest, RetriesWithZipAppendedWhenTheBufferHasRoom) {
    write_zip(dir + "/game.zip", {{"game.a78", pattern(300, 2)}});
    const std::string bare = dir + "/game";

    char roomy[256];
    std::snprintf(roomy, sizeof roomy, "%s", bare.c_str());
    const char* name = zip_find_entry(roomy, sizeof roomy, "a78.bin");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "game.a78");
    EXPECT_EQ(std::string(roomy), bare + ".zip");  // the caller sees the longer name

    // Room for ".zip" but not its terminator, then exactly enough; the bytes
    // past the stated capacity must never be touched.
    for (size_t extra : {4u, 5u}) {
        SCOPED_TRACE(extra);
        char buffer[300];
        // The '#' fill shows up any write beyond the stated capacity, and the array is far longer
        // than the path so that there are bytes left to check.
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, bare.c_str(), bare.size() + 1);
        const size_t capacity = bare.size() + extra;
        name = zip_find_entry(buffer, capacity, "a78.bin");
        if (extra == 4) {
            EXPECT_EQ(name, nullptr);
            // A refusal must leave the bare name whole, without part of ".zip" behind it.
            EXPECT_EQ(std::string(buffer), bare);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(std::string(buffer), bare + ".zip");
        }
        for (size_t i = capacity; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << i;
    }
}

TEST_F(ZipEntryTest, OverlongEntryNameIsCut) {
    // 4 + 292 + 4 gives 300 characters. "a78" stands at the front, so the entry still matches
    // after the cut; in tail.zip the word is the last three of 300 characters and is lost with it.
    const std::string longname = "a78_" + std::string(292, 'x') + ".bin";
    ASSERT_EQ(longname.size(), 300u);
    write_zip(dir + "/long.zip", {{longname, pattern(20, 3)}});
    std::string name = find(dir + "/long.zip", "a78.bin");
    EXPECT_EQ(name, longname.substr(0, ZIP_ENTRY_NAME_SIZE - 1));

    // A word beyond the cut is not seen.
    write_zip(dir + "/tail.zip", {{std::string(296, 'y') + ".a78", pattern(20, 3)}});
    EXPECT_EQ(find(dir + "/tail.zip", "a78"), "");
}

TEST_F(ZipEntryTest, ReadsAnEntryWhole) {
    // Larger than one read chunk and not a multiple of it.
    const std::vector<uint8_t> game = pattern(20000, 4);
    const std::vector<uint8_t> nested = pattern(129, 5);
    write_zip(dir + "/set.zip", {{"readme.txt", pattern(50, 6)},
                                 {"game.a78", game},
                                 // Directory names, given bytes so only the name can refuse them.
                                 {"folder/", pattern(10, 9)},
                                 {"dos\\", pattern(10, 9)},
                                 {"folder/inner.bin", nested},
                                 {"empty.bin", {}}});
    // Reading wants the exact name: "GAME.A78" gives nothing here, although the search ignores
    // case.
    struct Case {
        const char* path;
        const char* entry;
        const std::vector<uint8_t>* want;  // null: no result
    } cases[] = {
        {"/set.zip", "game.a78", &game},
        {"/set", "game.a78", &game},  // ".zip" tried as well
        {"/set.zip", "folder/inner.bin", &nested},
        {"/set.zip", "folder/", nullptr},
        {"/set.zip", "dos\\", nullptr},
        {"/set.zip", "empty.bin", nullptr},  // zero bytes
        {"/set.zip", "GAME.A78", nullptr},
        {"/set.zip", "missing.a78", nullptr},
        {"/nothing.zip", "game.a78", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.entry);
        // Starting at -1 proves that a refusal itself writes 0 to size.
        int32_t size = -1;
        uint8_t* bytes = zip_read_entry((dir + c.path).c_str(), c.entry, &size);
        if (!c.want) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
        } else {
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(size, int32_t(c.want->size()));
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), *c.want);
        }
        // The block belongs to the caller, and free accepts the null of a refused case.
        std::free(bytes);
    }
    EXPECT_EQ(zip_read_entry(nullptr, "game.a78", nullptr), nullptr);
}

TEST_F(ZipEntryTest, FoundNameReadsBack) {
    const std::vector<uint8_t> game = pattern(5000, 7);
    write_zip(dir + "/pick.zip", {{"notes.txt", pattern(40, 8)}, {"Game (1984).a78", game}});
    char path[256];
    std::snprintf(path, sizeof path, "%s/pick", dir.c_str());
    const char* name = zip_find_entry(path, sizeof path, "a78.bin");
    ASSERT_NE(name, nullptr);
    int32_t size = 0;
    // path now reads ".../pick.zip", since the search lengthened it in place, and name goes on
    // unchanged with its spaces and capitals.
    uint8_t* bytes = zip_read_entry(path, name, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), game);
    std::free(bytes);
}

// Damaged bytes never come back as an entry: a CRC that fails, and a flipped bit
// anywhere in the archive, give either the entry as written or nothing.
TEST_F(ZipEntryTest, DamagedEntryIsRefused) {
    const std::vector<uint8_t> game = pattern(3000, 11);
    const std::string file = dir + "/game.zip";
    write_zip(file, {{"game.a78", game}});
    // The intact bytes are kept before break_crc changes the file, because the loop below builds
    // its damaged copies from them.
    const std::vector<uint8_t> good = test_files::read_all(file);
    test_files::break_crc(file);
    int32_t size = -1;
    EXPECT_EQ(zip_read_entry(file.c_str(), "game.a78", &size), nullptr);
    EXPECT_EQ(size, 0);

    int refused = 0;
    // One bit of every byte, a different one from byte to byte.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> flipped = good;
        // The bit follows the position: byte 0 loses or gains bit 0, byte 9 bit 1. Starting from
        // good each time keeps the damage to a single bit.
        flipped[at] ^= uint8_t(1u << (at % 8));
        test_files::write_all(file, flipped);
        uint8_t* bytes = zip_read_entry(file.c_str(), "game.a78", &size);
        if (!bytes) {
            ++refused;
            continue;
        }
        // A flip may hit a field that does not affect the result, so a returned entry is accepted
        // if its bytes are the original ones.
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), game) << "byte " << at;
        std::free(bytes);
    }
    // Without this the loop would also pass if no damage were ever noticed.
    EXPECT_GT(refused, 0);
}
