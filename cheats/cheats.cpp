/*
 * Keeps the current game's cheat list in app_state.cheats, moves it to and from a text file, and
 * pokes its enabled entries into memory. A state of 0 marks a free entry throughout. Reading goes
 * from the path through a line parser into a local copy, which replaces the list only once the
 * whole read has succeeded. Separately, the shared import list is cached as heap strings, and a
 * single line of it can be parsed into an entry.
 */
#include "cheats/cheats.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/services.h"
#include "app/text_file.h"
#include "core/Memory.h"

char* import_lines[MAX_IMPORT_LINES];
int import_line_count = -1;

namespace {

// Fills slot 0 when there is no list; parse_import_line refuses it, since 'n' is no hexadecimal
// digit.
const char* const NO_IMPORT_FILE = "no cheat file found !";

bool read_line(FILE* file, char* line) { return read_text_line(file, line, CHEAT_LINE_SIZE); }

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Letters get their hexadecimal value first and the base check then rejects them: 'a' gives 10,
// which is not below 10, so decimal returns -1.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Digits from *text on; the value wraps at 32 bits, which keeps the low bits the
// entries take. False when there is no digit. Hexadecimal may be written with the
// usual "0x" in front, as C's own conversions read it.
bool read_digits(const char*& text, int base, uint32_t& out) {
    uint32_t value = 0;
    // The prefix is skipped only when a digit follows, so "0xg" reads as 0 and stops at the 'x'.
    if (base == 16 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digit_value(text[2], 16) >= 0)
        text += 2;
    const char* start = text;
    for (int d; (d = digit_value(*text, base)) >= 0; ++text) value = value * uint32_t(base) + uint32_t(d);
    out = value;
    return text != start;
}

// A whole cheat-file field: blanks, a number (a sign only in decimal), blanks.
bool field_number(const char* begin, const char* end, int base, uint32_t& out) {
    while (begin < end && is_blank(*begin)) ++begin;
    bool negative = false;
    if (base == 10 && begin < end && (*begin == '-' || *begin == '+')) negative = *begin++ == '-';
    const char* p = begin;
    uint32_t value;
    // read_digits knows nothing of end; it stops there because the callers' end points at a comma,
    // which is no digit. An empty field fails the same way.
    if (!read_digits(p, base, value) || p > end) return false;
    while (p < end && is_blank(*p)) ++p;
    if (p != end) return false;
    // Negation wraps: "-1" becomes 0xFFFFFFFF, whose low byte is 255.
    out = negative ? 0u - value : value;
    return true;
}

void copy_name(char* name, const char* text) {
    std::snprintf(name, CHEAT_NAME_LENGTH + 1, "%s", text);
}

}  // namespace

// Only a state of exactly 1 is poked; any other nonzero state occupies its entry without effect.
void apply_cheats() {
    for (const CheatEntry& cheat : app_state.cheats)
        if (cheat.state == 1) Memory::poke(uint16_t(cheat.address), cheat.value);
}

void clear_cheat(CheatEntry& entry) { std::memset(&entry, 0, sizeof entry); }

void clear_all_cheats() {
    for (CheatEntry& entry : app_state.cheats) clear_cheat(entry);
}

bool cheat_file_path(char* out) { return game_file(out, PATH_LENGTH, "cht", "cht"); }

bool import_list_path(char* out) { return home_path(out, PATH_LENGTH, "cheat.txt"); }

bool parse_cheat_line(const char* line, CheatEntry& entry) {
    if (line[0] == '#') return false;
    // Only the first three commas separate fields, so "1,c000,ff,a,b" gives the name "a,b".
    const char* first = std::strchr(line, ',');
    const char* second = first ? std::strchr(first + 1, ',') : nullptr;
    const char* third = second ? std::strchr(second + 1, ',') : nullptr;
    if (!third) return false;
    uint32_t state, address, value;
    if (!field_number(line, first, 10, state) || !field_number(first + 1, second, 16, address) ||
        !field_number(second + 1, third, 16, value))
        return false;
    // A state whose low byte is 0 would make an entry that counts as free.
    if (uint8_t(state) == 0) return false;
    // Nothing is written before this point, so a refused line leaves the entry as it was and
    // read_cheat_file can offer the same slot to the next line.
    clear_cheat(entry);
    entry.state = uint8_t(state);
    entry.address = uint16_t(address);
    entry.value = uint8_t(value);
    copy_name(entry.name, third + 1);
    return true;
}

