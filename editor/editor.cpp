// Placeholder until the editor lands.
#include "editor/editor.h"
void run_editor(const char*) {}
void draw_editor() {}
