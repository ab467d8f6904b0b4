// Save states: the CPU registers, the cartridge bank, the low 16K of memory and
// the RAM of type 3 cartridges, as one flat image, plain or zipped.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/Zenthorix.h"

namespace Zenthorix {

namespace {

const char* const MODULE = "Zenthorix";
const char* const ENTRY_NAME = "Save.sav";
constexpr char SIGNATURE[] = "ZEN-THORIX STATE";
constexpr uint32_t SIGNATURE_SIZE = sizeof SIGNATURE - 1;
constexpr uint8_t VERSION[5] = {1, 0, 0, 0, 0};

constexpr uint32_t VERSION_OFFSET = 16;
constexpr uint32_t DIGEST_OFFSET = 21;
constexpr uint32_t DIGEST_SIZE = 32;
constexpr uint32_t REGISTERS_OFFSET = 53;  // A X Y P S, PC low, PC high
constexpr uint32_t BANK_OFFSET = 60;
constexpr uint32_t MEMORY_OFFSET = 61;
constexpr uint32_t MEMORY_SIZE = 0x4000;
constexpr uint32_t CART_RAM_OFFSET = MEMORY_OFFSET + MEMORY_SIZE;
constexpr uint16_t CART_RAM_ADDRESS = 0x4000;
constexpr uint32_t CART_RAM_SIZE = 0x4000;

static_assert(CART_RAM_OFFSET == STATE_SIZE, "image layout");
static_assert(CART_RAM_OFFSET + CART_RAM_SIZE == STATE_SIZE_WITH_RAM, "image layout");

uint8_t* image;

void report(const std::string& message) { Logger::error(message, MODULE); }

bool has_image() {
    if (!image) image = new (std::nothrow) uint8_t[STATE_BUFFER_SIZE];
    return image != nullptr;
}

bool has_cart_ram() { return Cartridge::type == CART_BANKED_RAM; }

uint32_t build_image() {
    std::memcpy(image, SIGNATURE, SIGNATURE_SIZE);
    std::memcpy(image + VERSION_OFFSET, VERSION, sizeof VERSION);
    std::memset(image + DIGEST_OFFSET, 0, DIGEST_SIZE);
    std::memcpy(image + DIGEST_OFFSET, Cartridge::digest.data(),
                Cartridge::digest.size() < DIGEST_SIZE ? Cartridge::digest.size() : DIGEST_SIZE);
    uint8_t* r = image + REGISTERS_OFFSET;
    r[0] = Cpu6502::a;
    r[1] = Cpu6502::x;
    r[2] = Cpu6502::y;
    r[3] = Cpu6502::p;
    r[4] = Cpu6502::s;
    r[5] = uint8_t(Cpu6502::pc & 0xFF);
    r[6] = uint8_t(Cpu6502::pc >> 8);
    image[BANK_OFFSET] = Cartridge::bank;
    std::memcpy(image + MEMORY_OFFSET, Memory::ram_array, MEMORY_SIZE);
    if (!has_cart_ram()) return STATE_SIZE;
    std::memcpy(image + CART_RAM_OFFSET, Memory::ram_array + CART_RAM_ADDRESS, CART_RAM_SIZE);
    return STATE_SIZE_WITH_RAM;
}

// Written beside the old state and renamed over it only once complete, so a
// failed save never costs the state it was meant to replace.
bool write_plain(const std::string& path, uint32_t n) {
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        report("Failed to open the file " + path + " for writing.");
        return false;
    }
    size_t written = std::fwrite(image, 1, n, file);
    bool complete = std::fclose(file) == 0 && written == n;
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        report("Failed to write the save state data to the file " + path + ".");
        return false;
    }
    return true;
}

bool valid_size(uint32_t n) { return n == STATE_SIZE || n == STATE_SIZE_WITH_RAM; }

