#include "core/Cartridge.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/Archive.h"
#include "core/Hash.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/Pokey.h"

namespace Cartridge {

std::string title;
std::string digest;
std::string filename;
uint8_t type;
uint8_t region;
uint8_t pokey;
uint8_t pokey_irq;
uint8_t controller1, controller2;
uint8_t bank;
uint32_t flags;
uint8_t* data;
uint32_t size;

namespace {

const char* const MODULE = "Cartridge";

constexpr uint8_t SIGNATURE[9] = {'A', 'T', 'A', 'R', 'I', '7', '8', '0', '0'};
constexpr uint32_t TITLE_OFFSET = 17;
constexpr uint32_t TITLE_SIZE = 32;
constexpr uint32_t SIZE_OFFSET = 49;
constexpr uint32_t TYPE_HI = 53;
constexpr uint32_t TYPE_LO = 54;
constexpr uint32_t CONTROLLER1 = 55;
constexpr uint32_t CONTROLLER2 = 56;
constexpr uint32_t REGION = 57;
constexpr uint32_t EXTRA_BANKS_ABOVE = 0x20000;

void report(const std::string& message) { Logger::error(message, MODULE); }

uint8_t detect_type(uint8_t hi, uint8_t lo, uint32_t rom_size) {
    if (hi == 1) return CART_LOW_BANKED;
    if (hi == 2) return CART_HIGH_BANKED;
    if (hi != 0) return CART_LINEAR;
    if (rom_size > EXTRA_BANKS_ABOVE) return CART_BANKED_EXTRA;
    // The low byte is a whole value, not a set of bits.
    if (lo == 2 || lo == 3) return CART_BANKED;
    if (lo >= 4 && lo <= 7) return CART_BANKED_RAM;
    if (lo >= 8 && lo <= 11) return CART_BANKED_ROM6;
    return CART_LINEAR;
}

// One fixed piece of ROM laid at a console address.
struct Piece {
    uint16_t address;
    uint32_t offset;
    uint16_t length;
};

constexpr uint32_t MAX_PIECES = 5;

// What a store lays down. The pieces go in only when the image has at least
// `needs` bytes; flush_top instead puts the whole image against 0xFFFF.
struct Layout {
    bool flush_top;
    uint32_t needs;
    bool ram_at_4000;  // 16K of writable RAM once the pieces are down
    uint8_t count;
    Piece pieces[MAX_PIECES];
};

// Which writes switch, and where the chosen bank appears.
struct Trigger {
    uint16_t window;  // 0: the type never switches
    uint16_t first, last;
    bool from_address;             // bank = address & 7, whatever the value
    uint8_t value_min, value_max;  // else bank = value + bias, for values in range
    int8_t bias;
};

constexpr Trigger NO_SWITCH = {0, 0, 0, false, 0, 0, 0};

constexpr Trigger by_value(uint16_t window, uint16_t first, uint16_t last, uint8_t min,
                           uint8_t max, int8_t bias) {
    return {window, first, last, false, min, max, bias};
}

constexpr Trigger by_address(uint16_t window, uint16_t first, uint16_t last) {
    return {window, first, last, true, 0, 0, 0};
}

struct Scheme {
    Layout layout;
    Trigger trigger;
};

constexpr uint16_t K8 = 0x2000;
constexpr uint16_t K16 = 0x4000;
constexpr uint16_t K32 = 0x8000;

// A row per cartridge type, indexed by CartType.
constexpr Scheme SCHEMES[] = {
    // CART_LINEAR
    {{true, 0, false, 0, {}}, NO_SWITCH},
    // CART_BANKED: bank 7 fixed on top
    {{false, 0x1C001, false, 1, {{0xC000, 0x1C000, K16}}},
     by_value(0x8000, 0x8000, 0xBFFF, 0, 8, 0)},
    // CART_BANKED_EXTRA: bank 8 on top, bank 0 below; value v selects bank v + 1
    {{false, 0x20001, false, 2, {{0xC000, 0x20000, K16}, {0x4000, 0, K16}}},
     by_value(0x8000, 0x8000, 0xBFFF, 0, 8, 1)},
    // CART_BANKED_RAM
    {{false, 0x1C001, true, 1, {{0xC000, 0x1C000, K16}}},
     by_value(0x8000, 0x8000, 0xBFFF, 0, 8, 0)},
    // CART_BANKED_ROM6: bank 6 fixed below
    {{false, 0x1C001, false, 2, {{0xC000, 0x1C000, K16}, {0x4000, 0x18000, K16}}},
     by_value(0x8000, 0x8000, 0xBFFF, 0, 8, 0)},
    // CART_LOW_BANKED: values 1 and 2 at 0x8000 select banks 0 and 1
    {{false, 0, false, 2, {{0x4000, 0, K16}, {0x8000, 0x8000, K32}}},
     by_value(0x4000, 0x8000, 0x8000, 1, 2, -1)},
    // CART_HIGH_BANKED
    {{false, 0x1E001, false, 5,
      {{0xA000, 0, K16},
       {0x4000, 0x1A000, K8},
       {0x6000, 0x18000, K8},
       {0x8000, 0x1E000, K8},
       {0xE000, 0x1C000, K8}}},
     by_address(0xA000, 0xFF80, 0xFFFF)},
};

constexpr uint32_t SCHEME_COUNT = sizeof SCHEMES / sizeof SCHEMES[0];

inline const Scheme* scheme() { return type < SCHEME_COUNT ? &SCHEMES[type] : nullptr; }

// Bytes of a piece that lie past the end of the image read as zeros.
uint8_t padded[K32];

void map(uint16_t address, uint32_t offset, uint16_t length) {
    if (uint64_t(offset) + length <= size) {
        Memory::store(address, length, data + offset);
        return;
    }
    if (length > sizeof padded) return;
    std::memset(padded, 0, length);
    if (offset < size) std::memcpy(padded, data + offset, size - offset);
    Memory::store(address, length, padded);
}

uint8_t* allocate(uint64_t count) {
    if (count > 0xFFFFFFFFu) return nullptr;
    return new (std::nothrow) uint8_t[size_t(count)];
}

}  // namespace

bool read_image(const uint8_t* bytes, uint32_t length) {
    if (!bytes || length <= HEADER_SIZE) {
        report("Cartridge data is invalid.");
        return false;
    }
    release();

    uint8_t header[HEADER_SIZE];
    std::memcpy(header, bytes, HEADER_SIZE);
    uint32_t rom_size = length;
    const uint8_t* rom = bytes;
    if (std::memcmp(header + 1, SIGNATURE, sizeof SIGNATURE) == 0) {
        const uint8_t* text = header + TITLE_OFFSET;
        const void* nul = std::memchr(text, 0, TITLE_SIZE);
        size_t title_length = nul ? size_t(static_cast<const uint8_t*>(nul) - text) : TITLE_SIZE;
        title.assign(reinterpret_cast<const char*>(text), title_length);
        uint32_t claimed = uint32_t(header[SIZE_OFFSET]) << 24 |
                           uint32_t(header[SIZE_OFFSET + 1]) << 16 |
                           uint32_t(header[SIZE_OFFSET + 2]) << 8 | header[SIZE_OFFSET + 3];
        type = detect_type(header[TYPE_HI], header[TYPE_LO], claimed);
        pokey = header[TYPE_LO] & 0x01;
        controller1 = header[CONTROLLER1];
        controller2 = header[CONTROLLER2];
        region = header[REGION];
        flags = 0;
        // Headers of cut-short dumps claim more than follows; take only what is there.
        rom_size = claimed < length - HEADER_SIZE ? claimed : length - HEADER_SIZE;
        rom = bytes + HEADER_SIZE;
    } else {
        // Nothing describes a bare dump; start it from the power-on description
        // rather than the previous game's, and let the database fill it in.
        title.clear();
        type = CART_LINEAR;
        pokey = 0;
        controller1 = controller2 = 0;
        region = 0;
        flags = 0;
    }

    data = allocate(rom_size);
    if (!data) {
        report("Cartridge data is invalid.");
        return false;
    }
    size = rom_size;
    if (size) std::memcpy(data, rom, size);
    digest = Hash::md5_hex(data, size);
    return true;
}

bool load_buffer(const uint8_t* bytes, uint32_t length) {
    release();
    if (!read_image(bytes, length)) return false;
    filename.clear();
    return true;
}

bool load_file(const std::string& path) {
    if (path.empty()) {
        report("Cartridge filename is invalid.");
        return false;
    }
    release();
    Logger::info("Opening cartridge file " + path + ".");

    uint8_t* buffer = nullptr;
    uint32_t length = Archive::uncompressed_size(path);
    if (length == 0) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            report("Failed to open the cartridge file " + path + " for reading.");
            return false;
        }
        if (std::fseek(file, 0, SEEK_END) != 0) {
            std::fclose(file);
            report("Failed to find the end of the cartridge file.");
            return false;
        }
        long end = std::ftell(file);
        if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
            std::fclose(file);
            report("Failed to find the size of the cartridge file.");
            return false;
        }
        // Directories and the like report absurd lengths; they cannot be held anyway.
        buffer = allocate(uint64_t(end));
        if (!buffer) {
            std::fclose(file);
            report("Failed to read the cartridge data.");
            return false;
        }
        size_t got = std::fread(buffer, 1, size_t(end), file);
        if (got < size_t(end) && std::ferror(file)) {
            std::fclose(file);
            report("Failed to read the cartridge data.");
            release();
            delete[] buffer;
            return false;
        }
        std::fclose(file);
        // A short read without an error (the file shrank) keeps what arrived.
        length = uint32_t(got);
    } else {
        buffer = allocate(length);
        if (!buffer || !Archive::extract_first(path, buffer, length)) {
            report("Failed to read the cartridge data.");
            delete[] buffer;
            return false;
        }
    }

    if (!read_image(buffer, length)) {
        report("Failed to load the cartridge data into memory.");
        delete[] buffer;
        return false;
    }
    delete[] buffer;
    filename = path;
    return true;
}

