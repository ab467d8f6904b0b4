#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Logger.h"
#include "tests/support/files.h"

namespace {

using test_files::exists;
using test_files::read_all;
using test_files::write_all;

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + (i >> 8) * 7 + seed);
    return v;
}

// An archive of several entries, in the order given, written with minizip itself.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info = {};
        ASSERT_EQ(zipOpenNewFileInZip(zip, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 6),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.second.data(), unsigned(e.second.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Makes both the local and the central record claim `extra` more bytes than
// the entry holds, so the archive opens but the data runs out early.
void inflate_claimed_size(const std::string& path, uint32_t extra) {
    std::vector<uint8_t> z = read_all(path);
    auto patch = [&](size_t at) {
        uint32_t v = z[at] | z[at + 1] << 8 | z[at + 2] << 16 | uint32_t(z[at + 3]) << 24;
        v += extra;
        for (int i = 0; i < 4; ++i) z[at + i] = uint8_t(v >> (8 * i));
    };
    int patched = 0;
    for (size_t i = 0; i + 4 <= z.size(); ++i) {
        uint32_t sig = z[i] | z[i + 1] << 8 | z[i + 2] << 16 | uint32_t(z[i + 3]) << 24;
        if (sig == 0x04034b50) patch(i + 22), ++patched;  // local header
        if (sig == 0x02014b50) patch(i + 24), ++patched;  // central directory
    }
    ASSERT_EQ(patched, 2);
    write_all(path, z);
}

// An archive whose one entry gives its size in a zip64 extra field; only the
// records are there, not the data they describe.
std::vector<uint8_t> zip64_entry_of(uint64_t size) {
    std::vector<uint8_t> z;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) z.push_back(uint8_t(v >> (8 * i)));
    };
    const std::string name = "huge.a78";
    auto put_name = [&] { z.insert(z.end(), name.begin(), name.end()); };
    // Local header: both sizes deferred to the extra field.
    put(0x04034b50, 4), put(45, 2), put(0, 2), put(8, 2), put(0, 4), put(0, 4);
    put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(20, 2);
    put_name();
    put(0x0001, 2), put(16, 2), put(size, 8), put(2, 8);
    put(0x0003, 2);  // the first two bytes of a deflate stream
    const size_t central = z.size();
    // Central record: only the uncompressed size is deferred.
    put(0x02014b50, 4), put(45, 2), put(45, 2), put(0, 2), put(8, 2), put(0, 4), put(0, 4);
    put(2, 4), put(0xFFFFFFFF, 4), put(name.size(), 2), put(12, 2), put(0, 2);
    put(0, 2), put(0, 2), put(0, 4), put(0, 4);
    put_name();
    put(0x0001, 2), put(8, 2), put(size, 8);
    const size_t central_size = z.size() - central;
    put(0x06054b50, 4), put(0, 2), put(0, 2), put(1, 2), put(1, 2);
    put(central_size, 4), put(central, 4), put(0, 2);
    return z;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_archive_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        Logger::clear();
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

}  // namespace

TEST_F(ArchiveTest, CompressedEntryReadsBack) {
    const std::string file = path("slot.sta");
    write_all(file, {'o', 'l', 'd'});  // replaced
    std::vector<uint8_t> state = pattern(16445, 3);
    ASSERT_TRUE(Archive::compress(file, "Save.sav", state.data(), uint32_t(state.size())));
    EXPECT_FALSE(exists(file + ".tmp"));

    EXPECT_EQ(Archive::uncompressed_size(file), state.size());
    std::vector<uint8_t> back(state.size());
    ASSERT_TRUE(Archive::extract_first(file, back.data(), uint32_t(back.size())));
    EXPECT_EQ(back, state);
    EXPECT_TRUE(Logger::errors().empty());

    // A shorter read of a longer entry is still a success.
    std::vector<uint8_t> part(100);
    EXPECT_TRUE(Archive::extract_first(file, part.data(), 100));
    EXPECT_TRUE(std::equal(part.begin(), part.end(), state.begin()));
}

