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
uint8_t save_devices;
uint8_t bank;
uint32_t flags;
uint8_t* data;
uint32_t size;

namespace {

const char* const MODULE = "Cartridge";
// The largest board holds two 512K halves; nothing longer is read.
constexpr uint32_t MAX_IMAGE_SIZE = 0x400000;

constexpr uint8_t SIGNATURE[9] = {'A', 'T', 'A', 'R', 'I', '7', '8', '0', '0'};
constexpr uint32_t VERSION = 0;
constexpr uint32_t TITLE_OFFSET = 17;
constexpr uint32_t TITLE_SIZE = 32;
constexpr uint32_t SIZE_OFFSET = 49;
constexpr uint32_t TYPE_HI = 53;
constexpr uint32_t TYPE_LO = 54;
constexpr uint32_t CONTROLLER1 = 55;
constexpr uint32_t CONTROLLER2 = 56;
constexpr uint32_t REGION = 57;
constexpr uint32_t SAVE_DEVICE = 58;  // from header version 2 on
constexpr uint32_t IRQ_SOURCES = 62;   // version 3 on
constexpr uint32_t PASS_THROUGH = 63;  // bit 0: the XM module
constexpr uint32_t V4_MAPPER = 64;
constexpr uint32_t V4_OPTIONS = 65;
constexpr uint32_t V4_AUDIO = 67;
constexpr uint32_t V4_IRQ = 69;
// A linear image cannot be larger than this and still be seen whole.
constexpr uint32_t LINEAR_LIMIT = 0x20000;

void report(const std::string& message) { Logger::error(message, MODULE); }

// ---- The header, read as the flags it is made of. ----

// Header byte 54 and byte 53 as one 16-bit word of board flags.
constexpr uint16_t HAS_POKEY_4000 = 0x0001;
constexpr uint16_t HAS_SUPERGAME = 0x0002;
constexpr uint16_t HAS_RAM = 0x0004;
constexpr uint16_t HAS_EXTRA_ROM = 0x0008;
constexpr uint16_t HAS_BANK_N2 = 0x0010;
constexpr uint16_t HAS_BANKED_RAM = 0x0020;
constexpr uint16_t HAS_POKEY_0450 = 0x0040;
constexpr uint16_t HAS_MIRROR_RAM = 0x0080;
constexpr uint16_t HAS_ACTIVISION = 0x0100;
constexpr uint16_t HAS_ABSOLUTE = 0x0200;
constexpr uint16_t HAS_POKEY_0440 = 0x0400;
constexpr uint16_t HAS_YM2151 = 0x0800;
constexpr uint16_t HAS_SOUPER = 0x1000;
constexpr uint16_t HAS_BANKSETS = 0x2000;
constexpr uint16_t HAS_HALT_RAM = 0x4000;  // taken as plain RAM: its banking is undocumented
constexpr uint16_t HAS_POKEY_0800 = 0x8000;

constexpr uint16_t DEVICES_AT_4000 =
    HAS_RAM | HAS_EXTRA_ROM | HAS_BANK_N2 | HAS_BANKED_RAM | HAS_MIRROR_RAM | HAS_HALT_RAM;

// Version 4 headers say the same in bytes 64-69; as flags of the word above.
constexpr uint16_t V4_MAPPERS[] = {0, HAS_SUPERGAME, HAS_ACTIVISION, HAS_ABSOLUTE, HAS_SOUPER};
constexpr uint16_t V4_DEVICES[] = {0, HAS_RAM, HAS_MIRROR_RAM, HAS_HALT_RAM,
                                   HAS_EXTRA_ROM, HAS_BANK_N2, HAS_BANKED_RAM, 0};
// Audio value: the POKEYs, first and second (the second's IRQ is the header's POKEY 2).
struct V4Audio {
    uint8_t first, second;
};
constexpr V4Audio V4_POKEYS[] = {
    {0, 0},
    {POKEY_AT_0440, 0},
    {POKEY_AT_0450, 0},
    {POKEY_AT_0450, POKEY_AT_0440},
    {POKEY_AT_0800, 0},
    {POKEY_AT_4000, 0},
    {0, 0},
    {0, 0},
};

// What the loader makes of a header.
struct Description {
    uint8_t type;
    uint8_t pokey;
    uint8_t pokey_irq;
};

// The mending rules: one device at 0x4000 (a POKEY yields to any other, RAM to ROM,
// extra ROM to the second-to-last bank or banked RAM, that bank to banked RAM), a
// device there or banksets imply SuperGame, and Activision or Absolute boards carry
// nothing else. Mirror RAM alone stays on a linear board, the one it was built on.
uint16_t mend(uint16_t f) {
    if ((f & HAS_ACTIVISION) && (f & HAS_ABSOLUTE)) f &= uint16_t(~(HAS_ACTIVISION | HAS_ABSOLUTE));
    if (f & (HAS_ACTIVISION | HAS_ABSOLUTE)) return f & (HAS_ACTIVISION | HAS_ABSOLUTE | HAS_POKEY_0440 | HAS_POKEY_0800);
    if (f & DEVICES_AT_4000) f &= uint16_t(~HAS_POKEY_4000);
    if (f & (HAS_EXTRA_ROM | HAS_BANK_N2 | HAS_BANKED_RAM)) f &= uint16_t(~(HAS_RAM | HAS_HALT_RAM));
    if (f & (HAS_BANK_N2 | HAS_BANKED_RAM)) f &= uint16_t(~HAS_EXTRA_ROM);
    if (f & HAS_BANKED_RAM) f &= uint16_t(~HAS_BANK_N2);
    if (f & (HAS_RAM | HAS_HALT_RAM | HAS_EXTRA_ROM | HAS_BANK_N2 | HAS_BANKED_RAM)) f &= uint16_t(~HAS_MIRROR_RAM);
    if (f & (DEVICES_AT_4000 & ~HAS_MIRROR_RAM)) f |= HAS_SUPERGAME;
    if (f & HAS_BANKSETS) f |= HAS_SUPERGAME;
    return f;
}

// 2^k + 1 banks: a SuperGame set of 2^k with one more 16K bank at 0x4000.
bool has_extra_bank(uint32_t rom_size) {
    uint32_t banks = (rom_size + BANK_SIZE - 1) / BANK_SIZE;
    return banks > 2 && ((banks - 1) & (banks - 2)) == 0;
}

uint8_t board_type(uint16_t f, uint32_t rom_size) {
    if (f & HAS_ACTIVISION) return CART_HIGH_BANKED;
    if (f & HAS_ABSOLUTE) return CART_LOW_BANKED;
    if (f & HAS_BANKSETS) return (f & (HAS_RAM | HAS_HALT_RAM)) ? CART_BANKSET_RAM : CART_BANKSET;
    // No linear board is larger than 128K: such an image is a SuperGame one.
    if (!(f & HAS_SUPERGAME) && rom_size > LINEAR_LIMIT) f |= HAS_SUPERGAME;
    if (!(f & HAS_SUPERGAME)) return (f & HAS_MIRROR_RAM) ? CART_MIRROR_RAM : CART_LINEAR;
    if (f & (HAS_RAM | HAS_HALT_RAM)) return CART_BANKED_RAM;
    if (f & HAS_BANKED_RAM) return CART_BANKED_RAM_PAIR;
    if (f & HAS_MIRROR_RAM) return CART_BANKED_MIRROR_RAM;
    if (f & HAS_BANK_N2) return CART_BANKED_ROM6;
    // An extra ROM needs its extra bank; without one, the ROM at 0x4000 is the set's
    // second-to-last bank.
    if (f & HAS_EXTRA_ROM) return has_extra_bank(rom_size) ? CART_BANKED_EXTRA : CART_BANKED_ROM6;
    return has_extra_bank(rom_size) ? CART_BANKED_EXTRA : CART_BANKED;
}

uint8_t pokeys_of(uint16_t f) {
    return uint8_t(((f & HAS_POKEY_4000) ? POKEY_AT_4000 : 0) | ((f & HAS_POKEY_0450) ? POKEY_AT_0450 : 0) |
                   ((f & HAS_POKEY_0440) ? POKEY_AT_0440 : 0) | ((f & HAS_POKEY_0800) ? POKEY_AT_0800 : 0));
}

// Hardware a header may ask for that this machine does not have, said once per load.
void report_unemulated(uint16_t f, const uint8_t* header, bool v4) {
    std::string missing;
    auto add = [&missing](const char* name) { missing += missing.empty() ? name : std::string(", ") + name; };
    if ((f & HAS_YM2151) || (v4 && (header[V4_AUDIO] & 0x08))) add("YM2151");
    if (f & HAS_SOUPER) add("Souper");
    if (v4 && (header[V4_AUDIO] & 0x10)) add("COVOX");
    if (v4 && (header[V4_AUDIO] & 0x20)) add("ADPCM");
    if (header[VERSION] >= 2 && (header[PASS_THROUGH] & 0x01)) add("XM");
    for (uint32_t port : {CONTROLLER1, CONTROLLER2}) {
        if (header[port] == 2 && missing.find("light gun") == std::string::npos) add("light gun");
        if (header[port] == 3 && missing.find("paddles") == std::string::npos) add("paddles");
    }
    if (!missing.empty()) Logger::info("Not emulated, the game runs without: " + missing + ".");
}

Description describe(const uint8_t* header, uint32_t rom_size) {
    const uint8_t version = header[VERSION];
    const bool v4 = version >= 4 && header[TYPE_HI] == 0xFF && header[TYPE_LO] == 0xFF;
    uint16_t f;
    uint8_t irq = 0;
    if (v4) {
        const uint8_t mapper = header[V4_MAPPER];
        const uint8_t options = header[V4_OPTIONS];
        const V4Audio audio = V4_POKEYS[header[V4_AUDIO] & 0x07];
        f = uint16_t((mapper < sizeof V4_MAPPERS / sizeof V4_MAPPERS[0] ? V4_MAPPERS[mapper] : 0) |
                     V4_DEVICES[options & 0x07] | ((options & 0x80) ? HAS_BANKSETS : 0) |
                     ((header[V4_AUDIO] & 0x08) ? HAS_YM2151 : 0));
        if (audio.first & POKEY_AT_4000) f |= HAS_POKEY_4000;
        uint8_t placed = uint8_t(audio.first | audio.second);
        if (placed & POKEY_AT_0450) f |= HAS_POKEY_0450;
        if (placed & POKEY_AT_0440) f |= HAS_POKEY_0440;
        if (placed & POKEY_AT_0800) f |= HAS_POKEY_0800;
        if (header[V4_IRQ] & 0x01) irq |= audio.first;
        if (header[V4_IRQ] & 0x02) irq |= audio.second;
    } else {
        f = uint16_t(header[TYPE_HI] << 8 | header[TYPE_LO]);
        if (version >= 3) {
            const uint8_t sources = header[IRQ_SOURCES];
            irq = uint8_t(((sources & 0x01) ? POKEY_AT_4000 : 0) | ((sources & 0x02) ? POKEY_AT_0450 : 0) |
                          ((sources & 0x04) ? POKEY_AT_0440 : 0) | ((sources & 0x10) ? POKEY_AT_0800 : 0));
        }
    }
    report_unemulated(f, header, v4);
    f = mend(f);
    Description d;
    d.type = board_type(f, rom_size);
    d.pokey = pokeys_of(f);
    d.pokey_irq = uint8_t(irq & d.pokey);
    return d;
}

// ---- The boards, as data. ----

// How a board switches: which writes select, and what they select.
enum class Select : uint8_t {
    NONE,
    VALUE_MASKED,  // bank first + (value & mask), for a write anywhere in the trigger range
    ONE_OR_TWO,    // values 1 and 2 select banks 0 and 1
    ADDRESS,       // bank address & 7, whatever the value
};

// A fixed piece of ROM: `length` bytes from `within` into a bank counted from the
// start of the set (bank >= 0) or from its end (-1 the last bank).
struct Piece {
    uint16_t address;
    int8_t bank;
    uint16_t within;
    uint16_t length;
};

// What sits at 0x4000-0x7FFF besides what the pieces lay there.
enum class Low : uint8_t { NOTHING, RAM, RAM_PAIR, MIRROR_RAM };

constexpr uint32_t MAX_PIECES = 4;

struct Board {
    bool flush_top;     // the image ends at 0xFFFF; no pieces, no switching
    uint32_t needs;     // pieces go in only for an image of at least this many bytes
    uint8_t count;
    Piece pieces[MAX_PIECES];
    Select select;
    uint16_t window;    // where the selected bank appears
    uint16_t first, last;  // the writes that select
    uint8_t base;       // image bank that value 0 selects
    Low low;
    bool bankset;       // MARIA sees the second half of the image, laid out the same
};

constexpr uint16_t K8 = 0x2000;
constexpr uint16_t K16 = 0x4000;
constexpr uint16_t K32 = 0x8000;

constexpr Piece TOP = {0xC000, -1, 0, K16};         // the last bank, fixed at 0xC000
constexpr Piece BANK_N2 = {0x4000, -2, 0, K16};     // the second-to-last at 0x4000
constexpr Piece EXTRA = {0x4000, 0, 0, K16};        // image bank 0 at 0x4000

constexpr Board linear(Low low) { return {true, 0, 0, {}, Select::NONE, 0, 0, 0, 0, low, false}; }

constexpr Board supergame(Low low, bool bankset = false) {
    return {false, 0, 1, {TOP}, Select::VALUE_MASKED, 0x8000, 0x8000, 0xBFFF, 0, low, bankset};
}

// A row per cartridge type, indexed by CartType.
constexpr Board BOARDS[] = {
    linear(Low::NOTHING),                // CART_LINEAR
    supergame(Low::NOTHING),             // CART_BANKED
    // CART_BANKED_EXTRA: the first 16K at 0x4000, and a SuperGame set after it
    {false, 0, 2, {TOP, EXTRA}, Select::VALUE_MASKED, 0x8000, 0x8000, 0xBFFF, 1, Low::NOTHING, false},
    supergame(Low::RAM),                 // CART_BANKED_RAM
    // CART_BANKED_ROM6
    {false, 0, 2, {TOP, BANK_N2}, Select::VALUE_MASKED, 0x8000, 0x8000, 0xBFFF, 0, Low::NOTHING, false},
    // CART_LOW_BANKED (Absolute): the upper 32K fixed, banks 0 and 1 at 0x4000
    {false, 0, 1, {{0x8000, 2, 0, K32}}, Select::ONE_OR_TWO, 0x4000, 0x8000, 0x8000, 0, Low::NOTHING, false},
    // CART_HIGH_BANKED (Activision): the last two banks in 8K halves, swapped
    {false, 0x1E001, 4,
     {{0x4000, -2, K8, K8}, {0x6000, -2, 0, K8}, {0x8000, -1, K8, K8}, {0xE000, -1, 0, K8}},
     Select::ADDRESS, 0xA000, 0xFF80, 0xFF8F, 0, Low::NOTHING, false},
    supergame(Low::RAM_PAIR),            // CART_BANKED_RAM_PAIR
    linear(Low::MIRROR_RAM),             // CART_MIRROR_RAM
    supergame(Low::MIRROR_RAM),          // CART_BANKED_MIRROR_RAM
    supergame(Low::NOTHING, true),       // CART_BANKSET
    supergame(Low::RAM, true),           // CART_BANKSET_RAM
};

constexpr uint32_t BOARD_COUNT = sizeof BOARDS / sizeof BOARDS[0];

inline const Board* board() { return type < BOARD_COUNT ? &BOARDS[type] : nullptr; }

// The geometry of the held image on its board, worked out from the type and the
// size whenever a mapping needs it, so it never outlives the image it was made for.
uint32_t set_size;    // bytes of one set: the whole image, or half of a bankset one
uint32_t set_banks;   // 16K banks in it, a partial last one counted
uint8_t select_mask;  // value bits a write selects with

uint32_t round_up_mask(uint32_t n);

void measure(const Board& b) {
    set_size = data ? (b.bankset ? size / 2 : size) : 0;
    set_banks = (set_size + BANK_SIZE - 1) / BANK_SIZE;
    const uint32_t switched = set_banks > b.base ? set_banks - b.base : 1;
    select_mask = uint8_t(round_up_mask(switched));
}

uint32_t round_up_mask(uint32_t n) {
    uint32_t m = 1;
    while (m < n) m <<= 1;
    return m - 1;
}

// Bytes of a piece that lie past the end of the set read as zeros.
uint8_t padded[K32];

// Lays length bytes from offset of the set at address: into the CPU's memory, or,
// with dma set, into what MARIA sees (the second half of a bankset image).
void map(uint16_t address, uint32_t offset, uint16_t length, bool dma = false) {
    const uint8_t* from = dma ? data + set_size : data;
    const uint8_t* bytes = from + offset;
    if (uint64_t(offset) + length > set_size) {
        if (length > sizeof padded) return;
        std::memset(padded, 0, length);
        if (offset < set_size) std::memcpy(padded, from + offset, set_size - offset);
        bytes = padded;
    }
    if (dma) std::memcpy(Memory::dma_array + address, bytes, length);
    else Memory::store(address, length, bytes);
}

uint32_t piece_offset(const Piece& p) {
    int64_t bank = p.bank >= 0 ? p.bank : int64_t(set_banks) + p.bank;
    if (bank < 0) bank = 0;
    return uint32_t(bank) * BANK_SIZE + p.within;
}

uint8_t* allocate(uint64_t count) {
    if (count > 0xFFFFFFFFu) return nullptr;
    return new (std::nothrow) uint8_t[size_t(count)];
}

}  // namespace

