#include "app/zip_entry.h"

#include <minizip/unzip.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/text_file.h"

namespace {

constexpr size_t EXTENSIONS_SIZE = 256;
constexpr size_t READ_CHUNK = 8192;
const char ZIP_SUFFIX[] = ".zip";
constexpr size_t ZIP_SUFFIX_LENGTH = sizeof ZIP_SUFFIX - 1;

char found_name[ZIP_ENTRY_NAME_SIZE];

// minizip fills the whole buffer without a terminator when the name does not
// fit, so it gets one byte less and the terminator is ours.
bool current_name(unzFile zip, unz_file_info* info, char (&name)[ZIP_ENTRY_NAME_SIZE]) {
    int result = unzGetCurrentFileInfo(zip, info, name, ZIP_ENTRY_NAME_SIZE - 1, nullptr, 0,
                                       nullptr, 0);
    name[ZIP_ENTRY_NAME_SIZE - 1] = '\0';
    return result == UNZ_OK;
}

// `words` holds the words one after another, each with its terminator, up to `end`.
bool contains_a_word(const char* name, const char* words, const char* end) {
    for (const char* word = words; word < end; word += std::strlen(word) + 1) {
        if (*word && strcasestr(name, word)) return true;  // "GAME.A78" as well
    }
    return false;
}

// Reads the current entry whole; null when it is empty or cannot be read.
uint8_t* read_current(unzFile zip, int32_t* size) {
    unz_file_info info;
    char name[ZIP_ENTRY_NAME_SIZE];
    if (!current_name(zip, &info, name)) return nullptr;
    const char* base = name;
    for (const char* c = name; *c; ++c) {
        if (*c == '/' || *c == '\\') base = c + 1;
    }
    if (!*base) return nullptr;  // a directory entry
    if (unzOpenCurrentFile(zip) != UNZ_OK) return nullptr;

    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(READ_CHUNK));
    uint8_t* result = nullptr;
    size_t total = 0;
    bool failed = scratch == nullptr;
    while (!failed) {
        int got = unzReadCurrentFile(zip, scratch, unsigned(READ_CHUNK));
        if (got == 0) break;
        if (got < 0) {  // damaged data: nothing of it is kept
            failed = true;
            break;
        }
        if (total + size_t(got) > size_t(INT32_MAX)) {
            failed = true;
            break;
        }
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(result, total + size_t(got)));
        if (!grown) {
            failed = true;
            break;
        }
        result = grown;
        std::memcpy(result + total, scratch, size_t(got));
        total += size_t(got);
    }
    std::free(scratch);
    // The close checks the CRC of a wholly read entry; data that ends early is damaged too.
    if (unzCloseCurrentFile(zip) != UNZ_OK || total != info.uncompressed_size) failed = true;
    if (failed) {
        std::free(result);
        return nullptr;
    }
    if (size) *size = int32_t(total);
    return result;
}

}  // namespace

const char* zip_find_entry(char* path, size_t path_capacity, const char* extensions) {
    if (!path || !path_capacity) return nullptr;
    char words[EXTENSIONS_SIZE];
    std::strncpy(words, extensions ? extensions : "", sizeof words - 1);
    words[sizeof words - 1] = '\0';
    char* words_end = words + std::strlen(words);
    for (char* c = words; c < words_end; ++c) {
        if (*c == '.') *c = '\0';
    }

    // minizip's own open would wait for ever on a FIFO.
    unzFile zip = is_regular_file(path) ? unzOpen(path) : nullptr;
    if (!zip) {
        size_t length = strnlen(path, path_capacity);
        if (length + ZIP_SUFFIX_LENGTH >= path_capacity) return nullptr;
        std::memcpy(path + length, ZIP_SUFFIX, sizeof ZIP_SUFFIX);
        zip = is_regular_file(path) ? unzOpen(path) : nullptr;
        if (!zip) return nullptr;
    }
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK || global.number_entry == 0 ||
        unzGoToFirstFile(zip) != UNZ_OK) {
        unzClose(zip);
        return nullptr;
    }
    for (uLong i = 0; i < global.number_entry; ++i) {
        unz_file_info info;
        char name[ZIP_ENTRY_NAME_SIZE];
        if (!current_name(zip, &info, name)) break;
        if (contains_a_word(name, words, words_end)) {
            std::memcpy(found_name, name, sizeof found_name);
            unzClose(zip);
            return found_name;
        }
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK) break;
    }
    unzClose(zip);
    return nullptr;
}

uint8_t* zip_read_entry(const char* path, const char* entry_name, int32_t* size) {
    if (size) *size = 0;
    if (!path || !entry_name) return nullptr;
    unzFile zip = is_regular_file(path) ? unzOpen(path) : nullptr;
    if (!zip) {
        std::string longer = std::string(path) + ZIP_SUFFIX;
        zip = is_regular_file(longer.c_str()) ? unzOpen(longer.c_str()) : nullptr;
        if (!zip) return nullptr;
    }
    uint8_t* result = nullptr;
    if (unzLocateFile(zip, entry_name, 0) == UNZ_OK) result = read_current(zip, size);
    unzClose(zip);
    return result;
}
