// Placeholder until the BIOS loader lands.
#include "core/Bios.h"
namespace Bios {
bool enabled;
std::string filename;
uint8_t* data;
uint16_t size;
bool load_file(const std::string&) { return false; }
void store() {}
void release() {}
}
