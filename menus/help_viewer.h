#pragma once
// "./help.txt" page by page.

void run_help_viewer();
int load_help_lines();
void draw_help_page();
