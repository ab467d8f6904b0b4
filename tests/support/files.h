#pragma once
// File helpers the tests share: whole-file reads and writes, and a zip made to lie.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_files {

// The file's bytes; empty when it cannot be opened.
inline std::vector<uint8_t> read_all(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// One of our assembled test programs.
inline std::vector<uint8_t> read_rom(const std::string& name) {
    return read_all(std::string(TEST_ROM_DIR) + "/" + name);
}

inline void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Both size records of the one entry claim `extra` bytes it does not hold.
inline void claim_more_than_stored(const std::string& path, uint32_t extra) {
    std::vector<uint8_t> z = read_all(path);
    auto word = [&](size_t at) {
        return z[at] | z[at + 1] << 8 | z[at + 2] << 16 | uint32_t(z[at + 3]) << 24;
    };
    int patched = 0;
    for (size_t i = 0; i + 4 <= z.size(); ++i) {
        size_t at = word(i) == 0x04034b50 ? i + 22 : word(i) == 0x02014b50 ? i + 24 : 0;
        if (!at) continue;
        uint32_t v = word(at) + extra;
        for (int b = 0; b < 4; ++b) z[at + b] = uint8_t(v >> (8 * b));
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    write_all(path, z);
}

// Both CRC records of the one entry changed alike: the archive opens and inflates, and
// only the CRC check can tell.
inline void break_crc(const std::string& path) {
    std::vector<uint8_t> z = read_all(path);
    auto word = [&](size_t at) {
        return z[at] | z[at + 1] << 8 | z[at + 2] << 16 | uint32_t(z[at + 3]) << 24;
    };
    int patched = 0;
    for (size_t i = 0; i + 4 <= z.size(); ++i) {
        size_t at = word(i) == 0x04034b50 ? i + 14 : word(i) == 0x02014b50 ? i + 16 : 0;
        if (!at) continue;
        z[at] ^= 0x01;
        ++patched;
    }
    ASSERT_EQ(patched, 2);
    write_all(path, z);
}

}  // namespace test_files
