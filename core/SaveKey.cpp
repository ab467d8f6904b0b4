#include "core/SaveKey.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/Archive.h"
#include "core/Cartridge.h"
#include "core/HighScore.h"
#include "core/Logger.h"

namespace SaveKey {

int setting = HighScore::DEVICE_AUTO;
bool attached;
Bus bus;
uint8_t memory[SIZE];

namespace {

const char* const MODULE = "SaveKey";

std::string contents_file;
bool opened;  // as for the High Score Cartridge: without files, a new EEPROM
bool writable;

void idle() {
    bus.phase = IDLE;
    bus.out = true;
    bus.bits = 0;
    bus.filled = 0;
}

void write_file() {
    if (!writable) return;
    const bool written = Archive::replace_file(contents_file, [](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        const size_t n = std::fwrite(memory, 1, SIZE, file);
        return std::fclose(file) == 0 && n == SIZE;
    });
    if (!written) Logger::error("Failed to write the file " + contents_file + ".", MODULE);
}

// A stop after whole bytes ends a write: the page buffer goes into the array at once.
void write_cycle() {
    for (uint32_t i = 0; i < PAGE_SIZE; ++i)
        if (bus.filled & (uint64_t(1) << i)) memory[bus.page + i] = bus.buffer[i];
    bus.pointer = uint16_t(bus.page + bus.offset);
    write_file();
}

void start() {
    idle();
    bus.phase = CONTROL;
    bus.shift = 0;
}

// A stop comes in a clock pulse of its own, which has counted as the first bit of a
// byte; one later in a byte cuts that byte short, and the chip writes nothing.
void stop() {
    if (bus.phase == WRITING && bus.bits <= 1 && bus.filled) write_cycle();
    idle();
}

bool read_bit() { return (memory[bus.pointer] >> (7 - bus.bits)) & 1; }

// The byte just clocked in; false when the EEPROM does not acknowledge it.
bool take(uint8_t byte) {
    switch (bus.phase) {
    case CONTROL:
        if ((byte & 0xFE) != DEVICE_ADDRESS) return false;
        bus.next = (byte & 1) ? READING : ADDRESS_HIGH;
        return true;
    case ADDRESS_HIGH:
        bus.pointer = uint16_t((byte & 0x7F) << 8 | (bus.pointer & 0xFF));
        bus.next = ADDRESS_LOW;
        return true;
    case ADDRESS_LOW:
        bus.pointer = uint16_t((bus.pointer & 0x7F00) | byte);
        bus.page = uint16_t(bus.pointer & ~(PAGE_SIZE - 1));
        bus.offset = uint8_t(bus.pointer & (PAGE_SIZE - 1));
        bus.filled = 0;
        bus.next = WRITING;
        return true;
    case WRITING:
        // Past the end of the page the buffer wraps, as the chip's does.
        bus.buffer[bus.offset] = byte;
        bus.filled |= uint64_t(1) << bus.offset;
        bus.offset = uint8_t((bus.offset + 1) & (PAGE_SIZE - 1));
        bus.next = WRITING;
        return true;
    default:
        return false;
    }
}

void rise(bool sda) {
    if (bus.phase == IDLE) return;
    if (bus.phase == READING) {
        if (bus.bits < 8) {
            ++bus.bits;
        } else if (bus.bits == 8) {
            bus.acked = !sda;
            bus.bits = 9;
            bus.pointer = uint16_t((bus.pointer + 1) & (SIZE - 1));
        }
        return;
    }
    if (bus.bits < 8) {
        bus.shift = uint8_t(bus.shift << 1 | (sda ? 1 : 0));
        ++bus.bits;
    } else if (bus.bits == 8) {
        bus.bits = 9;
    }
}

void fall() {
    if (bus.phase == IDLE) return;
    if (bus.phase == READING) {
        if (bus.bits < 8) {
            bus.out = read_bit();
        } else if (bus.bits == 8) {
            bus.out = true;  // the console's acknowledgement comes next
        } else if (bus.acked) {
            bus.bits = 0;
            bus.out = read_bit();
        } else {
            idle();
        }
        return;
    }
    if (bus.bits == 8) {
        if (take(bus.shift)) bus.out = false;
        else idle();
    } else if (bus.bits == 9) {
        bus.out = true;
        bus.bits = 0;
        bus.shift = 0;
        bus.phase = bus.next;
        if (bus.phase == READING) bus.out = read_bit();
    }
}

}  // namespace

void open(const std::string& path) {
    opened = true;
    contents_file = path;
    std::memset(memory, 0xFF, sizeof memory);
    writable = !path.empty();
    if (path.empty() || ::access(path.c_str(), F_OK) != 0) return;
    Archive::WholeFile file;
    if (Archive::read_whole(path, SIZE, file) == Archive::ReadStatus::OK && !file.zipped && file.size == SIZE &&
        file.expected == SIZE) {
        std::memcpy(memory, file.bytes, SIZE);
        return;
    }
    writable = false;
    Logger::error("The file " + path + " is no SaveKey image; it is left as it is.", MODULE);
}

bool wanted() {
    return setting == HighScore::DEVICE_ON || (setting == HighScore::DEVICE_AUTO && Cartridge::wants_savekey());
}

void connect() {
    attached = wanted();
    if (attached && !opened) open("");
    bus = Bus{};
    bus.scl = bus.sda = true;
    idle();
}

void check_bus() {
    if (bus.phase > READING || bus.next > READING || bus.bits > 9) idle();
    bus.pointer &= SIZE - 1;
    bus.page &= (SIZE - 1) & ~(PAGE_SIZE - 1);
    bus.offset &= PAGE_SIZE - 1;
}

void drive(bool scl, bool sda) {
    const bool line = sda && bus.out;
    if (scl && bus.scl) {
        // The data line moving while the clock is high: a start or a stop.
        if (line != bus.sda) {
            if (!line) start();
            else stop();
        }
    } else if (scl) {
        rise(line);
    } else if (bus.scl) {
        fall();
    }
    bus.scl = scl;
    bus.sda = sda && bus.out;
}

}  // namespace SaveKey
