#include "core/Bios.h"

#include <cstdio>
#include <new>

#include "core/Archive.h"
#include "core/Logger.h"
#include "core/Memory.h"

namespace Bios {

bool enabled;
std::string filename;
uint8_t* data;
uint16_t size;

namespace {

const char* const MODULE = "Bios";
// The size is kept in 16 bits; anything longer would be silently cut.
constexpr uint32_t MAX_SIZE = 0xFFFF;

void report(const std::string& message) { Logger::error(message, MODULE); }

}  // namespace

bool load_file(const std::string& path) {
    if (path.empty()) {
        report("Bios filename is invalid.");
        return false;
    }
    release();
    Logger::info("Opening bios file " + path + ".");

    uint32_t zipped = Archive::uncompressed_size(path);
    if (zipped != 0) {
        if (zipped > MAX_SIZE) {
            report("Failed to read the bios data.");
            return false;
        }
        data = new (std::nothrow) uint8_t[zipped];
        if (!data || !Archive::extract_first(path, data, zipped)) {
            report("Failed to read the bios data.");
            release();
            return false;
        }
        size = uint16_t(zipped);
        filename = path;
        return true;
    }

    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        report("Failed to open the bios file " + path + " for reading.");
        return false;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        report("Failed to find the end of the bios file.");
        return false;
    }
    long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        report("Failed to find the size of the bios file.");
        return false;
    }
    if (uint64_t(end) > MAX_SIZE) {
        std::fclose(file);
        report("Failed to read the bios data.");
        return false;
    }
    // Zeroed, so a file that shrinks under us leaves no stale bytes.
    data = new (std::nothrow) uint8_t[size_t(end)]();
    if (!data) {
        std::fclose(file);
        report("Failed to read the bios data.");
        return false;
    }
    size = uint16_t(end);
    size_t got = std::fread(data, 1, size, file);
    if (got < size && std::ferror(file)) {
        std::fclose(file);
        report("Failed to read the bios data.");
        release();
        return false;
    }
    std::fclose(file);
    filename = path;
    return true;
}

void store() {
    if (!data || !enabled) return;
    Memory::store(uint16_t(0x10000 - size), size, data);
}

void release() {
    if (!data) return;
    delete[] data;
    data = nullptr;
    size = 0;
}

}  // namespace Bios
