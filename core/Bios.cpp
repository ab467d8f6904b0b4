#include "core/Bios.h"

#include <cstring>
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

    Archive::WholeFile file;
    switch (Archive::read_whole(path, MAX_SIZE, file)) {
    case Archive::ReadStatus::OK:
        break;
    case Archive::ReadStatus::OPEN_FAILED:
        report("Failed to open the bios file " + path + " for reading.");
        return false;
    case Archive::ReadStatus::NO_END:
        report("Failed to find the end of the bios file.");
        return false;
    case Archive::ReadStatus::NO_SIZE:
        report("Failed to find the size of the bios file.");
        return false;
    case Archive::ReadStatus::TOO_LARGE:
    case Archive::ReadStatus::READ_FAILED:
        report("Failed to read the bios data.");
        return false;
    }
    // The claimed length is kept, zero-filled past a file that shrank under us.
    data = new (std::nothrow) uint8_t[file.expected ? file.expected : 1]();
    if (!data) {
        report("Failed to read the bios data.");
        return false;
    }
    std::memcpy(data, file.bytes, file.size);
    size = uint16_t(file.expected);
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
