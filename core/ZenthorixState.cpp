// Save states: the machine's fields as one flat image, plain or zipped. States are
// written in the current layout; states of the first layout still load.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/HighScore.h"
#include "core/Logger.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Riot.h"
#include "core/SaveKey.h"
#include "core/Zenthorix.h"

namespace Zenthorix {

namespace {

const char* const MODULE = "Zenthorix";
const char* const ENTRY_NAME = "Save.sav";
constexpr char SIGNATURE[] = "ZEN-THORIX STATE";
constexpr uint32_t SIGNATURE_SIZE = sizeof SIGNATURE - 1;
constexpr uint32_t DIGEST_SIZE = 32;

// The current layout: signature, version word, digest, then the fields below.
constexpr uint32_t VERSION_OFFSET = 16;
constexpr uint32_t VERSION_DIGEST_OFFSET = 18;
constexpr uint32_t FIELDS_OFFSET = VERSION_DIGEST_OFFSET + DIGEST_SIZE;

// The first layout: five bytes after the signature that nobody reads, the digest,
// the registers, the bank, low memory, and the RAM of type 3 boards.
constexpr uint32_t OLD_DIGEST_OFFSET = 21;
constexpr uint32_t OLD_REGISTERS_OFFSET = 53;  // A X Y P S, PC low, PC high
constexpr uint32_t OLD_BANK_OFFSET = 60;
constexpr uint32_t OLD_MEMORY_OFFSET = 61;
constexpr uint32_t LOW_MEMORY_SIZE = 0x4000;
constexpr uint32_t OLD_CART_RAM_OFFSET = OLD_MEMORY_OFFSET + LOW_MEMORY_SIZE;
constexpr uint16_t CART_RAM_ADDRESS = 0x4000;
constexpr uint32_t CART_RAM_SIZE = 0x4000;
static_assert(OLD_CART_RAM_OFFSET == STATE_SIZE, "first layout");
static_assert(OLD_CART_RAM_OFFSET + CART_RAM_SIZE == STATE_SIZE_WITH_RAM, "first layout");

bool always() { return true; }

template <uint32_t N>
bool has_pokey() { return Pokey::chip_count() > N; }

#define POKEY_ROW(n, kind, field) \
    {"pokey " #n " " #field, kind, &Pokey::chips[n].field, sizeof Pokey::chips[n].field, has_pokey<n>}
#define POKEY_ROWS(n)                                                                              \
    POKEY_ROW(n, Kind::BYTES, audf), POKEY_ROW(n, Kind::BYTES, audc),                              \
        POKEY_ROW(n, Kind::U32, divisor_max), POKEY_ROW(n, Kind::U32, divisor_count),              \
        POKEY_ROW(n, Kind::BYTES, output), POKEY_ROW(n, Kind::BYTES, level),                       \
        POKEY_ROW(n, Kind::BYTES, audctl), POKEY_ROW(n, Kind::U32, base_divisor),                  \
        POKEY_ROW(n, Kind::U32, poly_size), POKEY_ROW(n, Kind::U32, poly4_index),                  \
        POKEY_ROW(n, Kind::U32, poly5_index), POKEY_ROW(n, Kind::U32, poly17_index),               \
        POKEY_ROW(n, Kind::U32, poly_adjust), POKEY_ROW(n, Kind::U32, sample_max),                 \
        POKEY_ROW(n, Kind::U32, sample_count), POKEY_ROW(n, Kind::BYTES, skctl),                   \
        POKEY_ROW(n, Kind::BYTES, irqen), POKEY_ROW(n, Kind::BYTES, irq_raised),                   \
        POKEY_ROW(n, Kind::U64, timer_due), POKEY_ROW(n, Kind::U64, poly_start)

// The machine's fields, in the order of the image. Saving writes each row's bytes
// and loading reads them back, both from this one list, so the two directions
// cannot drift apart. To keep something more in a state, add a row here: a name,
// how it is stored, where it lives, its size in the image, and when the loaded
// cartridge has it (a row's presence must follow from the cartridge alone, since
// the digest check makes saver and loader agree on the cartridge). Sizes and
// offsets follow from the list. U16, U32 and U64 fields (or arrays of them: the
// size says how many) are stored little-endian so a state moves between hosts; a
// FLAG is a bool kept as one byte, 0 or 1. Anything the reset a load begins with
// rebuilds from these fields (the mapping from the bank registers) is rebuilt
// after the rows. A row added to the list later says from which version on the
// images have it, so states of the earlier versions still load without it.
enum class Kind : uint8_t { BYTES, U16, U32, U64, FLAG };

struct Field {
    const char* name;
    Kind kind;
    void* at;
    uint32_t size;
    bool (*present)();
    uint16_t since = 2;
};

// The first version of the current layout.
constexpr uint16_t FIRST_VERSION = 2;

#define SAVEKEY_ROW(kind, field) \
    {"savekey " #field, kind, &SaveKey::bus.field, sizeof SaveKey::bus.field, always, 4}

const Field FIELDS[] = {
    {"cpu a", Kind::BYTES, &Cpu6502::a, 1, always},
    {"cpu x", Kind::BYTES, &Cpu6502::x, 1, always},
    {"cpu y", Kind::BYTES, &Cpu6502::y, 1, always},
    {"cpu p", Kind::BYTES, &Cpu6502::p, 1, always},
    {"cpu s", Kind::BYTES, &Cpu6502::s, 1, always},
    {"cpu pc", Kind::U16, &Cpu6502::pc, 2, always},
    {"cpu jammed", Kind::FLAG, &Cpu6502::jammed, 1, always},
    {"cartridge bank", Kind::BYTES, &Cartridge::bank, 1, always},
    {"cartridge ram bank", Kind::BYTES, &Cartridge::ram_bank, 1, always},
    {"memory 0x0000-0x3fff", Kind::BYTES, Memory::ram_array, LOW_MEMORY_SIZE, always},
    {"cartridge ram at 0x4000", Kind::BYTES, Memory::ram_array + CART_RAM_ADDRESS, CART_RAM_SIZE,
     Cartridge::has_ram_at_4000},
    {"cartridge ram banks", Kind::BYTES, Cartridge::ram_banks, sizeof Cartridge::ram_banks,
     Cartridge::has_banked_ram},
    // Where the frame's time stands: the line clock, the fraction of a sound
    // sample, and MARIA's DMA state and walk through the zones.
    {"line clock", Kind::U32, &Zenthorix::line_cycles, 4, always},
    {"sample clocks", Kind::U32, &Zenthorix::sample_clocks, 4, always},
    {"maria dma on", Kind::FLAG, &Maria::dma_on, 1, always},
    {"maria nmi pending", Kind::FLAG, &Maria::nmi_pending, 1, always},
    {"maria dll pointer", Kind::U16, &Maria::dll_pointer, 2, always},
    {"maria zone offset", Kind::BYTES, &Maria::zone_offset, 1, always},
    {"maria holey 8", Kind::FLAG, &Maria::holey8, 1, always},
    {"maria holey 16", Kind::FLAG, &Maria::holey16, 1, always},
    {"maria write mode", Kind::BYTES, &Maria::write_mode, 1, always},
    // The cartridge's POKEYs: each attached chip field by field, and the frame
    // driver's running clock their times are counted on.
    {"pokey clock", Kind::U64, &Zenthorix::line_start, 8, has_pokey<0>},
    POKEY_ROWS(0),
    POKEY_ROWS(1),
    // The television standard the game was running in: its frame length and colours.
    {"region", Kind::BYTES, &Region::standard, 1, always, 3},
    // The controller ports' registers: the joystick modes and the lines the program
    // drives; and where a transfer with the SaveKey stands (its contents and the
    // High Score Cartridge's RAM are the devices' own, kept in their files).
    {"riot swcha output", Kind::BYTES, &Riot::swcha_output, 1, always, 4},
    {"riot ctlswa", Kind::BYTES, &Riot::ctlswa, 1, always, 4},
    {"riot swchb output", Kind::BYTES, &Riot::swchb_output, 1, always, 4},
    {"riot ctlswb", Kind::BYTES, &Riot::ctlswb, 1, always, 4},
    SAVEKEY_ROW(Kind::FLAG, scl),
    SAVEKEY_ROW(Kind::FLAG, sda),
    SAVEKEY_ROW(Kind::FLAG, out),
    SAVEKEY_ROW(Kind::BYTES, phase),
    SAVEKEY_ROW(Kind::BYTES, next),
    SAVEKEY_ROW(Kind::BYTES, bits),
    SAVEKEY_ROW(Kind::BYTES, shift),
    SAVEKEY_ROW(Kind::FLAG, acked),
    SAVEKEY_ROW(Kind::U16, pointer),
    SAVEKEY_ROW(Kind::U16, page),
    SAVEKEY_ROW(Kind::BYTES, offset),
    SAVEKEY_ROW(Kind::U64, filled),
    SAVEKEY_ROW(Kind::BYTES, buffer),
};

bool in_version(const Field& f, uint16_t version) { return f.since <= version && f.present(); }

uint32_t fields_size(uint16_t version) {
    uint32_t n = 0;
    for (const Field& f : FIELDS)
        if (in_version(f, version)) n += f.size;
    return n;
}

uint32_t word_size(Kind kind) {
    switch (kind) {
    case Kind::U16: return 2;
    case Kind::U32: return 4;
    case Kind::U64: return 8;
    default: return 1;
    }
}

// One little-endian word of n bytes at a host-order word of the same size.
void put_word(uint8_t* out, const void* at, uint32_t n) {
    uint64_t v = n == 2 ? *static_cast<const uint16_t*>(at)
               : n == 4 ? *static_cast<const uint32_t*>(at)
                        : *static_cast<const uint64_t*>(at);
    for (uint32_t i = 0; i < n; ++i) out[i] = uint8_t(v >> (8 * i));
}

void get_word(void* at, const uint8_t* in, uint32_t n) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i) v |= uint64_t(in[i]) << (8 * i);
    if (n == 2) *static_cast<uint16_t*>(at) = uint16_t(v);
    else if (n == 4) *static_cast<uint32_t*>(at) = uint32_t(v);
    else *static_cast<uint64_t*>(at) = v;
}

void put_fields(uint8_t* out) {
    for (const Field& f : FIELDS) {
        if (!in_version(f, STATE_VERSION)) continue;
        const uint32_t n = word_size(f.kind);
        switch (f.kind) {
        case Kind::BYTES: std::memcpy(out, f.at, f.size); break;
        case Kind::FLAG: out[0] = *static_cast<const bool*>(f.at) ? 1 : 0; break;
        default:
            for (uint32_t i = 0; i < f.size; i += n) put_word(out + i, static_cast<const uint8_t*>(f.at) + i, n);
            break;
        }
        out += f.size;
    }
}

void get_fields(const uint8_t* in, uint16_t version) {
    for (const Field& f : FIELDS) {
        if (!in_version(f, version)) continue;
        const uint32_t n = word_size(f.kind);
        switch (f.kind) {
        case Kind::BYTES: std::memcpy(f.at, in, f.size); break;
        case Kind::FLAG: *static_cast<bool*>(f.at) = in[0] != 0; break;
        default:
            for (uint32_t i = 0; i < f.size; i += n) get_word(static_cast<uint8_t*>(f.at) + i, in + i, n);
            break;
        }
        in += f.size;
    }
}

// Whatever the fields list holds, no state can be larger than all of its rows.
uint32_t largest_state() {
    uint32_t n = FIELDS_OFFSET;
    for (const Field& f : FIELDS) n += f.size;
    return n > STATE_SIZE_WITH_RAM ? n : STATE_SIZE_WITH_RAM;
}

void report(const std::string& message) { Logger::error(message, MODULE); }

// Written beside the old state and put in its place only once complete, so a
// failed save never costs the state it was meant to replace.
bool write_plain(const std::string& path, const uint8_t* image, uint32_t n) {
    bool opened = false;
    const bool replaced = Archive::replace_file(path, [&](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        opened = true;
        const size_t written = std::fwrite(image, 1, n, file);
        return std::fclose(file) == 0 && written == n;
    });
    if (replaced) return true;
    report(opened ? "Failed to write the save state data to the file " + path + "."
                  : "Failed to open the file " + path + " for writing.");
    return false;
}

bool old_size(uint32_t n) { return n == STATE_SIZE || n == STATE_SIZE_WITH_RAM; }

// Reads a plain file or an archive whole; false after a report.
bool read_state(const std::string& path, Archive::WholeFile& file) {
    switch (Archive::read_whole(path, largest_state(), file)) {
    case Archive::ReadStatus::OK: break;
    case Archive::ReadStatus::OPEN_FAILED:
        report("Failed to open the file " + path + " for reading.");
        return false;
    case Archive::ReadStatus::NO_END:
        report("Failed to find the end of the file.");
        return false;
    case Archive::ReadStatus::NO_SIZE:
        report("Failed to find the size of the file.");
        return false;
    case Archive::ReadStatus::TOO_LARGE:
        report("Save state file has an invalid size.");
        return false;
    case Archive::ReadStatus::READ_FAILED:
        report("Failed to read the file data.");
        return false;
    }
    // Any short read fails: what is missing would be taken from nowhere.
    if (file.size != file.expected) {
        report("Failed to read the file data.");
        return false;
    }
    return true;
}

// The digest as saved: text up to the first NUL, at most 32 characters.
std::string saved_digest(const uint8_t* at) {
    const char* text = reinterpret_cast<const char*>(at);
    const void* nul = std::memchr(text, 0, DIGEST_SIZE);
    return std::string(text, nul ? size_t(static_cast<const char*>(nul) - text) : DIGEST_SIZE);
}

// Both layouts refuse another game's state before anything changes.
bool digest_matches(const uint8_t* at) {
    const std::string saved = saved_digest(at);
    const std::string current = Cartridge::is_loaded() ? Cartridge::digest : std::string();
    if (!Cartridge::is_loaded() || saved != current) {
        report("Load state digest [" + saved + "] does not match loaded cartridge digest [" +
               current + "].");
        return false;
    }
    return true;
}

uint16_t saved_version(const Archive::WholeFile& file) {
    return uint16_t(file.bytes[VERSION_OFFSET] | file.bytes[VERSION_OFFSET + 1] << 8);
}

bool is_current_layout(const Archive::WholeFile& file) {
    if (file.size < FIELDS_OFFSET) return false;
    const uint16_t version = saved_version(file);
    return version >= FIRST_VERSION && version <= STATE_VERSION;
}

// The devices' own storage is not the state's: the battery RAM and the ROM page
// again over the state's low memory, and the port bytes from the loaded registers.
void after_fields() {
    HighScore::map();
    SaveKey::check_bus();
    Riot::refresh_ports();
}

void reset_for_load() {
    reset();
    // The reset mapped the BIOS; the saved PC and bank belong to the cartridge.
    if (Bios::present()) Cartridge::store();
}

bool load_current(const Archive::WholeFile& file) {
    const uint8_t* image = file.bytes;
    if (std::memcmp(image, SIGNATURE, SIGNATURE_SIZE) != 0) {
        report("File is not a valid Zenthorix save state.");
        return false;
    }
    if (!digest_matches(image + VERSION_DIGEST_OFFSET)) return false;
    const uint16_t version = saved_version(file);
    if (file.size != FIELDS_OFFSET + fields_size(version)) {
        report("Save state file has an invalid size.");
        return false;
    }
    reset_for_load();
    const Region::Standard chosen = Region::standard;
    get_fields(image + FIELDS_OFFSET, version);
    Cartridge::restore_mapping();
    // Anything but PAL is taken as NTSC, the only standard before the row.
    const Region::Standard saved = Region::standard == Region::PAL ? Region::PAL : Region::NTSC;
    if (saved != chosen) {
        Region::reset(saved);
    } else {
        Region::standard = saved;
    }
    after_fields();
    return true;
}

bool load_first_layout(const Archive::WholeFile& file) {
    const uint8_t* image = file.bytes;
    if (!old_size(file.size)) {
        report("Save state file has an invalid size.");
        return false;
    }
    if (std::memcmp(image, SIGNATURE, SIGNATURE_SIZE) != 0) {
        report("File is not a valid Zenthorix save state.");
        return false;
    }
    if (!digest_matches(image + OLD_DIGEST_OFFSET)) return false;
    const bool cart_ram = Cartridge::type == CART_BANKED_RAM;
    if (cart_ram && file.size != STATE_SIZE_WITH_RAM) {
        report("Save state file has an invalid size.");
        return false;
    }
    reset_for_load();
    const uint8_t* r = image + OLD_REGISTERS_OFFSET;
    Cpu6502::a = r[0];
    Cpu6502::x = r[1];
    Cpu6502::y = r[2];
    Cpu6502::p = r[3];
    Cpu6502::s = r[4];
    Cpu6502::pc = uint16_t(r[5] | r[6] << 8);
    Cartridge::select_bank(image[OLD_BANK_OFFSET]);
    std::memcpy(Memory::ram_array, image + OLD_MEMORY_OFFSET, LOW_MEMORY_SIZE);
    if (cart_ram) {
        std::memcpy(Memory::ram_array + CART_RAM_ADDRESS, image + OLD_CART_RAM_OFFSET, CART_RAM_SIZE);
    }
    // A jammed CPU stays on its JAM, so the saved PC tells whether it was.
    Cpu6502::jammed = Cpu6502::is_jam(Memory::ram_array[Cpu6502::pc]);
    after_fields();
    return true;
}

}  // namespace

uint32_t state_size() { return FIELDS_OFFSET + fields_size(STATE_VERSION); }

bool save_state(const std::string& path, bool compress) {
    if (path.empty()) {
        report("Filename is invalid.");
        return false;
    }
    Logger::info("Saving game state to file " + path + ".");
    Cartridge::save_ram_bank();
    const uint32_t n = state_size();
    std::vector<uint8_t> image(n, 0);
    std::memcpy(image.data(), SIGNATURE, SIGNATURE_SIZE);
    image[VERSION_OFFSET] = uint8_t(STATE_VERSION);
    image[VERSION_OFFSET + 1] = uint8_t(STATE_VERSION >> 8);
    std::memcpy(image.data() + VERSION_DIGEST_OFFSET, Cartridge::digest.data(),
                Cartridge::digest.size() < DIGEST_SIZE ? Cartridge::digest.size() : DIGEST_SIZE);
    put_fields(image.data() + FIELDS_OFFSET);
    if (!compress) return write_plain(path, image.data(), n);
    if (!Archive::compress(path, ENTRY_NAME, image.data(), n)) {
        report("Failed to compress the save state data to the file " + path + ".");
        return false;
    }
    return true;
}

// Every check comes before the reset: a state that will not load must not cost
// the game that is running.
std::string state_digest(const std::string& path) {
    Archive::WholeFile file;
    if (path.empty() || Archive::read_whole(path, largest_state(), file) != Archive::ReadStatus::OK ||
        file.size != file.expected || file.size < SIGNATURE_SIZE || std::memcmp(file.bytes, SIGNATURE, SIGNATURE_SIZE) != 0)
        return {};
    if (is_current_layout(file)) return saved_digest(file.bytes + VERSION_DIGEST_OFFSET);
    if (file.size < OLD_DIGEST_OFFSET + DIGEST_SIZE) return {};
    return saved_digest(file.bytes + OLD_DIGEST_OFFSET);
}

bool load_state(const std::string& path) {
    if (path.empty()) {
        report("Filename is invalid.");
        return false;
    }
    Logger::info("Loading game state from file " + path + ".");
    Archive::WholeFile file;
    if (!read_state(path, file)) return false;
    // The first layout put 1, 0 where the version word now is; a file of that
    // layout's sizes without the current version is read the first way.
    return is_current_layout(file) ? load_current(file) : load_first_layout(file);
}

}  // namespace Zenthorix
