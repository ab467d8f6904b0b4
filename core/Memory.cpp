#include "core/Memory.h"

#include <cstddef>
#include <cstring>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Pokey.h"
#include "core/Riot.h"
#include "core/Tia.h"

namespace Memory {

alignas(4) AddressSpace space;
static_assert(offsetof(AddressSpace, ram) - offsetof(AddressSpace, zero_page_plain) == ZERO_PAGE_PLAIN_BELOW &&
                  offsetof(AddressSpace, ram) - offsetof(AddressSpace, read_hook) == READ_HOOK_BELOW &&
                  offsetof(AddressSpace, ram) - offsetof(AddressSpace, write_kind) == WRITE_KIND_BELOW,
              "the tables lie just below the array");
uint8_t read_only[MEMORY_SIZE];
alignas(4) uint8_t dma_array[MEMORY_SIZE];
bool dma_split;

// A copy per line: bankset boards are rare, and the reads in MARIA stay plain array reads.
void refresh_dma_low() { std::memcpy(dma_array, ram_array, 0x4000); }

bool stack_mirrored;
uint32_t page_stamp[MEMORY_SIZE >> 8] = {};
uint32_t stamp_clock;
uint8_t page_settled[MEMORY_SIZE >> 8];

constexpr uint32_t RIOT_PAGE = 0x02;

namespace {

bool mirrored_page(uint32_t page) { return page == 0x00 || page == 0x01 || page == 0x20 || page == 0x21; }

uint8_t kind_of(uint32_t page, bool any_read_only) {
    if (any_read_only || page == RIOT_PAGE) return PAGE_DECODED;
    return mirrored_page(page) ? PAGE_MIRRORED : PAGE_PLAIN;
}

// A page wholly inside a range just marked is known without looking at its bytes,
// so a bank switch costs one byte per page; a page the range only touches is scanned.
void refresh_pages(uint32_t first, uint32_t last, bool marked) {
    const uint32_t stamp = ++stamp_clock;
    for (uint32_t page = first >> 8; page <= last >> 8; ++page) {
        const uint32_t start = page << 8;
        const bool whole = first <= start && start + 0xFF <= last;
        const bool any = whole ? marked : std::memchr(read_only + start, 1, 0x100) != nullptr;
        const bool all = whole ? marked : std::memchr(read_only + start, 0, 0x100) == nullptr;
        write_kind[page] = kind_of(page, any);
        page_stamp[page] = all ? stamp : NOT_FIXED;
        page_settled[page] = 0;
    }
    const uint32_t plain_from = write_kind[0] == PAGE_MIRRORED ? 0x40 : 0x100;
    for (uint32_t i = 0; i < 0x100; ++i) zero_page_plain[i] = i >= plain_from;
    stack_mirrored = write_kind[1] == PAGE_MIRRORED;
}

}  // namespace

void reset() {
    std::memset(ram_array, 0, sizeof ram_array);
    std::memset(dma_array, 0, sizeof dma_array);
    dma_split = false;
    std::memset(read_only, 0, 0x4000);
    std::memset(read_only + 0x4000, 1, MEMORY_SIZE - 0x4000);
    std::memset(read_hook, 0, sizeof read_hook);
    read_hook[RIOT_PAGE] = 1;
    refresh_pages(0x0000, 0x3FFF, false);
    refresh_pages(0x4000, 0xFFFF, true);
}

void mark_read_only(uint16_t first, uint16_t last) {
    if (last < first) return;
    std::memset(read_only + first, 1, uint32_t(last - first) + 1);
    refresh_pages(first, last, true);
}

void poke(uint16_t address, uint8_t value) {
    if (ram_array[address] == value) return;
    ram_array[address] = value;
    if (page_stamp[address >> 8] != NOT_FIXED) {
        page_stamp[address >> 8] = ++stamp_clock;
        page_settled[address >> 8] = 0;
    }
}

namespace {
// The size is 16-bit, so a 64 KB block cannot be given in one call.
bool range_ok(uint16_t address, uint16_t size) {
    return uint32_t(address) + size <= MEMORY_SIZE && size >= 4;
}

// ROM or RAM laid over cartridge space takes its reads from a POKEY decoded
// there only when nothing else is.
void take_reads(uint16_t address, uint16_t size) {
    for (uint32_t page = address >> 8; page <= (uint32_t(address) + size - 1) >> 8; ++page)
        if (page >= 0x40) read_hook[page] = 0;
}
}  // namespace

void store(uint16_t address, uint16_t size, const uint8_t* data) {
    if (!data || !range_ok(address, size)) return;
    // A trailing remainder is copied too: an odd-sized image still reaches 0xFFFF.
    std::memcpy(ram_array + address, data, size);
    std::memset(read_only + address, 1, size);
    take_reads(address, size);
    refresh_pages(address, uint32_t(address) + size - 1, true);
}

void clear(uint16_t address, uint16_t size) {
    if (!range_ok(address, size)) return;
    std::memset(ram_array + address, 0, size);
    std::memset(read_only + address, 0, size);
    take_reads(address, size);
    refresh_pages(address, uint32_t(address) + size - 1, false);
}

uint8_t read_io(uint16_t address) {
    if ((address & 0xFFFC) == 0x0284) {
        Riot::bring_up_to_date();
        // INTIM/TIMINT reads (and their aliases) clear the interrupt flag.
        uint8_t value = (address & 1) ? ram_array[0x0285] : ram_array[0x0284];
        ram_array[0x0285] &= 0x7F;
        return value;
    }
    if ((address >> 8) != RIOT_PAGE) return Pokey::bus_read(address);
    if (address == Riot::SWCHA) return Riot::read_swcha();  // the SaveKey answers at the read
    return ram_array[address];
}

bool write_decoded(uint16_t address, uint8_t value) {
    if (read_only[address]) {
        Cartridge::write(address, value);
        return false;
    }
    // In pages 0x00, 0x01, 0x20 and 0x21 (zero page and the stack) the bytes from
    // 0x40 up are mirrored 0x2000 away; below 0x40 of those pages and in page 2 lie
    // the registers, which write_io sorts out.
    if ((address & 0xDE00) == 0) {
        if ((address & 0xFF) >= 0x40) {
            ram_array[address] = value;
            ram_array[address ^ 0x2000] = value;
            return false;
        }
        // MARIA's registers but WSYNC, and their copies, keep the byte as it is.
        if ((address & 0xFF) >= 0x20 && address != 0x0024) {
            ram_array[address] = value;
            return false;
        }
    } else if ((address & 0xFF00) != 0x0200) {
        ram_array[address] = value;
        return false;
    }
    return write_io(address, value);
}

// Out of line, so that the writes inlined into the CPU stay a few instructions
// for RAM: inlined, this switch makes the compiler set up a stack frame for every write.
__attribute__((noinline)) bool write_io(uint16_t address, uint8_t value) {
    switch (address) {
    case 0x0001:
        if (value == 0x16) {
            if (Cartridge::is_loaded()) Cartridge::store();
        } else if (value == 0x02) {
            if (Bios::enabled) Bios::store();
        }
        return true;  // the map may have changed under the CPU's run
    case 0x0008: case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        return false;  // input ports follow ConsoleInput only
    case 0x0015: case 0x0016: case 0x0017: case 0x0018: case 0x0019: case 0x001A:
        Tia::set_register(address, value);
        return false;
    case 0x0024:
        if (Cartridge::flags & Cartridge::FLAG_WSYNC_IGNORED) return false;
        ram_array[0x0024] = 1;
        return !(Cartridge::flags & Cartridge::FLAG_WSYNC_RUNS_ON);
    case 0x0280: case 0x0281: case 0x0282: case 0x0283:
        Riot::write_port(address, value);
        return false;
    case 0x0294: case 0x029C: Riot::set_timer(0x0294, value); return true;
    case 0x0295: case 0x029D: Riot::set_timer(0x0295, value); return true;
    case 0x0296: case 0x029E: Riot::set_timer(0x0296, value); return true;
    case 0x0297: case 0x029F: Riot::set_timer(0x0297, value); return true;
    default:
        break;
    }
    ram_array[address] = value;
    uint16_t page = address & 0xFF00;
    if ((address & 0xFF) >= 0x40) {
        if (page == 0x0000 || page == 0x0100) ram_array[address + 0x2000] = value;
        else if (page == 0x2000 || page == 0x2100) ram_array[address - 0x2000] = value;
    }
    return false;
}

}  // namespace Memory
