#include "editor/editor_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"
#include "app/text_file.h"

namespace {

EditorBuffer* document = nullptr;
std::vector<std::string> clipboard;

// Where each line of the last wrap starts in the wrapped text, and its length.
struct Segment {
    int start;
    int length;
};
std::vector<Segment> segments;

constexpr int MAX_COLUMN = MAX_LINE_LENGTH - 1;

EditorBuffer& doc() { return editor_buffer(); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

void free_line(EditorLine& line) {
    std::free(line.text);
    line = EditorLine{};
}

// Room for `needed` characters, grown by half again the current length; false when it can't be.
bool reserve_line(EditorLine& line, int needed) {
    if (needed > MAX_LINE_CHARS) return false;
    if (line.text && line.capacity >= needed) return true;
    int capacity = 3 * line.length / 2 + 1;
    if (capacity < needed) capacity = needed;
    if (capacity > MAX_LINE_CHARS) capacity = MAX_LINE_CHARS;
    char* text = static_cast<char*>(std::realloc(line.text, size_t(capacity) + 1));
    if (!text) return false;
    if (!line.text) text[0] = '\0';
    line.text = text;
    line.capacity = uint16_t(capacity);
    return true;
}

bool set_line_text(EditorLine& line, const char* text, int length) {
    if (length == 0 && !line.text) return true;  // stays absent, reads as empty
    if (!reserve_line(line, length)) return false;
    std::memmove(line.text, text, size_t(length));
    line.text[length] = '\0';
    line.length = uint16_t(length);
    return true;
}

bool insert_lines(int at, int count) {
    EditorBuffer& d = doc();
    if (count <= 0) return true;
    if (d.line_count + count > MAX_EDITOR_LINES) return false;
    d.lines.insert(d.lines.begin() + at, size_t(count), EditorLine{});
    d.line_count += count;
    return true;
}

void remove_lines(int at, int count) {
    EditorBuffer& d = doc();
    if (count <= 0) return;
    for (int i = at; i < at + count; ++i) free_line(d.lines[size_t(i)]);
    d.lines.erase(d.lines.begin() + at, d.lines.begin() + at + count);
    d.line_count -= count;
    if (d.line_count == 0) {
        d.lines.push_back(EditorLine{});
        d.line_count = 1;
    }
}

void edited() {
    EditorBuffer& d = doc();
    d.modified = true;
    d.selection_active = false;
}

bool utf8_continuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// Splits text into lines of at most WRAP_WIDTH, at blanks where it can; fills `segments`.
// Every line but the last has its soft break. The blanks between segments (and after the
// last) are its gap: nothing of the text is lost.
void wrap_segments(const char* text, int length) {
    segments.clear();
    int pos = 0;
    for (;;) {
        const int rest = length - pos;
        if (rest <= WRAP_WIDTH) {
            segments.push_back({pos, rest});
            return;
        }
        int brk = -1;
        if (is_blank(text[pos + WRAP_WIDTH])) {
            brk = pos + WRAP_WIDTH;
        } else {
            for (int i = pos + WRAP_WIDTH - 1; i >= pos; --i)
                if (is_blank(text[i])) {
                    brk = i;
                    break;
                }
        }
        int next;
        if (brk < 0) {
            // No blank to break at: the word is cut, between two UTF-8 characters.
            int cut = pos + WRAP_WIDTH;
            for (int k = 0; k < 3 && cut > pos + 1 && utf8_continuation(text[cut]); ++k) --cut;
            segments.push_back({pos, cut - pos});
            next = cut;
        } else {
            segments.push_back({pos, brk - pos});
            next = brk + 1;
        }
        while (next < length && is_blank(text[next])) ++next;
        if (next >= length) return;
        pos = next;
    }
}

// When the table can't take every wrapped line, the last one that fits keeps the rest.
void fit_segments(int available, int length) {
    if (available < 1) available = 1;
    if (int(segments.size()) <= available) return;
    segments.resize(size_t(available));
    Segment& last = segments.back();
    last.length = length - last.start;
    if (last.length > MAX_LINE_CHARS) last.length = MAX_LINE_CHARS;
}

// Puts `segments` of text (length characters) into the lines from `first` on, replacing
// `old_count` lines; the last one ends as line_end says.
void place_segments(int first, int old_count, const char* text, int length, uint8_t line_end) {
    EditorBuffer& d = doc();
    const int count = int(segments.size());
    if (count > old_count) insert_lines(first + old_count, count - old_count);
    else if (count < old_count) remove_lines(first + count, old_count - count);
    for (int i = 0; i < count; ++i) {
        EditorLine& line = d.lines[size_t(first + i)];
        const Segment& s = segments[size_t(i)];
        set_line_text(line, text + s.start, s.length);
        const int gap_end = i + 1 < count ? segments[size_t(i + 1)].start : length;
        line.gap.assign(text + s.start + s.length, size_t(gap_end - s.start - s.length));
        line.soft_break = i < count - 1;
        line.line_end = i < count - 1 ? uint8_t(LINE_END_DOCUMENT) : line_end;
    }
}

int paragraph_first(int line) {
    const EditorBuffer& d = doc();
    while (line > 0 && d.lines[size_t(line - 1)].soft_break) --line;
    return line;
}

int paragraph_last(int line) {
    const EditorBuffer& d = doc();
    while (line < d.line_count - 1 && d.lines[size_t(line)].soft_break) ++line;
    return line;
}

// Reflows the paragraph around `line`; returns its first line.
int reflow_at(int line) {
    EditorBuffer& d = doc();
    const int first = paragraph_first(line);
    const int last = paragraph_last(line);
    const uint8_t line_end = d.lines[size_t(last)].line_end;
    size_t total = 0;
    for (int i = first; i <= last; ++i) total += d.lines[size_t(i)].length + d.lines[size_t(i)].gap.size();
    if (d.paragraph_buffer.size() < total + 1) d.paragraph_buffer.resize(total + total / 2 + 1);
    char* joined = d.paragraph_buffer.data();
    int length = 0;
    long offset = -1;
    for (int i = first; i <= last; ++i) {
        const EditorLine& l = d.lines[size_t(i)];
        if (i == d.cursor_line) {
            // Past the end of the paragraph's last line the cursor keeps its distance.
            const int column = (i == last || d.cursor_column < l.length) ? d.cursor_column : l.length;
            offset = long(length) + column;
        }
        if (l.length) std::memcpy(joined + length, l.text, l.length);
        length += l.length;
        std::memcpy(joined + length, l.gap.data(), l.gap.size());
        length += int(l.gap.size());
    }
    const int old_count = last - first + 1;
    wrap_segments(joined, length);
    fit_segments(MAX_EDITOR_LINES - (d.line_count - old_count), length);
    place_segments(first, old_count, joined, length, line_end);
    const int count = int(segments.size());
    if (offset >= 0) {
        // The same character in its new line; on a dropped blank, the start of the next line.
        int new_line = first + count - 1;
        long column = offset - segments.back().start;
        for (int i = 0; i < count; ++i) {
            const Segment& s = segments[size_t(i)];
            if (offset <= s.start + s.length) {
                new_line = first + i;
                column = offset - s.start;
                break;
            }
            if (i + 1 < count && offset < segments[size_t(i + 1)].start) {
                new_line = first + i + 1;
                column = 0;
                break;
            }
        }
        d.cursor_line = new_line;
        d.cursor_column = column > MAX_COLUMN ? MAX_COLUMN : int(column);
    } else if (d.cursor_line > last) {
        d.cursor_line += count - old_count;
    }
    return first;
}

// Scrolling and the goal column, after every cursor change.
void follow_cursor() {
    EditorBuffer& d = doc();
    if (d.cursor_line > d.line_count - 1) d.cursor_line = d.line_count - 1;
    if (d.cursor_line < 0) d.cursor_line = 0;
    if (d.cursor_line - d.top_line >= VISIBLE_LINES) d.top_line = d.cursor_line - (VISIBLE_LINES - 1);
    if (d.cursor_line < d.top_line) d.top_line = d.cursor_line;
    if (d.cursor_column > MAX_COLUMN) d.cursor_column = MAX_COLUMN;
    if (d.cursor_column < 0) d.cursor_column = 0;
    if (d.cursor_column - d.left_column >= VISIBLE_COLUMNS)
        d.left_column = d.cursor_column - (VISIBLE_COLUMNS - 1);
    if (d.cursor_column < d.left_column) {
        d.left_column = d.cursor_column - VISIBLE_COLUMNS / 3;
        if (d.left_column < 0) d.left_column = 0;
    }
    const int length = d.lines[size_t(d.cursor_line)].length;
    if (d.cursor_column != length) {
        d.stick_to_end = false;
        d.preferred_column = d.cursor_column;
    } else if (!d.stick_to_end) {
        d.preferred_column = length;
    }
}

bool before(int line_a, int column_a, int line_b, int column_b) {
    return line_a < line_b || (line_a == line_b && column_a < column_b);
}

void update_selection(int old_line, int line, int column) {
    EditorBuffer& d = doc();
    if (before(line, column, d.selection_start_line, d.selection_start_column)) {
        d.selection_start_line = line;
        d.selection_start_column = column;
    } else if (before(d.selection_end_line, d.selection_end_column, line, column)) {
        d.selection_end_line = line;
        d.selection_end_column = column;
    } else if (old_line == d.selection_end_line && line == d.selection_end_line - 1) {
        d.selection_end_line = line;
        d.selection_end_column = column;
    } else if (old_line == d.selection_start_line && line == d.selection_start_line + 1) {
        d.selection_start_line = line;
        d.selection_start_column = column;
    }
}

bool path_fits(const char* path) { return path && std::strlen(path) <= size_t(EDITOR_PATH_LENGTH); }

bool is_comment_file(const char* path) {
    char comment[PATH_LENGTH];
    return game_file(comment, sizeof comment, "txt", "txt") && std::strcmp(comment, path) == 0;
}

// Appends a read line, wrapped; false once the table is full.
bool append_wrapped(const char* text, int length, uint8_t line_end) {
    EditorBuffer& d = doc();
    const int available = MAX_EDITOR_LINES - d.line_count;
    if (available <= 0) return false;
    if (length == 0) {
        insert_lines(d.line_count, 1);
        d.lines.back().line_end = line_end;
    } else {
        wrap_segments(text, length);
        fit_segments(available, length);
        place_segments(d.line_count, 0, text, length, line_end);
    }
    return d.line_count < MAX_EDITOR_LINES;
}

// One line of the file, ended by CR, LF or CR LF; `end` says which. Past MAX_LINE_CHARS
// characters the rest is read as a line of its own, the first ending in nothing so the
// file keeps its one line. Returns the length, or -1 at the end of the file.
int read_line(FILE* file, char* out, uint8_t& end) {
    int length = 0;
    bool any = false;
    end = LINE_END_NONE;
    for (;;) {
        const int c = std::getc(file);
        if (c == EOF) return any ? length : -1;
        any = true;
        if (c == '\n') {
            end = LINE_END_LF;
            return length;
        }
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                end = LINE_END_CRLF;
            } else {
                if (next != EOF) std::ungetc(next, file);
                end = LINE_END_CR;
            }
            return length;
        }
        if (length == MAX_LINE_CHARS) {
            std::ungetc(c, file);
            return length;
        }
        out[length++] = char(c);
    }
}

