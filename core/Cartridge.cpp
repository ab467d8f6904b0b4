// Placeholder until the cartridge loader lands.
#include "core/Cartridge.h"
namespace Cartridge {
std::string title, digest, filename;
uint8_t type, region, pokey, controller1, controller2, bank;
uint32_t flags;
uint8_t* data;
uint32_t size;
bool load_file(const std::string&) { return false; }
bool load_buffer(const uint8_t*, uint32_t) { return false; }
bool read_image(const uint8_t*, uint32_t) { return false; }
bool is_loaded() { return data != nullptr; }
void release() {}
void store() {}
void select_bank(uint8_t) {}
void write(uint16_t, uint8_t) {}
}
