#include "core/HighScore.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/Archive.h"
#include "core/Cartridge.h"
#include "core/Logger.h"
#include "core/Memory.h"

namespace HighScore {

int setting = DEVICE_AUTO;
bool mapped;
uint8_t ram[RAM_SIZE];
uint8_t rom[ROM_SIZE];

namespace {

const char* const MODULE = "HighScore";

std::string ram_file;
// A program that never names the files (the headless runner) still gets a fresh device.
bool opened;
// What the file holds, so that an unchanged RAM is not written again.
uint8_t stored[RAM_SIZE];
bool writable;

// The two bytes games look for to know the cartridge is there; the rest reads as an
// empty EPROM would.
void own_page() {
    std::memset(rom, 0xFF, sizeof rom);
    rom[0x0900] = 0xC6;
    rom[0x0904] = 0xFE;
}

// Exactly size bytes of a regular file; OPEN_FAILED also when it is missing.
Archive::ReadStatus read_exactly(const std::string& path, uint8_t* out, uint32_t size) {
    Archive::WholeFile file;
    const Archive::ReadStatus status = Archive::read_whole(path, size, file);
    if (status != Archive::ReadStatus::OK) return status;
    if (file.zipped || file.size != size || file.expected != size) return Archive::ReadStatus::NO_SIZE;
    std::memcpy(out, file.bytes, size);
    return Archive::ReadStatus::OK;
}

bool missing(const std::string& path) { return ::access(path.c_str(), F_OK) != 0; }

}  // namespace

void open(const std::string& ram_path, const std::string& rom_path) {
    opened = true;
    ram_file = ram_path;
    std::memset(ram, 0xFF, sizeof ram);
    writable = !ram_file.empty();
    if (!ram_file.empty() && !missing(ram_file)) {
        if (read_exactly(ram_file, ram, RAM_SIZE) != Archive::ReadStatus::OK) {
            std::memset(ram, 0xFF, sizeof ram);
            writable = false;
            Logger::error("The file " + ram_file + " is no High Score Cartridge RAM; it is left as it is.", MODULE);
        }
    }
    // A fresh device has no file yet: the first change creates it.
    std::memcpy(stored, ram, sizeof stored);

    own_page();
    if (!rom_path.empty() && !missing(rom_path) && read_exactly(rom_path, rom, ROM_SIZE) != Archive::ReadStatus::OK) {
        own_page();
        Logger::error("The file " + rom_path + " is no 4096-byte High Score Cartridge ROM.", MODULE);
    }
}

void capture() {
    if (mapped) std::memcpy(ram, Memory::ram_array + RAM_ADDRESS, RAM_SIZE);
}

bool wanted() { return setting == DEVICE_ON || (setting == DEVICE_AUTO && Cartridge::wants_hsc()); }

void map() {
    mapped = wanted();
    if (!mapped) return;
    if (!opened) open("", "");
    std::memcpy(Memory::ram_array + RAM_ADDRESS, ram, RAM_SIZE);
    Memory::store(ROM_ADDRESS, ROM_SIZE, rom);
}

bool save() {
    capture();
    if (!writable || std::memcmp(ram, stored, sizeof ram) == 0) return true;
    // Written from a copy: the path and the bytes must not change under the writer.
    uint8_t image[RAM_SIZE];
    std::memcpy(image, ram, sizeof image);
    const bool written = Archive::replace_file(ram_file, [&image](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        const size_t n = std::fwrite(image, 1, sizeof image, file);
        return std::fclose(file) == 0 && n == sizeof image;
    });
    if (!written) {
        Logger::error("Failed to write the file " + ram_file + ".", MODULE);
        return false;
    }
    std::memcpy(stored, image, sizeof stored);
    return true;
}

}  // namespace HighScore
