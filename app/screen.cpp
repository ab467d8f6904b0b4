#include "app/screen.h"

#include <SDL/SDL.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"
#include "core/Maria.h"
#include "core/Palette.h"
#include "core/Region.h"
#include "core/Zenthorix.h"
#include "input/bixmor.h"

namespace {

// Speed limiter in microseconds, so the fraction of 1000000 / N is carried.
uint64_t next_frame_us = 0;
// The limiter sleeps until this long before the deadline and waits out the rest:
// a sleep may overshoot by a scheduler tick, a short spin does not.
constexpr uint64_t SPIN_US = 1000;
int fps_frame_count;
uint32_t fps_next_second;
int screenshot_countdown;

uint64_t now_us() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

// Sleeps (the handheld's one core idles) until SPIN_US before deadline, then polls.
uint64_t wait_until(uint64_t deadline) {
    uint64_t now = now_us();
    if (deadline > now + SPIN_US) {
        const uint64_t nap = deadline - now - SPIN_US;
        timespec span = {time_t(nap / 1000000u), long(nap % 1000000u) * 1000};
        while (nanosleep(&span, &span) != 0 && errno == EINTR) {
        }
        const uint64_t woke = now_us();
        limiter_slept_us += woke - now;
        now = woke;
    }
    while (now < deadline) now = now_us();
    return now;
}

// MARIA writes each row it changes straight into the screen. Anything that draws
// over the picture (menus, the on-screen keyboard, clearing) has every row written
// again before the next frame is shown.
bool shown_valid;
int stale_top_rows;  // rows the clock/fps line covered, written again whatever they hold

int picture_top = 8;  // screen row of the first line shown: the fps line's overlap

void convert_picture() {
    const Rect& visible = Region::visible_area;
    const PicturePlacement placement = picture_placement();
    int width = int(visible.right - visible.left + 1);
    const int height = placement.rows;
    picture_top = placement.screen_row;
    // Never write outside the screen, whatever the region asks for.
    if (width > SCREEN_WIDTH) width = SCREEN_WIDTH;
    width &= ~3;
    Maria::HostTarget target;
    target.pitch = uint32_t(screen_surface->pitch / 2);
    target.pixels = static_cast<uint16_t*>(screen_surface->pixels) + picture_top * target.pitch;
    target.first_row = placement.first_row;
    target.rows = uint32_t(height);
    target.left = visible.left;
    target.width = uint32_t(width);
    if (!Maria::same_host_target(target)) Maria::set_host_target(&target);
    Maria::repaint_host(0, !shown_valid ? target.rows : stale_top_rows > 0 ? uint32_t(stale_top_rows) : 0);
    // A double-buffered screen shows the other buffer next time: write everything.
    shown_valid = !(screen_surface->flags & SDL_DOUBLEBUF);
    stale_top_rows = 0;
}

// The setting caps nominal frames per second: at the standard's nominal rate (60
// NTSC, 50 PAL) or above it the console runs at its own, clock / (lines x 454
// clocks), 59.96 or 49.92; a lower value scales that.
void limit_speed() {
    const uint64_t nominal = Region::frequency;
    const uint64_t cap = uint64_t(app_state.speed_limiter) < nominal ? uint64_t(app_state.speed_limiter) : nominal;
    const uint64_t numerator = 1000000ull * nominal * Region::scanlines * Zenthorix::CYCLES_PER_LINE;
    const uint64_t denominator = uint64_t(Region::clock_hz) * cap;
    const uint64_t interval = numerator / denominator;
    const uint64_t interval_rem = numerator % denominator;
    static uint64_t remainder;
    const uint64_t now = wait_until(next_frame_us);
    next_frame_us += interval;
    remainder += interval_rem;
    if (remainder >= denominator) {
        remainder -= denominator;
        next_frame_us += 1;
    }
    // After a slow stretch start afresh rather than rushing to catch up.
    if (next_frame_us < now) next_frame_us = now + interval;
}

}  // namespace

uint64_t limiter_slept_us;

namespace {
uint32_t palette_generation;  // of the table the screen colours were built from
constexpr uint32_t MESSAGE_MS = 1000;
constexpr int MESSAGE_Y = 230;  // below the picture but for its last row
char message_text[54];
uint32_t message_until;
}  // namespace

void show_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message_text, sizeof message_text, format, arguments);
    va_end(arguments);
    message_until = SDL_GetTicks() + MESSAGE_MS;
}

