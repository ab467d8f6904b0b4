// The default cartridge on the whole machine: controls in, picture and sound out.
//
// Where things are, from assets/default.s: the line built on line b is in
// FrameBuffer row b - 16, and the first zone of 9 lines gets an extra one (line 16
// loads it without counting it down), so it covers lines 16-25, above the picture,
// and picture line v (line 26 + v) is row v + 10. The reference emulator's picture of frame
// 120 is ours of frame 121 (its BIOS takes a frame), pixel for pixel up to a
// renaming of colours. The zones from v = 0:
// margin 12, title 16, gap 6, subtitle 8, gap 8, sky 14 x 8, gap 6, help 8,
// gap 6, counter 16, gap 6, switches 8, margin 11. One 160-pixel position is
// two FrameBuffer columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Riot.h"
#include "core/Tia.h"
#include "core/Zenthorix.h"

namespace {

constexpr uint16_t COUNTER = 0x1800;
constexpr uint16_t SMILEY_X = 0x40, SMILEY_Y = 0x41;
constexpr uint16_t BACKGRND = 0x20;
constexpr uint16_t P1C1 = 0x25, P2C1 = 0x29, P4C1 = 0x31, P5C1 = 0x35;

constexpr int TITLE_ROW = 22, TITLE_COL = 88;  // title at v 12, position 44
constexpr int SKY_ROW = 60;                     // sky at v 50
constexpr int SKY_ZONES = 14;
constexpr int DIGITS_ROW = 192, DIGITS_COL = 192;  // counter at v 182, digits at 96
constexpr int SWITCH_ROW = 214;                     // switches at v 204

uint8_t ram(uint16_t address) { return Memory::ram_array[address]; }
uint8_t pixel(int row, int col) { return Maria::frame_buffer[row * Maria::FRAME_WIDTH + col]; }

bool in_palette(uint8_t colour, uint16_t first_register) {
    return colour == ram(first_register) || colour == ram(first_register + 1) ||
           colour == ram(first_register + 2);
}

void run(int frames, std::initializer_list<int> held = {}) {
    ConsoleInput input{};
    for (int control : held) input[control] = 1;
    for (int i = 0; i < frames; ++i) Zenthorix::execute_frame(input);
}

// Fresh machine; the first frame sets up, the next ones show the picture.
void boot() {
    Bios::enabled = false;
    ASSERT_TRUE(Cartridge::load_file(DEFAULT_CART));
    Zenthorix::reset();
    run(3);
}

struct Box {
    int top = 1 << 30, left = 1 << 30, bottom = -1, right = -1;
    bool empty() const { return bottom < 0; }
};

// Where the smiley's colours are in the sky rows.
Box smiley_box() {
    Box box;
    for (int row = SKY_ROW; row < SKY_ROW + SKY_ZONES * 8; ++row)
        for (int col = 0; col < int(Maria::FRAME_WIDTH); ++col)
            if (in_palette(pixel(row, col), P1C1)) {
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row);
                box.left = std::min(box.left, col);
                box.right = std::max(box.right, col);
            }
    return box;
}

// Columns of the switch row drawn in the given palette.
std::vector<int> switch_columns(uint16_t palette) {
    std::vector<int> cols;
    for (int row = SWITCH_ROW; row < SWITCH_ROW + 8; ++row)
        for (int col = 0; col < int(Maria::FRAME_WIDTH); ++col)
            if (in_palette(pixel(row, col), palette)) cols.push_back(col);
    return cols;
}

// A 16 x 16 cell of the counter row, digit-coloured pixels only (the shadow
// of the left digit reaches into the right cell).
std::vector<uint8_t> digit_cell(int which) {
    std::vector<uint8_t> cell;
    for (int row = DIGITS_ROW; row < DIGITS_ROW + 16; ++row)
        for (int col = DIGITS_COL + 16 * which; col < DIGITS_COL + 16 * which + 16; ++col) {
            uint8_t c = pixel(row, col);
            cell.push_back(in_palette(c, P2C1) ? c : 0);
        }
    return cell;
}

int nonzero_samples() {
    int n = 0;
    for (int i = 0; i < 524; ++i) n += Tia::buffer[i] != 0;
    return n;
}

}  // namespace