TEST_F(ArchiveTest, OnlyTheFirstEntryCounts) {
    const std::string file = path("game.zip");
    std::vector<uint8_t> text = {'r', 'e', 'a', 'd', ' ', 'm', 'e', '\n'};
    std::vector<uint8_t> game = pattern(32768, 9);
    write_zip(file, {{"readme.txt", text}, {"game.a78", game}});
    ASSERT_EQ(Archive::uncompressed_size(file), text.size());
    std::vector<uint8_t> back(text.size());
    ASSERT_TRUE(Archive::extract_first(file, back.data(), uint32_t(back.size())));
    EXPECT_EQ(back, text);
}

TEST_F(ArchiveTest, SizesPastFourGigabytesSaturate) {
    // Cut to 32 bits, 4 GiB + 16 would pass for a 16-byte entry and load its start.
    for (uint64_t claimed : {0x100000010ull, 0x180000000ull}) {
        const std::string file = path("huge.zip");
        write_all(file, zip64_entry_of(claimed));
        EXPECT_EQ(Archive::uncompressed_size(file), 0xFFFFFFFFu) << claimed;
    }
}

TEST_F(ArchiveTest, PlainFileIsNoArchive) {
    const std::string file = path("plain.a78");
    write_all(file, pattern(4096, 1));
    EXPECT_EQ(Archive::uncompressed_size(file), 0u);
    EXPECT_EQ(Logger::last_error(), "Filename " + file + " is not a valid zip file.");
    EXPECT_EQ(Logger::last_module(), "Archive");

    uint8_t buffer[16];
    EXPECT_FALSE(Archive::extract_first(file, buffer, sizeof buffer));
    EXPECT_EQ(Logger::last_error(), "Filename " + file + " is not a valid zip file.");
    EXPECT_EQ(Archive::uncompressed_size(path("missing.zip")), 0u);
}

TEST_F(ArchiveTest, InvalidArguments) {
    uint8_t buffer[4] = {};
    struct Case {
        bool result;
        const char* message;
    };
    const std::string file = path("x.zip");
    const Case cases[] = {
        {Archive::uncompressed_size("") != 0, "Zip filename is invalid."},
        {Archive::extract_first("", buffer, 4), "Zip filename is invalid."},
        {Archive::extract_first(file, nullptr, 4), "Data parameter is invalid."},
        {Archive::compress("", "Save.sav", buffer, 4), "Zip filename is invalid."},
        {Archive::compress(file, "", buffer, 4), "Filename is invalid."},
        {Archive::compress(file, "Save.sav", nullptr, 4), "Data parameter is invalid."},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.result) << c.message;
    ASSERT_EQ(Logger::errors().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Logger::errors()[i].message, cases[i].message);
        EXPECT_EQ(Logger::errors()[i].module, "Archive");
    }
    EXPECT_FALSE(exists(file));
}

TEST_F(ArchiveTest, EntryShorterThanClaimedFailsToRead) {
    const std::string file = path("short.zip");
    std::vector<uint8_t> bytes = pattern(5000, 2);
    ASSERT_TRUE(Archive::compress(file, "Save.sav", bytes.data(), uint32_t(bytes.size())));
    inflate_claimed_size(file, 1000);
    uint32_t claimed = Archive::uncompressed_size(file);
    ASSERT_EQ(claimed, 6000u);
    std::vector<uint8_t> back(claimed);
    EXPECT_FALSE(Archive::extract_first(file, back.data(), claimed));
    ASSERT_GE(Logger::errors().size(), 2u);
    const auto& e = Logger::errors();
    EXPECT_EQ(e[e.size() - 2].message, "Failed to read first file data within the zip file " +
                                           file + ".");
    // The one read delivers what the entry really holds.
    EXPECT_EQ(e.back().message, "Result: 5000");
}