const char* line_end_bytes(uint8_t end) {
    switch (end) {
        case LINE_END_NONE: return "";
        case LINE_END_LF: return "\n";
        case LINE_END_CR: return "\r";
        default: return "\r\n";
    }
}

bool write_all(FILE* file, const char* bytes, size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

}  // namespace

EditorBuffer& editor_buffer() {
    if (!document) {
        document = new EditorBuffer{};
        document->lines.reserve(64);
        document->lines.push_back(EditorLine{});
        document->line_count = 1;
        document->paragraph_buffer.resize(MAX_LINE_LENGTH);
    }
    return *document;
}

std::vector<std::string>& editor_clipboard() { return clipboard; }

const char* editor_line_text(int line) {
    const EditorBuffer& d = doc();
    if (line < 0 || line >= d.line_count || !d.lines[size_t(line)].text) return "";
    return d.lines[size_t(line)].text;
}

int editor_line_length(int line) {
    const EditorBuffer& d = doc();
    if (line < 0 || line >= d.line_count) return 0;
    return d.lines[size_t(line)].length;
}

void editor_clear(const char* path) {
    EditorBuffer& d = doc();
    for (EditorLine& line : d.lines) free_line(line);
    d.lines.clear();
    d.lines.push_back(EditorLine{});
    d.line_count = 1;
    d.top_line = d.left_column = 0;
    d.cursor_line = d.cursor_column = 0;
    d.preferred_column = 0;
    d.stick_to_end = false;
    d.cursor_moving = false;
    d.selection_active = false;
    d.selection_start_line = d.selection_start_column = 0;
    d.selection_end_line = d.selection_end_column = 0;
    d.modified = false;
    d.line_end = LINE_END_CRLF;
    std::snprintf(d.loaded_path, sizeof d.loaded_path, "%s", path_fits(path) ? path : "");
}

