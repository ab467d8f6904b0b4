// Placeholder until MD5 lands.
#include "core/Hash.h"
namespace Hash {
std::string md5_hex(const uint8_t*, uint32_t) { return std::string(32, '0'); }
}