uint8_t ram_bank;
uint8_t ram_banks[2][RAM_BANK_SIZE];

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
        // Headers of cut-short dumps claim more than follows; take only what is there.
        rom_size = claimed < length - HEADER_SIZE ? claimed : length - HEADER_SIZE;
        const Description d = describe(header, claimed);
        type = d.type;
        pokey = d.pokey;
        pokey_irq = d.pokey_irq;
        controller1 = header[CONTROLLER1];
        controller2 = header[CONTROLLER2];
        region = header[REGION];
        save_devices = header[VERSION] >= 2 ? uint8_t(header[SAVE_DEVICE] & (SAVE_HSC | SAVE_SAVEKEY)) : 0;
        flags = 0;
        rom = bytes + HEADER_SIZE;
    } else {
        // Nothing describes a bare dump; start it from the power-on description
        // rather than the previous game's, and let the database fill it in.
        title.clear();
        type = CART_LINEAR;
        pokey = 0;
        pokey_irq = 0;
        controller1 = controller2 = 0;
        region = 0;
        save_devices = 0;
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

    Archive::WholeFile file;
    switch (Archive::read_whole(path, MAX_IMAGE_SIZE, file)) {
    case Archive::ReadStatus::OK:
        break;
    case Archive::ReadStatus::OPEN_FAILED:
        report("Failed to open the cartridge file " + path + " for reading.");
        return false;
    case Archive::ReadStatus::NO_END:
        report("Failed to find the end of the cartridge file.");
        return false;
    case Archive::ReadStatus::NO_SIZE:
        report("Failed to find the size of the cartridge file.");
        return false;
    case Archive::ReadStatus::TOO_LARGE:
    case Archive::ReadStatus::READ_FAILED:
        report("Failed to read the cartridge data.");
        return false;
    }
    // A short read without an error (the file shrank) keeps what arrived.
    const uint8_t* buffer = file.bytes;
    const uint32_t length = file.size;
    if (!read_image(buffer, length)) {
        report("Failed to load the cartridge data into memory.");
        return false;
    }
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
    const Board* b = board();
    if (!b) return;
    measure(*b);
    Memory::dma_split = b->bankset;
    ram_bank = 0;
    if (b->flush_top) {
        // The ROM ends at 0xFFFF; a 64K image wraps to length 0 and maps nothing.
        uint16_t length = uint16_t(size);
        if (length) map(uint16_t(0x10000 - length), 0, length);
    } else if (size >= b->needs) {
        for (uint32_t i = 0; i < b->count; ++i) {
            const Piece& p = b->pieces[i];
            map(p.address, piece_offset(p), p.length);
            if (b->bankset) map(p.address, piece_offset(p), p.length, true);
        }
    }
    switch (b->low) {
    case Low::NOTHING: break;
    case Low::RAM:
        Memory::clear(0x4000, K16);
        break;
    case Low::RAM_PAIR:
        Memory::clear(0x4000, K16);
        std::memset(ram_banks, 0, sizeof ram_banks);
        break;
    case Low::MIRROR_RAM:
        // Read-only, so that every write reaches write() and lands on both pages.
        std::memset(padded, 0, K16);
        Memory::store(0x4000, K16, padded);
        break;
    }
    // The bank register powers up at 0.
    if (b->select != Select::NONE && size >= b->needs) select_bank(b->base);
}

