#include "core/Bridge.h"

#include <string>

#include "core/Cartridge.h"
#include "core/Database.h"
#include "core/Zenthorix.h"

namespace {

// The database may change the type, POKEY and timing flags that the reset's
// mapping reads, so it runs between the load and the reset.
int finish_load() {
    Database::lookup(std::string(Cartridge::digest));
    Zenthorix::reset();
    return 0;
}

// A null path is treated as an empty one, which the core refuses with its own message.
std::string text(const char* path) { return path ? std::string(path) : std::string(); }

}  // namespace

int bridge_load_cartridge(const char* path) {
    if (!Cartridge::load_file(text(path))) return 1;
    return finish_load();
}

int bridge_load_cartridge_buffer(const uint8_t* bytes, uint32_t length) {
    if (!Cartridge::load_buffer(bytes, length)) return 1;
    return finish_load();
}

int bridge_load_state(const char* path) { return Zenthorix::load_state(text(path)) ? 0 : 1; }

int bridge_save_state(const char* path) { return Zenthorix::save_state(text(path), true) ? 0 : 1; }
