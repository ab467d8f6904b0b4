#pragma once
// The front end's way into the core: 0 for success, 1 for failure.
#include <cstdint>

int bridge_load_cartridge(const char* path);
int bridge_load_cartridge_buffer(const uint8_t* bytes, uint32_t length);
int bridge_load_state(const char* path);
int bridge_save_state(const char* path);