int editor_load_file(const char* path) {
    editor_clear(path);
    if (!path_fits(path)) return 1;
    // The line table bounds what is read.
    FILE* file = open_regular_file(path, ANY_SIZE);
    if (!file) return 1;
    EditorBuffer& d = doc();
    d.lines.clear();  // editor_clear left one absent line: nothing to free
    d.line_count = 0;
    char raw[MAX_LINE_LENGTH];
    char text[MAX_LINE_LENGTH];
    int length;
    uint8_t end;
    bool first_end = true;
    while ((length = read_line(file, raw, end)) >= 0) {
        if (first_end && end != LINE_END_NONE) {
            d.line_end = end;
            first_end = false;
        }
        int n = 0;
        for (int i = 0; i < length && n < MAX_LINE_CHARS; ++i) {
            const char c = raw[i];
            if (c == '\t' && d.tab_expansion) {
                for (int k = 0; k < TAB_WIDTH && n < MAX_LINE_CHARS; ++k) text[n++] = ' ';
            } else {
                // Other control characters are kept, so the file reads back the same;
                // only a NUL, which would end the line's text, becomes a space.
                text[n++] = c == '\0' ? ' ' : c;
            }
        }
        if (!append_wrapped(text, n, end)) break;
    }
    std::fclose(file);
    if (d.line_count == 0) insert_lines(0, 1);
    d.modified = false;
    return 0;
}

