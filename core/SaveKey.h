#pragma once
// The SaveKey: a 32 KB I2C EEPROM on joystick port 2, its clock on SWCHA bit 3 and its
// data on bit 2. The console drives the lines through the RIOT; the EEPROM answers on
// the data line. Its contents live in one file, written after every write cycle.
#include <cstdint>
#include <string>

namespace SaveKey {

constexpr uint32_t SIZE = 0x8000;
constexpr uint32_t PAGE_SIZE = 64;
constexpr uint8_t DEVICE_ADDRESS = 0xA0;  // its address pins are tied low
constexpr uint8_t SCL_BIT = 0x08, SDA_BIT = 0x04;

// Whether it is plugged in: 0 as the cartridge asks, 1 always, 2 never. The choice
// takes effect at the next console reset.
extern int setting;
extern bool attached;
bool wanted();  // by the setting and the loaded cartridge

enum Phase : uint8_t { IDLE, CONTROL, ADDRESS_HIGH, ADDRESS_LOW, WRITING, READING };

// Where a transfer stands; a save state keeps it.
struct Bus {
    bool scl, sda;    // the lines as last seen, true when high
    bool out;         // the EEPROM's own data output, false while it pulls the line low
    uint8_t phase;
    uint8_t next;     // the phase after the acknowledgement under way
    uint8_t bits;     // bits of the byte clocked so far; 8 and 9 are the acknowledge clock
    uint8_t shift;    // the byte coming in
    bool acked;       // the console acknowledged the byte just read
    uint16_t pointer; // the address counter
    uint16_t page;    // the page a write fills
    uint8_t offset;   // where in that page the next byte goes
    uint64_t filled;  // which bytes of the page buffer a write has filled
    uint8_t buffer[PAGE_SIZE];
};
extern Bus bus;
extern uint8_t memory[SIZE];

// Reads the contents (a missing file is a new EEPROM, all 0xFF). A file that is there
// but cannot be read is never written over. An empty path means no file.
void open(const std::string& path);
// At a console reset: plugged in or not, and the bus idle.
void connect();
// The console's lines, true where released (pulled high) or driven high.
void drive(bool scl, bool sda);
inline bool data_out() { return bus.out; }
// A loaded state may hold anything: brings the transfer back inside the chip.
void check_bus();

}  // namespace SaveKey
