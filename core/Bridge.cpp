// Placeholder until the bridge lands.
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Zenthorix.h"
int bridge_load_cartridge(const char* path) {
    if (!path || !Cartridge::load_file(path)) return 1;
    Zenthorix::reset();
    return 0;
}
int bridge_load_cartridge_buffer(const uint8_t* bytes, uint32_t length) {
    if (!Cartridge::load_buffer(bytes, length)) return 1;
    Zenthorix::reset();
    return 0;
}
int bridge_load_state(const char*) { return 1; }
int bridge_save_state(const char*) { return 1; }
