#include "core/Database.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/Cartridge.h"

namespace Database {

std::string filename = "./zenthorix.dat";

namespace {

constexpr int LINE_SIZE = 256;
constexpr size_t DIGEST_LENGTH = 32;
constexpr int FIELD_COUNT = 7;

// Leading blanks, an optional sign, digits up to the first non-digit. The sum
// wraps instead of overflowing, so the low bits are the same on every host.
uint32_t to_integer(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10u + uint32_t(*text++ - '0');
    return negative ? 0u - value : value;
}

// The POKEY field: true (in three spellings) is the chip at 0x4000; a number 1-15
// names where the chips sit, as the bits of Cartridge::pokey; anything else none.
uint8_t to_pokeys(const char* text) {
    if (!std::strcmp(text, "true") || !std::strcmp(text, "TRUE") || !std::strcmp(text, "True")) {
        return Cartridge::POKEY_AT_4000;
    }
    const int32_t value = int32_t(to_integer(text));
    return value >= 1 && value <= 15 ? uint8_t(value) : 0;
}

// The text after the last '=', with every newline dropped first.
const char* value_of(char* line) {
    char* out = line;
    for (const char* in = line; *in; ++in) {
        if (*in != '\n') *out++ = *in;
    }
    *out = '\0';
    const char* equals = std::strrchr(line, '=');
    return equals ? equals + 1 : line;
}

void assign(int field, const char* value) {
    switch (field) {
    case 0: Cartridge::title = value; break;
    case 1: Cartridge::type = uint8_t(to_integer(value)); break;
    case 2:
        Cartridge::pokey = to_pokeys(value);
        Cartridge::pokey_irq &= Cartridge::pokey;  // only chips that are still there interrupt
        break;
    case 3: Cartridge::controller1 = uint8_t(to_integer(value)); break;
    case 4: Cartridge::controller2 = uint8_t(to_integer(value)); break;
    case 5: Cartridge::region = uint8_t(to_integer(value)); break;
    case 6: Cartridge::flags = to_integer(value); break;
    default: break;
    }
}

bool is_header(const char* line, const std::string& digest) {
    // strlen stops at a NUL, so a line starting with one never matches.
    return digest.size() == DIGEST_LENGTH && std::strlen(line) > DIGEST_LENGTH &&
           std::memcmp(line + 1, digest.data(), DIGEST_LENGTH) == 0;
}

}  // namespace

bool lookup(const std::string& digest) {
    FILE* file = std::fopen(filename.c_str(), "r");
    if (!file) return false;
    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, file)) {
        if (!is_header(line, digest)) continue;
        // A record cut short by the end of the file leaves the rest as they were.
        for (int field = 0; field < FIELD_COUNT && std::fgets(line, sizeof line, file); ++field) {
            assign(field, value_of(line));
        }
        break;
    }
    std::fclose(file);
    return true;
}

}  // namespace Database
