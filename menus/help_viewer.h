#pragma once
// "./help.txt" page by page.
#include <cstdint>

constexpr int MAX_HELP_LINES = 4096;
constexpr int HELP_PAGE_ROWS = 24;

extern int help_line_count;  // -1 until the file has been read
extern int help_top;         // first line shown

int run_help_viewer();  // always 1
void load_help_lines();
void draw_help_page();

// Reads the help text from path (the viewer's own file is "./help.txt").
void load_help_file(const char* path);
const char* help_line(int index);  // null past the end
// One reading of the buttons: moves the page; true when the viewer is to be left.
bool help_viewer_act(uint32_t buttons);
