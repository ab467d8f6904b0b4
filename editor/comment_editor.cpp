#include "editor/comment_editor.h"

#include <cstdio>

#include "app/app_state.h"
#include "editor/editor.h"
#include "editor/editor_buffer.h"

bool comment_file_path(char* out, size_t size) {
    const int length = std::snprintf(out, size, "%s/txt/%s.txt", app_state.home_dir, app_state.game_name);
    return length >= 0 && size_t(length) < size;
}

void run_comment_editor() {
    char path[EDITOR_PATH_LENGTH + 1];
    // A name too long for a path has no file to edit.
    if (!comment_file_path(path, sizeof path)) return;
    run_editor(path);
}
