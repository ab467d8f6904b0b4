#include "core/Bios.h"

#include <cstring>
#include <new>

#include "core/Archive.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/Region.h"

namespace Bios {

bool enabled;
std::string filename;
uint8_t* data;
uint16_t size;
uint8_t* pal_data;
uint16_t pal_size;

namespace {

const char* const MODULE = "Bios";
// The size is kept in 16 bits; anything longer would be silently cut.
constexpr uint32_t MAX_SIZE = 0xFFFF;

void report(const std::string& message) { Logger::error(message, MODULE); }

bool read_image(const std::string& path, uint8_t*& image, uint16_t& length) {
    if (path.empty()) {
        report("Bios filename is invalid.");
        return false;
    }
    delete[] image;
    image = nullptr;
    length = 0;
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
    image = new (std::nothrow) uint8_t[file.expected ? file.expected : 1]();
    if (!image) {
        report("Failed to read the bios data.");
        return false;
    }
    std::memcpy(image, file.bytes, file.size);
    length = uint16_t(file.expected);
    return true;
}

}  // namespace

bool load_file(const std::string& path) {
    if (!read_image(path, data, size)) return false;
    filename = path;
    return true;
}

bool load_pal_file(const std::string& path) { return read_image(path, pal_data, pal_size); }

// Each console boots through its own image: the NTSC one refuses the unsigned PAL
// cartridges, so a game without its standard's image starts straight from the cartridge.
bool present() { return enabled && (Region::standard == Region::PAL ? pal_data : data); }

void store() {
    if (!present()) return;
    if (Region::standard == Region::PAL) Memory::store(uint16_t(0x10000 - pal_size), pal_size, pal_data);
    else Memory::store(uint16_t(0x10000 - size), size, data);
}

void release() {
    delete[] data;
    data = nullptr;
    size = 0;
    delete[] pal_data;
    pal_data = nullptr;
    pal_size = 0;
}

}  // namespace Bios
