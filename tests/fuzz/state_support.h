#pragma once
// The save-state targets run a state against the cartridge it names: state_rom.a78
// (bank-switched) unless the state carries the digest of state_ram.a78 (with cartridge RAM).
#include <cstring>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Zenthorix.h"
#include "fuzz_support.h"

namespace fuzz {

constexpr size_t STATE_DIGEST_OFFSET = 21;
constexpr size_t STATE_DIGEST_SIZE = 32;

struct StateCartridge {
    std::vector<uint8_t> image;
    std::string digest;
};

inline StateCartridge state_cartridge(const char* name) {
    StateCartridge cart{test_rom(name), {}};
    if (!Cartridge::load_buffer(cart.image.data(), uint32_t(cart.image.size()))) std::abort();
    cart.digest = Cartridge::digest;
    return cart;
}

inline const StateCartridge& banked_cartridge() {
    static const StateCartridge cart = state_cartridge("state_rom.a78");
    return cart;
}

inline const StateCartridge& ram_cartridge() {
    static const StateCartridge cart = state_cartridge("state_ram.a78");
    return cart;
}

// Loads the cartridge whose digest `digest` is (32 bytes, may be garbage); kept between inputs.
inline void load_cartridge_for(const uint8_t* digest) {
    const StateCartridge& ram = ram_cartridge();
    const StateCartridge& banked = banked_cartridge();
    const bool wants_ram = digest && std::memcmp(digest, ram.digest.data(), STATE_DIGEST_SIZE) == 0;
    const StateCartridge& want = wants_ram ? ram : banked;
    if (Cartridge::is_loaded() && Cartridge::digest == want.digest) return;
    Bios::enabled = false;
    if (!Cartridge::load_buffer(want.image.data(), uint32_t(want.image.size()))) std::abort();
}

// What the program does with a state that loaded: carries on from it.
inline void run_loaded_state() {
    ConsoleInput input{};
    for (int frame = 0; frame < 2; ++frame) Zenthorix::execute_frame(input);
}

}  // namespace fuzz
