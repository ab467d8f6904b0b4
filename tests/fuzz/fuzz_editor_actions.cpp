// A document opened in the text editor, then worked on by a run of keys and button
// presses, as a player at the on-screen keyboard and the buttons could. After every
// step the document must still hold together: lines, cursor, scroll and selection.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/editor.h"
#include "editor/editor_buffer.h"
#include "frontend_support.h"

namespace {

// What the on-screen keyboard can hand the editor: its control values and some characters.
constexpr uint32_t KEYS[] = {9, 10, 14, 17, 18, ' ', 'a', 'Z', '-', '\t', 0xC3A9, 0xC2A0, 3, 127};

// The buttons, START aside: it opens the on-screen keyboard, whose own input has its own target.
constexpr uint32_t BUTTONS[] = {BUTTON_UP,     BUTTON_DOWN,     BUTTON_LEFT, BUTTON_RIGHT,
                                BUTTON_A,      BUTTON_B,        BUTTON_X,    BUTTON_Y,
                                BUTTON_SELECT, BUTTON_LTRIGGER, BUTTON_RTRIGGER};

void check(bool ok) {
    if (!ok) std::abort();
}

void check_document() {
    const EditorBuffer& d = editor_buffer();
    check(d.line_count >= 1 && d.line_count <= MAX_EDITOR_LINES && size_t(d.line_count) <= d.lines.size());
    for (int line = 0; line < d.line_count; ++line) {
        const int length = editor_line_length(line);
        check(length >= 0 && length <= MAX_LINE_CHARS && std::strlen(editor_line_text(line)) == size_t(length));
    }
    check(d.cursor_line >= 0 && d.cursor_line < d.line_count);
    check(d.cursor_column >= 0 && d.cursor_column < MAX_LINE_LENGTH);
    check(d.top_line >= 0 && d.top_line <= d.cursor_line && d.cursor_line < d.top_line + VISIBLE_LINES);
    check(d.left_column >= 0 && d.left_column <= d.cursor_column && d.cursor_column < d.left_column + VISIBLE_COLUMNS);
    if (d.selection_active) {
        check(d.selection_start_line >= 0 && d.selection_end_line < d.line_count);
        check(d.selection_start_line < d.selection_end_line ||
              (d.selection_start_line == d.selection_end_line &&
               d.selection_start_column <= d.selection_end_column));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.txt");
    static bool ready = false;
    if (!ready) {
        fuzz::front_end_defaults();
        fuzz::make_screen();
        ready = true;
    }
    if (size < 1) return 0;
    // The first byte says how much of the rest is the document (in 16-byte steps).
    size_t document = size_t(data[0]) * 16;
    ++data, --size;
    if (document > size) document = size;
    fuzz::write_file(path, data, document);
    editor_clipboard().clear();
    editor_buffer().tab_expansion = false;
    editor_clear("");
    editor_enter(path.c_str());
    check_document();
    data += document, size -= document;

    uint32_t time_us = 1000000;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i], arg = data[i + 1];
        switch (op & 3) {
        case 0:
            editor_key(KEYS[arg % (sizeof KEYS / sizeof KEYS[0])]);
            break;
        case 1: {
            // One button, or one with a trigger held: the editor's combinations.
            uint32_t buttons = BUTTONS[arg % (sizeof BUTTONS / sizeof BUTTONS[0])];
            if (op & 4) buttons |= BUTTON_RTRIGGER;
            else if (op & 8) buttons |= BUTTON_LTRIGGER;
            time_us += 160000;
            editor_act(HostButtons{buttons, time_us});
            break;
        }
        case 2:
            editor_move_cursor(int(op >> 2) * 8 - 16, int(arg) - 8);
            break;
        default:
            if (op & 4) editor_buffer().tab_expansion = !editor_buffer().tab_expansion;
            else editor_save_file(path.c_str());
            break;
        }
        check_document();
    }
    return 0;
}
