#pragma once
// What the front end's small text files share: reading a line, and replacing a
// file only with a complete new one.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Writes through "<path>.tmp" and renames it over path only once every write, the
// flush and the close succeeded; otherwise the temporary is removed and the old
// file stays as it was. write(FILE*) returns false when it failed. 0 on success, 1 on failure.
template <typename Writer>
int replace_file(const char* path, const char* mode, Writer write) {
    char temporary[4096 + 8];
    const int n = std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    if (n < 0 || size_t(n) >= sizeof temporary) return 1;
    FILE* file = std::fopen(temporary, mode);
    if (!file) return 1;
    bool ok = write(file);
    ok = !std::ferror(file) && ok;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary, path) != 0) {
        std::remove(temporary);
        return 1;
    }
    return 0;
}
