#pragma once
// What the fuzz targets share: one scratch file per process, zip archives built
// around an input, and our own test cartridges.
#include <ftw.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

namespace detail {
inline std::string& scratch_dir_storage() {
    static std::string dir;
    return dir;
}
inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }
inline void remove_scratch_dir() {
    const std::string& dir = scratch_dir_storage();
    if (!dir.empty()) nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
}
}  // namespace detail

// Made once per process and removed at exit, so a million inputs make no folders.
inline const std::string& scratch_dir() {
    std::string& dir = detail::scratch_dir_storage();
    if (dir.empty()) {
        char name[] = "/tmp/zenthorix-fuzz-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        dir = name;
        std::atexit(detail::remove_scratch_dir);
    }
    return dir;
}

inline std::string scratch_path(const char* name) { return scratch_dir() + "/" + name; }

inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::abort();
    }
    if ((size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

// Our own assembled test cartridges, beside the fuzz targets in the build.
inline std::vector<uint8_t> test_rom(const char* name) {
    std::vector<uint8_t> bytes = read_file(std::string(FUZZ_ROM_DIR) + "/" + name);
    if (bytes.empty()) {
        std::fprintf(stderr, "missing test cartridge %s/%s\n", FUZZ_ROM_DIR, name);
        std::abort();
    }
    return bytes;
}

// A one-entry archive around `payload`. A claimed size is written as the entry's
// uncompressed size whatever the payload holds (stored, so nothing else checks it).
inline bool write_zip(const std::string& path, const char* entry, const uint8_t* payload, size_t size,
                      bool deflate, const uint32_t* claimed_size = nullptr) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    int result;
    if (claimed_size) {
        result = zipOpenNewFileInZip2(zip, entry, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
    } else {
        result = zipOpenNewFileInZip(zip, entry, &info, nullptr, 0, nullptr, 0, nullptr,
                                     deflate ? Z_DEFLATED : 0, deflate ? 1 : 0);
    }
    if (result == ZIP_OK && size) result = zipWriteInFileInZip(zip, payload, unsigned(size));
    if (result == ZIP_OK) {
        if (claimed_size) {
            const uLong crc = crc32(0L, payload, uInt(size));
            result = zipCloseFileInZipRaw(zip, *claimed_size, crc);
        } else {
            result = zipCloseFileInZip(zip);
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK && result == ZIP_OK;
}

// The inputs of the targets that wrap their payload in an archive: a mode byte
// (bit 0 deflate, bit 1 lie about the size), a 32-bit little-endian claimed
// size, then the payload. The seed tool writes the same layout.
struct WrappedInput {
    bool deflate;
    bool lie;
    uint32_t claimed;
    const uint8_t* payload;
    size_t size;
};
constexpr size_t WRAP_HEADER = 5;

// The size the entry's header gives: an archive whose first entry claims 0 is no archive.
inline uint32_t claimed_size(const WrappedInput& in) { return in.lie ? in.claimed : uint32_t(in.size); }

inline WrappedInput unwrap(const uint8_t* data, size_t size) {
    WrappedInput in{};
    if (size >= 1) {
        in.deflate = data[0] & 1;
        in.lie = data[0] & 2;
    }
    if (size >= WRAP_HEADER) {
        in.claimed = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16 |
                     uint32_t(data[4]) << 24;
        in.payload = data + WRAP_HEADER;
        in.size = size - WRAP_HEADER;
    }
    return in;
}

inline std::vector<uint8_t> wrap(const uint8_t* payload, size_t size, uint8_t mode, uint32_t claimed) {
    std::vector<uint8_t> out{mode, uint8_t(claimed), uint8_t(claimed >> 8), uint8_t(claimed >> 16),
                             uint8_t(claimed >> 24)};
    out.insert(out.end(), payload, payload + size);
    return out;
}

// Writes the wrapped input's archive; false when minizip refuses it (nothing to read then).
inline bool write_wrapped(const std::string& path, const char* entry, const uint8_t* data, size_t size) {
    const WrappedInput in = unwrap(data, size);
    std::remove(path.c_str());
    return write_zip(path, entry, in.payload, in.size, in.deflate, in.lie ? &in.claimed : nullptr);
}

}  // namespace fuzz