TEST(DefaultCart, SmileyFollowsTheJoystickAndStopsAtTheEdges) {
    // Start at (76, 48); one position or line per frame held.
    struct Case {
        int control, frames, x, y;
    } cases[] = {
        {INPUT_J1_RIGHT, 10, 86, 48}, {INPUT_J1_LEFT, 10, 66, 48}, {INPUT_J1_DOWN, 10, 76, 58},
        {INPUT_J1_UP, 10, 76, 38},    {INPUT_J1_RIGHT, 100, 152, 48}, {INPUT_J1_LEFT, 100, 0, 48},
        {INPUT_J1_DOWN, 70, 76, 96},  {INPUT_J1_UP, 70, 76, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CONSOLE_CONTROL_NAMES[c.control]);
        SCOPED_TRACE(c.frames);
        boot();
        ASSERT_EQ(ram(SMILEY_X), 76);
        ASSERT_EQ(ram(SMILEY_Y), 48);
        run(c.frames, {c.control});
        run(1);  // the frame that shows the last move
        EXPECT_EQ(ram(SMILEY_X), c.x);
        EXPECT_EQ(ram(SMILEY_Y), c.y);
        // 8 x 16 pixels, outlined to the edges of its rows 2-13.
        Box box = smiley_box();
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.left, 2 * c.x);
        EXPECT_EQ(box.right, 2 * c.x + 15);
        EXPECT_EQ(box.top, SKY_ROW + c.y);
        EXPECT_EQ(box.bottom, SKY_ROW + c.y + 15);
    }
}

TEST(DefaultCart, Fire1CountsOncePerPressAndWrapsAfter99) {
    boot();
    EXPECT_EQ(ram(COUNTER), 0);
    run(5, {INPUT_J1_FIRE1});
    run(5);
    EXPECT_EQ(ram(COUNTER), 1);
    run(1, {INPUT_J1_FIRE1});
    run(1);
    run(3, {INPUT_J1_FIRE1});
    EXPECT_EQ(ram(COUNTER), 3);
    run(5, {INPUT_J1_FIRE2});  // the other button does not count
    EXPECT_EQ(ram(COUNTER), 3);

    Memory::ram_array[COUNTER] = 99;  // as a cheat would poke it
    run(1, {INPUT_J1_FIRE1});
    EXPECT_EQ(ram(COUNTER), 0);
}

TEST(DefaultCart, CounterShowsTwoDecimalDigits) {
    boot();
    auto show = [](uint8_t value) {
        Memory::ram_array[COUNTER] = value;
        run(2);
        return std::vector<std::vector<uint8_t>>{digit_cell(0), digit_cell(1)};
    };
    auto seven = show(7), seventy = show(70), fifty = show(50), cheat = show(150);
    EXPECT_NE(seven[0], seven[1]);      // "0" and "7" differ
    EXPECT_EQ(seven[0], seventy[1]);    // the same "0" on either side
    EXPECT_EQ(seven[1], seventy[0]);    // and the same "7"
    EXPECT_EQ(cheat, fifty);            // out of range, shown modulo 100
    EXPECT_EQ(ram(COUNTER), 150);       // but not rewritten
}

TEST(DefaultCart, ButtonsSoundThroughTheTia) {
    boot();
    run(1);
    EXPECT_EQ(nonzero_samples(), 0);

    // FIRE1: channel 0 at volume 15 (60) for the first frame after the press,
    // a square wave high half the time.
    run(1, {INPUT_J1_FIRE1});
    run(1);
    std::vector<uint8_t> ping(Tia::buffer, Tia::buffer + 524);
    EXPECT_GT(nonzero_samples(), 200);
    EXPECT_EQ(*std::max_element(ping.begin(), ping.end()), 60);

    run(30);
    EXPECT_EQ(nonzero_samples(), 0);  // faded out

    run(1, {INPUT_J1_FIRE2});
    run(1);
    std::vector<uint8_t> tone(Tia::buffer, Tia::buffer + 524);
    EXPECT_GT(nonzero_samples(), 200);
    EXPECT_EQ(*std::max_element(tone.begin(), tone.end()), 60);
    EXPECT_NE(tone, ping);
}

