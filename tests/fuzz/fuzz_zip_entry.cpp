// Arbitrary bytes as a zip archive in the file manager: find a cartridge entry, read it.
// The first byte is the length of the extension list that follows; the rest is the archive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/zip_entry.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = fuzz::scratch_path("games");
    static const std::string archive = base + ".zip";
    if (size < 1) return 0;
    size_t words = data[0];
    if (words > size - 1) words = size - 1;
    std::string extensions(reinterpret_cast<const char*>(data + 1), words);
    extensions = extensions.c_str();  // the reader takes a C string
    fuzz::write_file(archive, data + 1 + words, size - 1 - words);

    // Named without ".zip", in a buffer with just enough room for it to be appended.
    std::string buffer_text = base;
    buffer_text.resize(base.size() + 5, '\0');
    const char* name = zip_find_entry(&buffer_text[0], buffer_text.size(), extensions.c_str());
    if (buffer_text[buffer_text.size() - 1] != '\0') std::abort();
    if (!name) return 0;
    if (std::strlen(name) >= ZIP_ENTRY_NAME_SIZE) std::abort();
    const std::string entry = name;
    int32_t length = -1;
    uint8_t* bytes = zip_read_entry(base.c_str(), entry.c_str(), &length);
    if (bytes) {
        if (length <= 0) std::abort();
        // Touches every byte it claims to hold.
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < length; ++i) sum = uint8_t(sum + bytes[i]);
        std::free(bytes);
    }
    return 0;
}
