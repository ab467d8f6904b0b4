// Placeholder until zip access lands.
#include "core/Archive.h"
namespace Archive {
uint32_t uncompressed_size(const std::string&) { return 0; }
bool extract_first(const std::string&, uint8_t*, uint32_t) { return false; }
bool compress(const std::string&, const std::string&, const uint8_t*, uint32_t) { return false; }
}