int editor_save_file(const char* path) {
    if (!path_fits(path)) return 1;
    EditorBuffer& d = doc();
    const bool comment = is_comment_file(path);
    if (d.line_count == 0 || (d.line_count == 1 && d.lines[0].length == 0)) {
        if (std::remove(path) != 0 && errno != ENOENT) return 1;
        d.modified = false;
        if (comment) app_state.comment_present = 0;
        return 0;
    }
    // Written beside the file and renamed over it when complete, so a failed write keeps the old one.
    // Every line as it was read: its text, the blanks the wrap took out, and its own line end.
    const int result = replace_file(path, "wb", [&d](FILE* file) {
        bool ok = true;
        for (int i = 0; i < d.line_count && ok; ++i) {
            const EditorLine& line = d.lines[size_t(i)];
            ok = write_all(file, line.text, line.length) && write_all(file, line.gap.data(), line.gap.size());
            if (ok && !line.soft_break) {
                const char* end = line_end_bytes(line.line_end == LINE_END_DOCUMENT ? d.line_end : line.line_end);
                ok = write_all(file, end, std::strlen(end));
            }
        }
        return ok;
    });
    if (result != 0) return 1;
    d.modified = false;
    if (comment) app_state.comment_present = 1;
    return 0;
}

namespace {

// Inserts up to `count` bytes at column, padding with spaces up to it; returns how many fit.
int insert_text(int line_index, int column, const char* bytes, int count) {
    EditorBuffer& d = doc();
    if (line_index < 0 || line_index >= d.line_count || column < 0 || count <= 0) return 0;
    EditorLine& line = d.lines[size_t(line_index)];
    const int start = column > line.length ? column : line.length;
    if (start + 1 > MAX_LINE_CHARS) return 0;
    if (start + count > MAX_LINE_CHARS) count = MAX_LINE_CHARS - start;
    if (!reserve_line(line, start + count)) return 0;
    if (column > line.length) {
        // Past the end of a paragraph the padding is first its own trailing blanks.
        int from_gap = 0;
        if (!line.soft_break) {
            from_gap = std::min(int(line.gap.size()), column - line.length);
            std::memcpy(line.text + line.length, line.gap.data(), size_t(from_gap));
            line.gap.erase(0, size_t(from_gap));
        }
        std::memset(line.text + line.length + from_gap, ' ', size_t(column - line.length - from_gap));
    } else std::memmove(line.text + column + count, line.text + column, size_t(line.length - column));
    std::memcpy(line.text + column, bytes, size_t(count));
    line.length = uint16_t(start + count);
    line.text[line.length] = '\0';
    edited();
    return count;
}

// Joins line onto line - 1 without touching the cursor. What is removed is the one
// character between them: a hard line's end, or the last blank of a soft break's gap.
bool join_onto_previous(int line_index) {
    EditorBuffer& d = doc();
    if (line_index <= 0 || line_index >= d.line_count) return false;
    EditorLine& prev = d.lines[size_t(line_index - 1)];
    EditorLine& line = d.lines[size_t(line_index)];
    std::string joint = prev.gap;
    if (prev.soft_break && !joint.empty()) joint.pop_back();
    const int added = int(joint.size()) + line.length;
    if (prev.length + added > MAX_LINE_CHARS) return false;
    if (added) {
        if (!reserve_line(prev, prev.length + added)) return false;
        std::memcpy(prev.text + prev.length, joint.data(), joint.size());
        if (line.length) std::memcpy(prev.text + prev.length + joint.size(), line.text, line.length);
        prev.length = uint16_t(prev.length + added);
        prev.text[prev.length] = '\0';
    }
    prev.soft_break = line.soft_break;
    prev.gap = std::move(line.gap);
    prev.line_end = line.line_end;
    remove_lines(line_index, 1);
    edited();
    return true;
}

void truncate_line(EditorLine& line, int length) {
    if (length >= line.length) return;
    line.length = uint16_t(length);
    line.text[length] = '\0';
}

}  // namespace

