#pragma once
// The optional console BIOS images, one for each television standard.
#include <cstdint>
#include <string>

namespace Bios {

extern bool enabled;
extern std::string filename;
extern uint8_t* data;
extern uint16_t size;
extern uint8_t* pal_data;  // the PAL console's image, for PAL games
extern uint16_t pal_size;

bool load_file(const std::string& filename);
bool load_pal_file(const std::string& filename);
bool present();  // enabled, with an image for the console's standard

void store();
void release();

}  // namespace Bios
