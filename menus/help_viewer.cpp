/*
 * Shows a text file by drawing 24 lines from help_top on and moving that line with the buttons.
 * The lines are read on the first opening and kept in memory, so load_help_lines has to run before
 * a page is drawn.
 */
#include "menus/help_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "app/text_file.h"
#include "host/buttons.h"
#include "menus/menu_kit.h"

int help_line_count = -1;
int help_top = 0;

namespace {

constexpr int LINE_SIZE = 512;
constexpr int HELP_COLUMNS = 53;

std::vector<std::string> help_lines;

// One line of at most LINE_SIZE - 1 characters; the rest of a longer one is dropped.
bool read_line(FILE* file, char* line) { return read_text_line(file, line, LINE_SIZE); }

}  // namespace

// A missing file becomes a one-line text, so the viewer needs no error path and does not try
// again. An empty file leaves the count at 0, and load_help_lines reads it again next time.
void load_help_file(const char* path) {
    help_top = 0;
    help_lines.clear();
    FILE* file = open_regular_file(path, TEXT_FILE_MAX);
    if (!file) {
        help_lines.emplace_back("no help file found !");
        help_line_count = 1;
        return;
    }
    char line[LINE_SIZE];
    while (int(help_lines.size()) < MAX_HELP_LINES && read_line(file, line)) help_lines.emplace_back(line);
    std::fclose(file);
    help_line_count = int(help_lines.size());
}

void load_help_lines() {
    if (help_line_count > 0) return;
    load_help_file("./help.txt");
}

// The pointer belongs to help_lines and holds only until the next load.
const char* help_line(int index) {
    if (index < 0 || index >= int(help_lines.size())) return nullptr;
    return help_lines[size_t(index)].c_str();
}

bool help_viewer_act(uint32_t buttons) {
    if (buttons & BUTTON_SELECT) return true;
    if (buttons & BUTTON_UP) {
        if (help_top > 0) --help_top;
    } else if (buttons & BUTTON_DOWN) {
        if (help_top + 1 < help_line_count) ++help_top;
    } else if (buttons == BUTTON_LEFT) {
        help_top = help_top > HELP_PAGE_ROWS ? help_top - HELP_PAGE_ROWS : 0;
    } else if (buttons == BUTTON_RIGHT) {
        // With 60 lines, RIGHT goes from 0 to 24 to 48 and stops, since 48 + 25 is past the end.
        if (help_top + HELP_PAGE_ROWS + 1 < help_line_count) help_top += HELP_PAGE_ROWS;
    }
    return false;
}

void draw_help_page() {
    draw_help_background();
    const uint16_t colour = menu_colour(COLOUR_CURSOR);
    char text[LINE_SIZE];
    for (int row = 0; row < HELP_PAGE_ROWS; ++row) {
        // Rows past the end of the text get null here and are drawn as blanks.
        const char* line = help_line(help_top + row);
        std::snprintf(text, sizeof text, "%s", line ? line : "");
        pad_with_spaces(text, HELP_COLUMNS);
        draw_text(0, row * FONT_HEIGHT, text, colour);
    }
}

int run_help_viewer() {
    wait_host_release();
    load_help_lines();
    MenuStep step = MENU_START;
    for (;;) {
        draw_help_page();
        flip_screen();
        if (help_viewer_act(menu_next(step, MenuWait::PRESSED).buttons)) {
            wait_host_release();
            return 1;
        }
    }
}