bool insert_char(int line, int column, uint32_t character) {
    uint8_t byte;
    if (character > 0xFF) {
        if (character > 0xFFFF) return false;
        byte = latin1_from_utf8(uint8_t(character >> 8), uint8_t(character));
    } else {
        byte = uint8_t(character);
    }
    if (byte == 0) return false;
    const char c = char(byte);
    return insert_text(line, column, &c, 1) == 1;
}

bool delete_char_before(int column) {
    EditorBuffer& d = doc();
    EditorLine& line = d.lines[size_t(d.cursor_line)];
    if (column <= 0 || column > line.length) return false;
    std::memmove(line.text + column - 1, line.text + column, size_t(line.length - column + 1));
    --line.length;
    edited();
    return true;
}

bool delete_char_at(int column) {
    EditorBuffer& d = doc();
    EditorLine& line = d.lines[size_t(d.cursor_line)];
    if (column < 0 || column >= line.length) return false;
    std::memmove(line.text + column, line.text + column + 1, size_t(line.length - column));
    --line.length;
    edited();
    return true;
}

bool split_line(int line_index, int column) {
    EditorBuffer& d = doc();
    if (line_index < 0 || line_index >= d.line_count || column < 0) return false;
    if (!insert_lines(line_index + 1, 1)) return false;
    EditorLine& line = d.lines[size_t(line_index)];
    EditorLine& next = d.lines[size_t(line_index + 1)];
    if (column < line.length) {
        if (!set_line_text(next, line.text + column, line.length - column)) {
            remove_lines(line_index + 1, 1);
            return false;
        }
        truncate_line(line, column);
    }
    next.soft_break = line.soft_break;
    next.gap = std::move(line.gap);
    line.gap.clear();
    next.line_end = line.line_end;
    line.soft_break = false;
    line.line_end = LINE_END_DOCUMENT;
    edited();
    return true;
}

bool join_lines(int line) {
    EditorBuffer& d = doc();
    if (line <= 0 || line >= d.line_count) return false;
    const int joint = d.lines[size_t(line - 1)].length;
    if (!join_onto_previous(line)) return false;
    editor_move_cursor(line - 1, joint);
    return true;
}

bool clear_cursor_line() {
    EditorBuffer& d = doc();
    EditorLine& line = d.lines[size_t(d.cursor_line)];
    const bool had_text = line.length > 0;
    if (had_text) truncate_line(line, 0);
    if (had_text) d.modified = true;
    d.selection_active = false;
    editor_move_cursor(d.cursor_line, 0);
    return had_text;
}

