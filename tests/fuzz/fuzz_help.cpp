// Arbitrary bytes as the help file, then paged through and drawn.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "frontend_support.h"
#include "host/buttons.h"
#include "menus/help_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("help.txt");
    fuzz::make_screen();
    fuzz::write_file(path, data, size);
    load_help_file(path.c_str());
    if (help_line_count < 0 || help_line_count > MAX_HELP_LINES) std::abort();
    draw_help_page();
    // Down a page at a time to the end, then one line back up, and the last page drawn.
    for (int page = 0; page * HELP_PAGE_ROWS < help_line_count; ++page) help_viewer_act(BUTTON_RIGHT);
    help_viewer_act(BUTTON_UP);
    draw_help_page();
    return 0;
}