// Fills the image from a plain file or an archive; its size, or 0 after a report.
uint32_t read_image(const std::string& path) {
    uint32_t n = Archive::uncompressed_size(path);
    if (n != 0) {
        if (!valid_size(n)) {
            report("Save state file has an invalid size.");
            return 0;
        }
        if (!Archive::extract_first(path, image, n)) {
            report("Failed to read the file data.");
            return 0;
        }
        return n;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        report("Failed to open the file " + path + " for reading.");
        return 0;
    }
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        report("Failed to find the end of the file.");
        return 0;
    }
    long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        report("Failed to find the size of the file.");
        return 0;
    }
    if (end != long(STATE_SIZE) && end != long(STATE_SIZE_WITH_RAM)) {
        std::fclose(file);
        report("Save state file has an invalid size.");
        return 0;
    }
    n = uint32_t(end);
    // Any short read fails: the rest of the buffer would be an older state.
    size_t got = std::fread(image, 1, n, file);
    std::fclose(file);
    if (got != n) {
        report("Failed to read the file data.");
        return 0;
    }
    return n;
}

// The digest as saved: text up to the first NUL, at most 32 characters.
std::string saved_digest() {
    const char* text = reinterpret_cast<const char*>(image + DIGEST_OFFSET);
    const void* nul = std::memchr(text, 0, DIGEST_SIZE);
    return std::string(text, nul ? size_t(static_cast<const char*>(nul) - text) : DIGEST_SIZE);
}

}  // namespace

bool save_state(const std::string& path, bool compress) {
    if (path.empty()) {
        report("Filename is invalid.");
        return false;
    }
    if (!has_image()) return false;
    Logger::info("Saving game state to file " + path + ".");
    uint32_t n = build_image();
    if (!compress) return write_plain(path, n);
    if (!Archive::compress(path, ENTRY_NAME, image, n)) {
        report("Failed to compress the save state data to the file " + path + ".");
        return false;
    }
    return true;
}

bool load_state(const std::string& path) {
    if (path.empty()) {
        report("Filename is invalid.");
        return false;
    }
    if (!has_image()) return false;
    Logger::info("Loading game state from file " + path + ".");
    uint32_t n = read_image(path);
    if (n == 0) return false;
    if (std::memcmp(image, SIGNATURE, SIGNATURE_SIZE) != 0) {
        report("File is not a valid Zenthorix save state.");
        return false;
    }
    // Every check comes before the reset: a state that will not load must not
    // cost the game that is running. Without a cartridge there is no digest to match.
    const std::string saved = saved_digest();
    const std::string current = Cartridge::is_loaded() ? Cartridge::digest : std::string();
    if (!Cartridge::is_loaded() || saved != current) {
        report("Load state digest [" + saved + "] does not match loaded cartridge digest [" +
               current + "].");
        return false;
    }
    if (has_cart_ram() && n != STATE_SIZE_WITH_RAM) {
        report("Save state file has an invalid size.");
        return false;
    }

    reset();
    // The reset mapped the BIOS; the saved PC and bank belong to the cartridge.
    if (Bios::enabled) Cartridge::store();
    const uint8_t* r = image + REGISTERS_OFFSET;
    Cpu6502::a = r[0];
    Cpu6502::x = r[1];
    Cpu6502::y = r[2];
    Cpu6502::p = r[3];
    Cpu6502::s = r[4];
    Cpu6502::pc = uint16_t(r[5] | r[6] << 8);
    Cartridge::select_bank(image[BANK_OFFSET]);
    std::memcpy(Memory::ram_array, image + MEMORY_OFFSET, MEMORY_SIZE);
    if (has_cart_ram()) {
        std::memcpy(Memory::ram_array + CART_RAM_ADDRESS, image + CART_RAM_OFFSET, CART_RAM_SIZE);
    }
    // A jammed CPU stays on its JAM, so the saved PC tells whether it was.
    Cpu6502::jammed = Cpu6502::is_jam(Memory::ram_array[Cpu6502::pc]);
    return true;
}

}  // namespace Zenthorix