const char* shown_message() { return message_text[0] ? message_text : nullptr; }

void invalidate_picture() { shown_valid = false; }

void build_screen_palette() {
    invalidate_picture();
    palette_generation = Palette::generation;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = &Palette::table[i * 3];
        screen_palette[i] = uint16_t(SDL_MapRGB(screen_surface->format, rgb[0], rgb[1], rgb[2]));
    }
    Maria::set_host_palette(screen_palette);
    Maria::keep_frame_buffer(false);  // built when a thumbnail needs it
}

void present_frame() {
    if (app_state.skip_countdown > 0) {
        if (app_state.skip_max_frame != 0) --app_state.skip_countdown;
        return;
    }
    app_state.skip_countdown = app_state.skip_max_frame;

    if (message_text[0] && int32_t(SDL_GetTicks() - message_until) >= 0) {
        // Gone: the strip under it is black again and the picture's rows drawn anew.
        message_text[0] = '\0';
        SDL_Rect strip = {0, Sint16(MESSAGE_Y), Uint16(SCREEN_WIDTH), Uint16(SCREEN_HEIGHT - MESSAGE_Y)};
        SDL_FillRect(screen_surface, &strip, 0);
        invalidate_picture();
    }
    // A reset or a state in the other TV standard brings its own colours.
    if (palette_generation != Palette::generation) build_screen_palette();
    convert_picture();
    if (app_state.speed_limiter != 0) limit_speed();

    if (app_state.view_fps) {
        ++fps_frame_count;
        uint32_t tick = SDL_GetTicks();
        if (fps_next_second < tick) {
            // Whatever a settings file asked for, the estimate must not overflow.
            const int64_t fps = (int64_t(app_state.skip_max_frame) + 1) * fps_frame_count;
            app_state.measured_fps = fps > INT32_MAX ? INT32_MAX : int(fps);
            fps_next_second = tick + 1000;
            fps_frame_count = 0;
        }
    }
    if (keyboard_is_open()) {
        bixmor_move(-10, -65);
        bixmor_draw(app_state.bixmor_trans != 0);
        invalidate_picture();
    }
    if (app_state.view_fps) {
        char line[32];
        std::snprintf(line, sizeof line, "%03d %3d", app_state.applied_cpu_clock,
                      app_state.measured_fps);
        draw_text_opaque(0, 0, line, 0xFFFF, 0);
        stale_top_rows = FONT_HEIGHT - picture_top;  // the line reaches into the picture
    }
    if (message_text[0]) {
        // The menus' notice yellow on black, like their messages.
        const int x = (SCREEN_WIDTH - FONT_WIDTH * int(std::strlen(message_text))) / 2;
        const uint16_t yellow = uint16_t(SDL_MapRGB(screen_surface->format, 255, 255, 0));
        draw_text_opaque(x, MESSAGE_Y, message_text, yellow, 0);
    }
    SDL_Flip(screen_surface);

    if (screenshot_countdown != 0) {
        if (--screenshot_countdown <= 0) {
            take_screenshot();
            screenshot_countdown = 0;
        }
    }
}

void clear_screen() {
    invalidate_picture();
    uint32_t black = SDL_MapRGB(screen_surface->format, 0, 0, 0);
    SDL_FillRect(screen_surface, nullptr, black);
    SDL_Flip(screen_surface);
    SDL_FillRect(screen_surface, nullptr, black);
    SDL_Flip(screen_surface);
}

void request_screenshot() { screenshot_countdown = 10; }

int next_screenshot_number() {
    // The first number without a file, so that no earlier screenshot is replaced.
    for (int n = 0; n < MAX_SCREENSHOTS; ++n) {
        char path[PATH_LENGTH * 2 + 32];
        if (!home_path(path, sizeof path, "scr/screenshot_%d.png", n)) return n;
        struct stat status;
        if (::lstat(path, &status) != 0 && errno == ENOENT) return n;
    }
    return MAX_SCREENSHOTS;
}

void take_screenshot() {
    const int number = next_screenshot_number();
    app_state.screenshot_index = number;
    char path[PATH_LENGTH * 2 + 32];
    if (number >= MAX_SCREENSHOTS) return;
    if (!home_path(path, sizeof path, "scr/screenshot_%d.png", number)) return;
    if (save_surface_png(screen_surface, path)) {
        app_state.screenshot_index = number + 1;
        show_message("Screenshot %d saved", number);  // after the picture, so not in it
    }
}
