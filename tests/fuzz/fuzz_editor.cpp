// Arbitrary bytes as a comment document opened in the text editor.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "editor/editor_buffer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("default.txt");
    fuzz::write_file(path, data, size);
    if (editor_load_file(path.c_str()) != 0) std::abort();
    const EditorBuffer& buffer = editor_buffer();
    if (buffer.line_count < 1 || buffer.line_count > MAX_EDITOR_LINES ||
        size_t(buffer.line_count) > buffer.lines.size())
        std::abort();
    for (int line = 0; line < buffer.line_count; ++line) {
        const int length = editor_line_length(line);
        if (length < 0 || length > MAX_LINE_CHARS || std::strlen(editor_line_text(line)) != size_t(length))
            std::abort();
    }
    // The cursor to the very end and back, as opening and reading it would.
    editor_move_cursor(buffer.line_count - 1, editor_line_length(buffer.line_count - 1));
    editor_move_cursor(0, 0);
    return 0;
}
