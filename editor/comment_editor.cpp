#include "editor/comment_editor.h"

#include <cstdio>

#include "app/services.h"
#include "editor/editor.h"
#include "editor/editor_buffer.h"

bool comment_file_path(char* out, size_t size) { return game_file(out, size, "txt", "txt"); }

void run_comment_editor() {
    char path[EDITOR_PATH_LENGTH + 1];
    // A name too long for a path has no file to edit.
    if (!comment_file_path(path, sizeof path)) return;
    run_editor(path);
}