void select_bank(uint8_t index) {
    const Board* b = board();
    if (!b || b->select == Select::NONE) return;
    measure(*b);
    uint32_t offset = uint32_t(index) * BANK_SIZE;
    if (offset >= set_size) return;
    map(b->window, offset, uint16_t(BANK_SIZE));
    if (b->bankset) map(b->window, offset, uint16_t(BANK_SIZE), true);
    bank = index;
}

namespace {

void select_ram_bank(uint8_t index) {
    if (index == ram_bank) return;
    save_ram_bank();
    ram_bank = index;
    std::memcpy(Memory::ram_array + 0x4000, ram_banks[ram_bank], RAM_BANK_SIZE);
}

}  // namespace

void write(uint16_t address, uint8_t value) {
    const Board* b = board();
    if (b) {
        if (address >= b->first && address <= b->last) {
            switch (b->select) {
            case Select::NONE: break;
            case Select::VALUE_MASKED:
                measure(*b);
                if (b->low == Low::RAM_PAIR) select_ram_bank((value >> 5) & 1);
                select_bank(uint8_t(b->base + (value & select_mask)));
                break;
            case Select::ONE_OR_TWO:
                if (value == 1 || value == 2) select_bank(uint8_t(value - 1));
                break;
            case Select::ADDRESS:
                select_bank(uint8_t(address & 7));
                break;
            }
        }
        if (b->low == Low::MIRROR_RAM && address >= 0x4000 && address < 0x8000) {
            // A8 is not wired: a page and the one beside it are the same bytes.
            Memory::ram_array[address & 0xFEFF] = value;
            Memory::ram_array[address | 0x0100] = value;
        }
    }
    if (pokey) Pokey::bus_write(address, value);
}

bool has_ram_at_4000() {
    const Board* b = board();
    return b && (b->low == Low::RAM || b->low == Low::MIRROR_RAM);
}

bool has_banked_ram() {
    const Board* b = board();
    return b && b->low == Low::RAM_PAIR;
}

void save_ram_bank() {
    if (has_banked_ram()) std::memcpy(ram_banks[ram_bank & 1], Memory::ram_array + 0x4000, RAM_BANK_SIZE);
}

void restore_mapping() {
    select_bank(bank);
    if (has_banked_ram()) {
        ram_bank &= 1;
        std::memcpy(Memory::ram_array + 0x4000, ram_banks[ram_bank], RAM_BANK_SIZE);
    }
}

}  // namespace Cartridge
