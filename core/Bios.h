#pragma once
// The optional console BIOS image.
#include <cstdint>
#include <string>

namespace Bios {

extern bool enabled;
extern std::string filename;
extern uint8_t* data;
extern uint16_t size;

bool load_file(const std::string& filename);
void store();
void release();

}  // namespace Bios