int read_cheat_file(const char* path) {
    clear_all_cheats();
    if (!path) return 1;
    struct stat status;
    if (::stat(path, &status) != 0) return (errno == ENOENT || errno == ENOTDIR) ? 0 : 1;
    // A folder opens for reading on Linux but yields nothing: it is no cheat file.
    if (!S_ISREG(status.st_mode)) return 1;
    FILE* file = open_regular_file(path, TEXT_FILE_MAX);
    if (!file) return 1;
    // Read into a copy, so a read that fails half-way leaves the list empty.
    CheatEntry read[CHEAT_COUNT] = {};
    int filled = 0;
    char line[CHEAT_LINE_SIZE];
    while (filled < CHEAT_COUNT && read_line(file, line))
        if (parse_cheat_line(line, read[filled])) ++filled;
    // Must be asked before fclose; it tells a read error from the plain end of the file.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return 1;
    std::memcpy(app_state.cheats, read, sizeof read);
    return 0;
}

int read_game_cheats() {
    char path[PATH_LENGTH];
    if (!cheat_file_path(path)) {
        // Without this the previous entries would stay in the list, as read_cheat_file, which
        // otherwise clears it, is not reached.
        clear_all_cheats();
        return 1;
    }
    return read_cheat_file(path);
}

int write_cheat_file() {
    char path[PATH_LENGTH];
    if (!cheat_file_path(path)) return 1;
    return replace_file(path, "w", [](FILE* file) {
        bool ok = true;
        for (const CheatEntry& c : app_state.cheats) {
            // Free entries leave no line, so gaps close up at the next read.
            if (c.state == 0) continue;
            if (std::fprintf(file, "%d,%x,%x,%s\n", c.state, c.address, c.value, c.name) < 0) ok = false;
        }
        return ok;
    });
}

// "c000-3 Lives" gives address 0xC000, value 3 and the name "Lives". The dash must directly follow
// the address digits.
bool parse_import_line(const char* line, CheatEntry& entry) {
    const char* p = line;
    uint32_t address, value;
    while (is_blank(*p)) ++p;
    if (!read_digits(p, 16, address) || *p++ != '-') return false;
    while (is_blank(*p)) ++p;
    if (!read_digits(p, 16, value)) return false;
    clear_cheat(entry);
    entry.state = 1;
    entry.address = uint16_t(address);
    entry.value = uint8_t(value);
    // Cannot be null: the check above has already passed a dash, with only blanks and digits
    // before it.
    const char* dash = std::strchr(line, '-');
    const char* space = std::strchr(dash, ' ');
    if (space) {
        while (*space == ' ') ++space;
        copy_name(entry.name, space);
    }
    return true;
}

void reset_import_lines() {
    // With the count at -1 the loop does not run, so calling this before any load is harmless.
    for (int i = 0; i < import_line_count; ++i) {
        std::free(import_lines[i]);
        import_lines[i] = nullptr;
    }
    import_line_count = -1;
}

void load_import_lines() {
    // A count of 0 does not stop here, so a list that yielded no lines is read again at the next
    // call.
    if (import_line_count > 0) return;
    import_line_count = 0;
    char path[PATH_LENGTH];
    struct stat status;
    FILE* file = nullptr;
    if (import_list_path(path) && ::stat(path, &status) == 0 && S_ISREG(status.st_mode))
        file = open_regular_file(path, IMPORT_LIST_MAX);
    if (!file) {
        // Shown in place of the list, and the file is not looked for again this run.
        import_lines[0] = strdup(NO_IMPORT_FILE);
        import_line_count = import_lines[0] ? 1 : 0;
        return;
    }
    char line[CHEAT_LINE_SIZE];
    while (import_line_count < MAX_IMPORT_LINES && read_line(file, line)) {
        if (line[std::strspn(line, " ")] == '\0') continue;
        char* copy = strdup(line);
        // Out of memory: the lines copied so far stay usable, and the count covers only those.
        if (!copy) break;
        import_lines[import_line_count++] = copy;
    }
    std::fclose(file);
}

