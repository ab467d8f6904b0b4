// Arbitrary bytes as the game database, looked up for a loaded cartridge whose record
// the seeds carry; then the console is reset and run with whatever the record set.
#include <cstdint>
#include <cstdlib>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Database.h"
#include "core/Zenthorix.h"
#include "fuzz_support.h"

namespace {

struct Description {
    std::string title;
    uint8_t type, pokey, controller1, controller2, region;
    uint32_t flags;
};

Description loaded;

// Loaded once; every input starts again from the description its header gave.
void load_cartridge() {
    static const std::vector<uint8_t> image = fuzz::test_rom(DATABASE_CARTRIDGE);
    if (!Cartridge::is_loaded()) {
        if (!Cartridge::load_buffer(image.data(), uint32_t(image.size()))) std::abort();
        loaded = {Cartridge::title, Cartridge::type, Cartridge::pokey, Cartridge::controller1,
                  Cartridge::controller2, Cartridge::region, Cartridge::flags};
    }
    Cartridge::title = loaded.title;
    Cartridge::type = loaded.type;
    Cartridge::pokey = loaded.pokey;
    Cartridge::controller1 = loaded.controller1;
    Cartridge::controller2 = loaded.controller2;
    Cartridge::region = loaded.region;
    Cartridge::flags = loaded.flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("zenthorix.dat");
    Bios::enabled = false;
    load_cartridge();
    fuzz::write_file(path, data, size);
    Database::filename = path;
    if (!Database::lookup(Cartridge::digest)) std::abort();  // the file is there, so it reads
    if (Cartridge::title.size() > 255) std::abort();        // lines are read into 256 bytes
    Zenthorix::reset();
    ConsoleInput input{};
    Zenthorix::execute_frame(input);
    return 0;
}
