#pragma once
#include <cstdint>
#include <string>

namespace Hash {

// MD5 (RFC 1321) of the bytes, as 32 lower-case hexadecimal digits.
std::string md5_hex(const uint8_t* bytes, uint32_t length);

}  // namespace Hash