bool is_loaded() { return data != nullptr; }

void release() {
    delete[] data;
    data = nullptr;
    size = 0;
}

void store() {
    if (!data) return;
    const Scheme* s = scheme();
    if (!s) return;
    const Layout& layout = s->layout;
    if (layout.flush_top) {
        // The ROM ends at 0xFFFF; a 64K image wraps to length 0 and maps nothing.
        uint16_t length = uint16_t(size);
        if (length) map(uint16_t(0x10000 - length), 0, length);
        return;
    }
    if (size < layout.needs) return;
    for (uint32_t i = 0; i < layout.count; ++i) {
        map(layout.pieces[i].address, layout.pieces[i].offset, layout.pieces[i].length);
    }
    if (layout.ram_at_4000) Memory::clear(0x4000, K16);
}

void select_bank(uint8_t index) {
    uint32_t offset = uint32_t(index) * BANK_SIZE;
    if (offset >= size) return;
    const Scheme* s = scheme();
    if (!s || !s->trigger.window) return;
    map(s->trigger.window, offset, uint16_t(BANK_SIZE));
    bank = index;
}

void write(uint16_t address, uint8_t value) {
    const Scheme* s = scheme();
    if (s) {
        const Trigger& t = s->trigger;
        if (t.window && address >= t.first && address <= t.last) {
            if (t.from_address) {
                select_bank(uint8_t(address & 7));
            } else if (value >= t.value_min && value <= t.value_max) {
                select_bank(uint8_t(value + t.bias));
            }
        }
    }
    if (pokey == 1 && address >= 0x4000 && address <= 0x4008) Pokey::set_register(address, value);
}

}  // namespace Cartridge
