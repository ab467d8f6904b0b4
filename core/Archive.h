#pragma once
// The first entry of a zip archive, and one-entry archives.
#include <cstdint>
#include <string>

namespace Archive {

uint32_t uncompressed_size(const std::string& filename);  // 0: not an archive
bool extract_first(const std::string& filename, uint8_t* buffer, uint32_t size);
bool compress(const std::string& filename, const std::string& entry_name, const uint8_t* data,
              uint32_t size);

}  // namespace Archive
