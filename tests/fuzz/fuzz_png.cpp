// Arbitrary bytes as a PNG picture loaded into the screen-sized and the thumbnail surfaces.
#include <cstdint>

#include "app/app_state.h"
#include "app/graphics.h"
#include "fuzz_support.h"
#include "frontend_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratch_path("picture.png");
    static SDL_Surface* const screen = fuzz::make_surface(SCREEN_WIDTH, SCREEN_HEIGHT);
    static SDL_Surface* const thumbnail = fuzz::make_surface(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
    fuzz::write_file(path, data, size);
    load_png_into_surface(screen, path.c_str());
    load_png_into_surface(thumbnail, path.c_str());
    return 0;
}