void reflow_paragraph(int line) {
    EditorBuffer& d = doc();
    if (line < 0 || line >= d.line_count) return;
    const int count = d.line_count;
    reflow_at(line);
    // A selection held across a change of lines would name lines that moved or are gone.
    if (d.line_count != count) d.selection_active = false;
    follow_cursor();
}

void copy_selection() {
    EditorBuffer& d = doc();
    if (!d.selection_active) return;
    const int sl = d.selection_start_line, sc = d.selection_start_column;
    const int el = d.selection_end_line, ec = d.selection_end_column;
    if (sl == el && sc == ec) return;
    clipboard.clear();
    auto piece = [](int line, int from, int to) {  // characters from..to - 1, limited to the text
        const int length = editor_line_length(line);
        if (to > length) to = length;
        if (from >= to) return std::string();
        return std::string(editor_line_text(line) + from, size_t(to - from));
    };
    if (sl == el) {
        clipboard.push_back(piece(sl, sc, ec + 1));
        return;
    }
    clipboard.push_back(piece(sl, sc, MAX_LINE_LENGTH));
    for (int l = sl + 1; l < el; ++l) clipboard.push_back(piece(l, 0, MAX_LINE_LENGTH));
    clipboard.push_back(piece(el, 0, ec + 1));
}

void cut_selection() {
    EditorBuffer& d = doc();
    if (!d.selection_active) return;
    const int sl = d.selection_start_line, sc = d.selection_start_column;
    const int el = d.selection_end_line, ec = d.selection_end_column;
    copy_selection();
    d.selection_active = false;
    if (sl == el && sc == ec) return;
    EditorLine& first = d.lines[size_t(sl)];
    if (sl == el) {
        const int from = sc, to = ec + 1 < first.length ? ec + 1 : first.length;
        if (from >= to) return;  // the range lies past the end of the text
        std::memmove(first.text + from, first.text + to, size_t(first.length - to + 1));
        first.length = uint16_t(first.length - (to - from));
    } else {
        truncate_line(first, sc);
        first.gap.clear();  // inside the cut range
        EditorLine& last = d.lines[size_t(el)];
        const int keep_from = ec + 1 < last.length ? ec + 1 : last.length;
        if (keep_from > 0) {
            std::memmove(last.text, last.text + keep_from, size_t(last.length - keep_from + 1));
            last.length = uint16_t(last.length - keep_from);
        }
        remove_lines(sl + 1, el - sl - 1);
        join_onto_previous(sl + 1);
    }
    edited();
    d.cursor_line = sl;
    d.cursor_column = sc;
    reflow_at(sl);
    editor_move_cursor(d.cursor_line, d.cursor_column);
}

void paste_clipboard() {
    EditorBuffer& d = doc();
    if (clipboard.empty()) return;
    d.selection_active = false;
    const int start_line = d.cursor_line;
    int line = d.cursor_line, column = d.cursor_column;
    for (size_t i = 0; i < clipboard.size(); ++i) {
        if (i > 0) {
            if (!split_line(line, column)) break;
            ++line;
            column = 0;
        }
        const std::string& piece = clipboard[i];
        column += insert_text(line, column, piece.data(), int(piece.size()));
    }
    d.cursor_line = line;
    d.cursor_column = column;
    // Every paragraph from the paste's start to its end may need new breaks; the last first,
    // so the cursor is carried through each.
    int l = reflow_at(d.cursor_line) - 1;
    while (l >= start_line) l = reflow_at(l) - 1;
    editor_move_cursor(d.cursor_line, d.cursor_column);
}

void editor_move_cursor(int line, int column) {
    EditorBuffer& d = doc();
    const int old_line = d.cursor_line;
    d.cursor_line = line;
    d.cursor_column = column;
    follow_cursor();
    if (d.selection_active) update_selection(old_line, d.cursor_line, d.cursor_column);
    d.cursor_moving = true;
}

void editor_set_selection(bool on) {
    EditorBuffer& d = doc();
    d.selection_active = on;
    if (!on) return;
    d.selection_start_line = d.selection_end_line = d.cursor_line;
    d.selection_start_column = d.selection_end_column = d.cursor_column;
}

bool editor_in_selection(int line, int column) {
    const EditorBuffer& d = doc();
    return d.selection_active &&
           !before(line, column, d.selection_start_line, d.selection_start_column) &&
           !before(d.selection_end_line, d.selection_end_column, line, column);
}
