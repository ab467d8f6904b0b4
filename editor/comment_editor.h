#pragma once
// The current game's comment, "<home_dir>/txt/<game_name>.txt", in the text editor.
#include <cstddef>

// False when the path doesn't fit in size bytes.
bool comment_file_path(char* out, size_t size);
void run_comment_editor();
