#pragma once
// The first entry of a zip archive, one-entry archives, and whole-file reads; and the
// one way every file of the program is replaced.
#include <cstdint>
#include <functional>
#include <string>

namespace Archive {

uint32_t uncompressed_size(const std::string& filename);  // 0: not an archive
bool extract_first(const std::string& filename, uint8_t* buffer, uint32_t size);
bool compress(const std::string& filename, const std::string& entry_name, const uint8_t* data,
              uint32_t size);

// What went wrong in read_whole; each loader words its own message for it.
enum class ReadStatus {
    OK,
    OPEN_FAILED,  // missing, unreadable, or not a regular file
    NO_END,       // its length could not be found
    NO_SIZE,      // its length is unusable
    TOO_LARGE,    // longer than the caller's format allows
    READ_FAILED,  // an error while reading, or a zip entry that would not extract
};

// One loader's whole file: a plain file, or the first entry of a zip archive.
struct WholeFile {
    uint8_t* bytes = nullptr;  // owned: new[]; released by the destructor
    uint32_t size = 0;         // bytes that arrived
    uint32_t expected = 0;     // the length the file (or entry) claimed
    bool zipped = false;
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile() { delete[] bytes; }
};

// Reads at most max_size bytes. Only regular files are opened, without waiting on
// FIFOs or devices. A plain file that ends early without an error is OK with the
// shorter size; callers that need every byte compare size with expected.
ReadStatus read_whole(const std::string& path, uint32_t max_size, WholeFile& file);

// Replaces the file at path with the one write(temporary) makes at path + ".tmp": the
// temporary is synced to the card, renamed over path, and the folder synced, so that a
// power cut leaves the old file or the whole new one. When write, a sync or the rename
// fails, the temporary goes, the old file stays and the result is false.
// A descriptor open for reading on a regular file, or -1 (a FIFO, a device or a
// folder is none). The open never waits: on a FIFO a plain open blocks for ever.
int open_regular(const std::string& path);

bool replace_file(const std::string& path, const std::function<bool(const std::string& temporary)>& write);

}  // namespace Archive