TEST_F(ArchiveTest, FailedCompressKeepsThePreviousFile) {
    const std::string file = path("slot.sta");
    const std::vector<uint8_t> previous = {'k', 'e', 'e', 'p'};
    write_all(file, previous);
    std::vector<uint8_t> state = pattern(1000, 5);

    // The temporary beside the target cannot be created.
    ASSERT_EQ(::mkdir((file + ".tmp").c_str(), 0755), 0);
    EXPECT_FALSE(Archive::compress(file, "Save.sav", state.data(), uint32_t(state.size())));
    EXPECT_EQ(Logger::last_error(), "Failed to create the zip file " + file + ".");
    EXPECT_EQ(read_all(file), previous);
    ::rmdir((file + ".tmp").c_str());

    // A directory in the target's place: the archive is complete but cannot be
    // moved there, and no temporary is left behind.
    const std::string blocked = path("blocked");
    ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
    write_all(blocked + "/inside", previous);
    EXPECT_FALSE(Archive::compress(blocked, "Save.sav", state.data(), uint32_t(state.size())));
    EXPECT_FALSE(exists(blocked + ".tmp"));
    EXPECT_EQ(read_all(blocked + "/inside"), previous);

    // A folder that does not exist.
    const std::string nowhere = path("no/such/dir/slot.sta");
    EXPECT_FALSE(Archive::compress(nowhere, "Save.sav", state.data(), uint32_t(state.size())));
    EXPECT_EQ(Logger::last_error(), "Failed to create the zip file " + nowhere + ".");
    EXPECT_FALSE(exists(nowhere + ".tmp"));
}

// The loaders' one reader: plain or zipped, bounded, and only regular files, which
// it opens without waiting (a FIFO with no writer would block a plain open).
TEST_F(ArchiveTest, WholeFileReads) {
    const std::vector<uint8_t> bytes = pattern(5000, 9);
    write_all(path("plain.bin"), bytes);
    ASSERT_TRUE(Archive::compress(path("zipped.zip"), "game.bin", bytes.data(), uint32_t(bytes.size())));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    write_all(path("empty"), {});
    const std::vector<uint8_t> data = bytes;
    ASSERT_TRUE(Archive::compress(path("broken.zip"), "game.bin", data.data(), uint32_t(data.size())));
    inflate_claimed_size(path("broken.zip"), 100);

    using S = Archive::ReadStatus;
    const struct {
        const char* name;
        uint32_t max;
        S status;
        uint32_t size;
        bool zipped;
    } cases[] = {
        {"plain.bin", 5000, S::OK, 5000, false},
        {"plain.bin", 4999, S::TOO_LARGE, 0, false},
        {"zipped.zip", 5000, S::OK, 5000, true},
        {"zipped.zip", 4999, S::TOO_LARGE, 0, true},
        {"broken.zip", 9000, S::READ_FAILED, 0, true},
        {"empty", 10, S::OK, 0, false},
        {"fifo", 5000, S::OPEN_FAILED, 0, false},
        {"folder", 5000, S::OPEN_FAILED, 0, false},
        {"missing", 5000, S::OPEN_FAILED, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at most " + std::to_string(c.max));
        Archive::WholeFile file;
        EXPECT_EQ(int(Archive::read_whole(path(c.name), c.max, file)), int(c.status));
        EXPECT_EQ(file.zipped, c.zipped);
        if (c.status != S::OK) continue;
        EXPECT_EQ(file.size, c.size);
        EXPECT_EQ(file.expected, c.size);
        EXPECT_TRUE(std::equal(file.bytes, file.bytes + file.size, bytes.begin()));
    }
}

// The first entry's bytes are what was written or a failure: a CRC that fails is
// refused with its result code, and so is every single flipped bit that changes them.
TEST_F(ArchiveTest, DamagedEntryIsAReadFailure) {
    const std::string file = path("slot.sta");
    const std::vector<uint8_t> state = pattern(2000, 5);
    ASSERT_TRUE(Archive::compress(file, "Save.sav", state.data(), uint32_t(state.size())));
    const std::vector<uint8_t> good = read_all(file);
    test_files::break_crc(file);
    std::vector<uint8_t> back(state.size());
    Logger::clear();
    EXPECT_FALSE(Archive::extract_first(file, back.data(), uint32_t(back.size())));
    const auto& e = Logger::errors();
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(e[e.size() - 2].message, "Failed to read first file data within the zip file " + file + ".");
    EXPECT_EQ(e.back().message, "Result: " + std::to_string(UNZ_CRCERROR));

    // As the loaders read: the size the archive claims, then that many bytes.
    // One bit of every byte, a different one from byte to byte.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= uint8_t(1u << (at % 8));
        write_all(file, flipped);
        Logger::clear();
        const uint32_t n = Archive::uncompressed_size(file);
        if (n == 0 || n > 100000) continue;
        std::vector<uint8_t> got(n);
        if (Archive::extract_first(file, got.data(), n)) {
            EXPECT_EQ(got, state) << "byte " << at;
        }
    }
}
