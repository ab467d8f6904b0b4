#pragma once
// What the front end's files share: opening only regular files, reading a line, and
// replacing a file only with a complete new one.
#include <SDL/SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Archive.h"

// The largest files the readers take: far beyond any real one, small enough to read at once.
constexpr long long TEXT_FILE_MAX = 1LL << 20;     // settings, key maps, joystick, cheats, help
constexpr long long IMPORT_LIST_MAX = 16LL << 20;  // the shared cheat import list
constexpr long long PICTURE_FILE_MAX = 8LL << 20;  // PNG pictures
constexpr long long ANY_SIZE = LLONG_MAX;          // a reader that stops by itself

// Whether path names a regular file (a FIFO, a device or a folder is none), without
// opening it.
inline bool is_regular_file(const char* path) {
    struct stat status;
    return path && ::stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

// path opened for reading, or null unless it is a regular file of at most max_size bytes.
inline FILE* open_regular_file(const char* path, long long max_size) {
    if (!path) return nullptr;
    const int fd = Archive::open_regular(path);
    if (fd < 0) return nullptr;
    struct stat status;
    FILE* file = nullptr;
    if (::fstat(fd, &status) == 0 && status.st_size <= max_size) file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

// A picture file (PNG) as a new surface, or null; only a regular file is opened.
inline SDL_Surface* load_image(const char* path) {
    FILE* file = open_regular_file(path, PICTURE_FILE_MAX);
    if (!file) return nullptr;
    SDL_RWops* source = SDL_RWFromFP(file, 1);
    if (!source) {
        std::fclose(file);
        return nullptr;
    }
    return IMG_Load_RW(source, 1);
}

// One line of at most size - 1 characters, ended at the first line feed and the
// first carriage return. The rest of a longer line is dropped, so its tail is
// never taken for a line of its own. False at the end of the file.
inline bool read_text_line(FILE* file, char* line, size_t size) {
    // A NUL in the line must not hide its line feed, or the next line would be
    // swallowed with the rest of this one: look for it in the whole buffer.
    std::memset(line, 0, size);
    if (!std::fgets(line, int(size), file)) return false;
    if (!std::memchr(line, '\n', size - 1)) {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    line[std::strcspn(line, "\n")] = '\0';
    line[std::strcspn(line, "\r")] = '\0';
    return true;
}

// The decimal number at the start of text, read like atoi (leading blanks and a
// sign, anything after the digits ignored, no digits give 0), except that a number
// out of an int's range saturates where atoi's behaviour is undefined.
inline int decimal_value(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return int(value);
}

// Writes through "<path>.tmp" and puts it in the place of path only once every write,
// the flush, the close and the sync succeeded; otherwise the temporary is removed and
// the old file stays as it was. write(FILE*) returns false when it failed. 0 on success,
// 1 on failure.
template <typename Writer>
int replace_file(const char* path, const char* mode, Writer write) {
    if (!path) return 1;
    const bool replaced = Archive::replace_file(path, [&](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), mode);
        if (!file) return false;
        bool ok = write(file);
        ok = !std::ferror(file) && ok;
        ok = std::fflush(file) == 0 && ok;
        return std::fclose(file) == 0 && ok;
    });
    return replaced ? 0 : 1;
}
