#pragma once
// Picking and reading a cartridge entry out of a zip archive for the file manager.
#include <cstddef>
#include <cstdint>

// Entry names are kept to this many bytes, terminator included; longer names are cut.
constexpr size_t ZIP_ENTRY_NAME_SIZE = 256;

// The name of the first entry whose name contains one of the '.'-separated
// words of `extensions` ("a78.bin"), or null. When `path` does not open as an
// archive, ".zip" is appended to it in place (only if `path_capacity`, the size
// of the caller's buffer, leaves room) and the open is tried once more. The
// result lives in a static buffer that the next call overwrites.
const char* zip_find_entry(char* path, size_t path_capacity, const char* extensions);

// The whole entry `entry_name` (exact name) in a malloc'd buffer the caller
// frees, its length in `*size`; null for a missing, empty or directory entry
// or any failure. Tries `path` + ".zip" too, like zip_find_entry.
uint8_t* zip_read_entry(const char* path, const char* entry_name, int32_t* size);
