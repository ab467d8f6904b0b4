#pragma once
// The full-screen text editor (comments, the cheat import list).

void run_editor(const char* path);
void draw_editor();