TEST(DefaultCart, Fire2ChangesTheSmileyColours) {
    boot();
    uint8_t before[3] = {ram(P1C1), ram(P1C1 + 1), ram(P1C1 + 2)};
    Box first = smiley_box();
    run(3, {INPUT_J1_FIRE2});  // held: one change
    run(1);
    uint8_t after[3] = {ram(P1C1), ram(P1C1 + 1), ram(P1C1 + 2)};
    EXPECT_NE(before[1], after[1]);
    // Drawn in the new colours, where it was.
    Box second = smiley_box();
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.top);
    int old_colour = 0;
    for (int row = SKY_ROW; row < SKY_ROW + SKY_ZONES * 8; ++row)
        for (int col = 0; col < int(Maria::FRAME_WIDTH); ++col)
            old_colour += pixel(row, col) == before[1] && before[1] != after[1];
    EXPECT_EQ(old_colour, 0);
}

TEST(DefaultCart, TitleLettersAreDrawn) {
    boot();
    run(40);  // past the glint, which borrows the text palette
    // Nine 16-column letters, each shaded in all three title colours.
    for (int letter = 0; letter < 9; ++letter) {
        SCOPED_TRACE(letter);
        int seen[3] = {0, 0, 0};
        for (int row = TITLE_ROW; row < TITLE_ROW + 16; ++row)
            for (int col = TITLE_COL + 16 * letter; col < TITLE_COL + 16 * letter + 16; ++col)
                for (int c = 0; c < 3; ++c) seen[c] += pixel(row, col) == ram(P2C1 + c);
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_GT(seen[2], 0);
    }
    // Nothing in the title colours in the margin above it.
    for (int row = 10; row < TITLE_ROW; ++row)
        for (int col = 0; col < int(Maria::FRAME_WIDTH); ++col) ASSERT_FALSE(in_palette(pixel(row, col), P2C1));
}

TEST(DefaultCart, SkyGradientChangesExactlyAtZoneBoundaries) {
    boot();
    // The background of each 8-line sky zone, set by its display-list interrupt.
    const uint8_t sky[SKY_ZONES] = {0x80, 0x80, 0x70, 0x70, 0x71, 0x60, 0x61,
                                    0x62, 0x63, 0x52, 0x53, 0x54, 0x55, 0x56};
    for (int zone = 0; zone < SKY_ZONES; ++zone)
        for (int line = 0; line < 8; ++line) {
            int row = SKY_ROW + 8 * zone + line;
            SCOPED_TRACE(row);
            EXPECT_EQ(pixel(row, 0), sky[zone]);
            EXPECT_EQ(pixel(row, 319), sky[zone]);
        }
    EXPECT_EQ(pixel(SKY_ROW - 1, 0), 0x80);            // gap above: night
    EXPECT_EQ(pixel(SKY_ROW + SKY_ZONES * 8, 0), 0x00);  // ground below
    // The register itself is left with the last zone's colour.
    EXPECT_EQ(ram(BACKGRND), 0x00);
}

TEST(DefaultCart, ConsoleSwitchesLightTheirLabels) {
    // Label columns: box and name from positions 10, 38, 70, 98, 126.
    struct Case {
        int control, first, last;
    } cases[] = {
        {INPUT_RESET, 20, 67}, {INPUT_SELECT, 76, 131}, {INPUT_PAUSE, 140, 187},
        {INPUT_LDIFF, 196, 243}, {INPUT_RDIFF, 252, 299},
    };
    boot();
    EXPECT_TRUE(switch_columns(P5C1).empty());
    EXPECT_FALSE(switch_columns(P4C1).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(CONSOLE_CONTROL_NAMES[c.control]);
        run(2, {c.control});
        std::vector<int> lit = switch_columns(P5C1);
        ASSERT_FALSE(lit.empty());
        for (int col : lit) {
            EXPECT_GE(col, c.first);
            EXPECT_LE(col, c.last);
        }
        // The others stay dim.
        for (int col : switch_columns(P4C1)) EXPECT_TRUE(col < c.first || col > c.last) << col;
        run(2);
        EXPECT_TRUE(switch_columns(P5C1).empty());
    }
}

TEST(DefaultCart, ResetClearsTheCounterAndRecentresTheSmiley) {
    boot();
    run(1, {INPUT_J1_FIRE1});
    run(20, {INPUT_J1_RIGHT, INPUT_J1_DOWN});
    ASSERT_EQ(ram(COUNTER), 1);
    ASSERT_EQ(ram(SMILEY_X), 96);
    run(1, {INPUT_RESET});
    EXPECT_EQ(ram(COUNTER), 0);
    EXPECT_EQ(ram(SMILEY_X), 76);
    EXPECT_EQ(ram(SMILEY_Y), 48);
}
