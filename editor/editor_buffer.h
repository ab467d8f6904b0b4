#pragma once
// The editor's one document: word-wrapped lines, cursor and scrolling, selection,
// clipboard, and its CR LF text file.
#include <cstdint>
#include <string>
#include <vector>

constexpr int MAX_EDITOR_LINES = 50000;
constexpr int MAX_LINE_LENGTH = 2048;
constexpr int MAX_LINE_CHARS = MAX_LINE_LENGTH - 1;  // the last byte is the terminator
constexpr int WRAP_WIDTH = 53;
constexpr int VISIBLE_COLUMNS = 53;
constexpr int VISIBLE_LINES = 24;
constexpr int TAB_WIDTH = 4;
constexpr int EDITOR_PATH_LENGTH = 255;

// How a hard line ends in the file. A line made in the editor ends as the document does.
enum LineEnd : uint8_t { LINE_END_DOCUMENT, LINE_END_NONE, LINE_END_CRLF, LINE_END_LF, LINE_END_CR };

struct EditorLine {
    char* text;         // owned, NUL-terminated; null while the line was never written
    uint16_t length;
    uint16_t capacity;  // characters held without reallocation (the array has one byte more)
    bool soft_break;    // ended by word wrap: continues in the next line after its gap
    // The blanks the wrap took out after the text (none when a word was cut), and on a
    // paragraph's last line its trailing blanks: written back as they were read.
    std::string gap;
    uint8_t line_end;   // a LineEnd, for a hard line
};

struct EditorBuffer {
    std::vector<EditorLine> lines;  // line_count entries, grown as lines are made
    int line_count;
    std::vector<char> paragraph_buffer;
    int top_line, left_column;
    int cursor_line, cursor_column;
    int preferred_column;
    bool stick_to_end;
    bool blink_on;
    uint32_t blink_time_ms;
    bool cursor_moving;
    bool selection_active;
    int selection_start_line, selection_start_column;
    int selection_end_line, selection_end_column;  // the end column is included
    bool modified;
    bool tab_expansion;
    uint8_t line_end;  // the file's own line end (its first), CR LF for a new document
    char loaded_path[EDITOR_PATH_LENGTH + 1];
};

// Created with one empty line at the first call.
EditorBuffer& editor_buffer();
// One piece per copied line; a paste puts a line break between pieces.
std::vector<std::string>& editor_clipboard();

// The text of a line, "" for an absent one or one past the end.
const char* editor_line_text(int line);
int editor_line_length(int line);

void editor_clear(const char* path);
int editor_load_file(const char* path);  // 0 read, 1 cannot be opened
// Writes the lines back as they were read, apart from what was edited.
int editor_save_file(const char* path);  // 0 written (or deleted when empty), 1 failure

// Edits: each returns whether the text changed. A line never grows past
// MAX_LINE_CHARS: an insertion that doesn't fit and a join that would overflow are refused.
// character is a byte, or a two-byte UTF-8 code (lead << 8 | next) of U+0080..U+00FF.
bool insert_char(int line, int column, uint32_t character);
bool delete_char_before(int column);  // on the cursor line
bool delete_char_at(int column);      // on the cursor line
bool split_line(int line, int column);
bool join_lines(int line);  // line onto line - 1; the cursor goes to the joint
bool clear_cursor_line();
void reflow_paragraph(int line);

void copy_selection();
void cut_selection();
void paste_clipboard();

// Cursor: clamps, scrolls, keeps the goal column and, with selection mode on, the range.
void editor_move_cursor(int line, int column);
void editor_set_selection(bool on);
bool editor_in_selection(int line, int column);
