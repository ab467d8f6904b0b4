#pragma once
// What the front end's small text files share: reading a line, and replacing a
// file only with a complete new one.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Archive.h"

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
