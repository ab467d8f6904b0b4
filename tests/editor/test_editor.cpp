#include <SDL/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "app/services.h"
#include "editor/comment_editor.h"
#include "editor/editor.h"
#include "editor_support.h"
#include "input/bixmor.h"
#include "support/screen.h"

using namespace editor_test;

namespace {

using Lines = std::vector<std::string>;

// What the editor loop reads: one reading per step of the script, 200 ms apart so each
// acts; past its end the last buttons stay held, or, when none are, SELECT leaves.
struct Script {
    std::vector<uint32_t> readings;
    size_t next = 0;
    uint32_t held = 0;
    uint32_t time = 0;
} script;

bool scripted_buttons(HostButtons& out) {
    script.time += 200000;
    out.time_us = script.time;
    if (script.next < script.readings.size()) out.buttons = script.readings[script.next++];
    else out.buttons = script.held ? script.held : uint32_t(BUTTON_SELECT);
    return out.buttons != 0;
}

void push_key(uint32_t button, bool down) {
    script.held = down ? script.held | button : script.held & ~button;
    script.readings.push_back(script.held);
}

// A reading with nothing changed.
void push_nothing() { script.readings.push_back(script.held); }

void push_press(uint32_t button) {
    push_key(button, true);
    push_key(button, false);
}

void drain_events() {
    HostButtons b;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    read_host_buttons(b);
    ASSERT_EQ(b.buttons, 0u) << "a test left a button held";
    script = Script{};
}

EditorOutcome act(uint32_t buttons) { return editor_act(HostButtons{buttons, 0}); }

// A press as the loop sees it: the new state, then the release.
EditorOutcome press(uint32_t buttons) {
    const EditorOutcome outcome = act(buttons);
    act(0);
    return outcome;
}

uint16_t pixel(int x, int y) { return static_cast<uint16_t*>(screen_surface->pixels)[y * screen_surface->pitch / 2 + x]; }

bool glyph_bit(uint8_t c, int row, int col) { return FONT_6X10[c * FONT_HEIGHT + row] & (0x20 >> col); }

class EditorLoopTest : public EditorTest {
protected:
    static void SetUpTestSuite() {
        test_screen::open();
        select_font_6x10();
        bixmor_attach(screen_surface);
    }
    static void TearDownTestSuite() { test_screen::close(); }
    void SetUp() override {
        EditorTest::SetUp();
        drain_events();
        bixmor_reset_state();
        button_source = scripted_buttons;
    }
    void TearDown() override {
        button_source = read_host_buttons;
        EditorTest::TearDown();
    }
    // Opens a document file in the editor, cursor at (line, column).
    std::string open(const std::string& bytes, int line = 0, int column = 0) {
        const std::string path = load(bytes);
        editor_enter(path.c_str());
        editor_move_cursor(line, column);
        return path;
    }
    void expect_cursor(int line, int column) {
        EXPECT_EQ(editor_buffer().cursor_line, line);
        EXPECT_EQ(editor_buffer().cursor_column, column);
    }
};

const char* const MOVES_DOC = "hello world\nhi\n\nlast line here\n";

}  // namespace

TEST_F(EditorLoopTest, CursorButtons) {
    struct Case {
        int line, column;
        uint32_t buttons;
        int to_line, to_column;
    };
    constexpr uint32_t R = BUTTON_RTRIGGER, L = BUTTON_LTRIGGER;
    const Case cases[] = {
        {0, 8, BUTTON_UP, 0, 8},            // no line above
        {0, 8, BUTTON_DOWN, 1, 2},          // a shorter line: its end
        {3, 9, BUTTON_DOWN, 3, 9},          // no line below
        {0, 11, BUTTON_RIGHT, 1, 0},        // end of a line: the next one
        {3, 14, BUTTON_RIGHT, 3, 15},       // the last line: into empty space
        {1, 0, BUTTON_LEFT, 0, 11},         // start of a line: end of the previous
        {0, 0, BUTTON_LEFT, 0, 0},
        {2, 3, BUTTON_LEFT, 2, 0},          // a line never written
        {0, 2, R | BUTTON_RIGHT, 0, 6},     // next word
        {0, 6, R | BUTTON_RIGHT, 0, 11},    // ... or the end of the line
        {0, 11, R | BUTTON_RIGHT, 0, 11},
        {0, 8, R | BUTTON_LEFT, 0, 6},      // start of this word
        {0, 6, R | BUTTON_LEFT, 0, 0},      // start of the previous one
        {3, 0, R | BUTTON_UP, 0, 0},        // page up, clamped
        {0, 4, R | BUTTON_DOWN, 3, 4},      // page down, column kept
        {3, 5, L | BUTTON_UP, 0, 0},        {3, 5, L | BUTTON_X, 0, 0},
        {0, 5, L | BUTTON_DOWN, 3, 0},      {0, 5, L | BUTTON_B, 3, 0},
        {3, 2, L | BUTTON_RIGHT, 3, 14},    {3, 2, L | BUTTON_A, 3, 14},
        {3, 9, L | BUTTON_LEFT, 3, 0},      {3, 9, L | BUTTON_Y, 3, 0},
        {0, 3, L | BUTTON_UP | BUTTON_A, 0, 0},  // the d-pad is tested first
    };
    for (const Case& c : cases) {
        open(MOVES_DOC, c.line, c.column);
        SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column) + " buttons " + std::to_string(c.buttons));
        editor_buffer().cursor_moving = false;
        EXPECT_EQ(press(c.buttons), EditorOutcome::STAY);
        expect_cursor(c.to_line, c.to_column);
        EXPECT_FALSE(editor_buffer().modified);
    }
}

TEST_F(EditorLoopTest, EndOfLineSticksForVerticalMoves) {
    open(MOVES_DOC, 0, 3);
    press(BUTTON_LTRIGGER | BUTTON_RIGHT);
    expect_cursor(0, 11);
    press(BUTTON_DOWN);
    press(BUTTON_DOWN);
    press(BUTTON_DOWN);
    expect_cursor(3, 14);
    // Without it the column follows the line ends it met.
    open(MOVES_DOC, 0, 10);
    press(BUTTON_RIGHT);
    press(BUTTON_DOWN);
    press(BUTTON_DOWN);
    press(BUTTON_DOWN);
    expect_cursor(3, 0);
}

TEST_F(EditorLoopTest, EditingButtons) {
    struct Case {
        const char* name;
        int line, column;
        uint32_t buttons;
        Lines lines;
        int to_line, to_column;
    };
    const Case cases[] = {
        {"X deletes before", 0, 5, BUTTON_X, {"hell world", "hi"}, 0, 4},
        {"X at column 0 joins", 1, 0, BUTTON_X, {"hello worldhi"}, 0, 11},
        {"Y deletes at", 0, 0, BUTTON_Y, {"ello world", "hi"}, 0, 0},
        {"Y at the end joins", 0, 11, BUTTON_Y, {"hello worldhi"}, 0, 11},
        {"A past the end pads", 1, 5, BUTTON_A, {"hello world", "hi    "}, 1, 6},
        {"B splits", 0, 5, BUTTON_B, {"hello", " world", "hi"}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("hello world\nhi\n", c.line, c.column);
        EXPECT_EQ(press(c.buttons), EditorOutcome::STAY);
        EXPECT_EQ(document_lines(), c.lines);
        expect_cursor(c.to_line, c.to_column);
        EXPECT_TRUE(editor_buffer().modified);
    }
    // Backspace at the very start changes nothing.
    open("hello world\nhi\n");
    press(BUTTON_X);
    EXPECT_EQ(document_lines(), (Lines{"hello world", "hi"}));
    EXPECT_FALSE(editor_buffer().modified);
}

TEST_F(EditorLoopTest, KeyboardCharacters) {
    struct Case {
        uint32_t key;
        int line, column;
        Lines lines;
        int to_line, to_column;
    };
    const Case cases[] = {
        {9, 0, 5, {"hell world", "hi"}, 0, 4},             // backspace
        {10, 0, 5, {"hello", " world", "hi"}, 1, 0},       // new line
        {14, 0, 5, {"hello\t world", "hi"}, 0, 6},         // tab
        {17, 0, 5, {"", "hi"}, 0, 0},                      // clear the line
        {18, 1, 2, {"hello world", "hi"}, 0, 0},           // start of the text
        {'Z', 0, 5, {"helloZ world", "hi"}, 0, 6},
        {0xC3A9, 1, 2, {"hello world", "hi\xE9"}, 1, 3},
        {3, 0, 5, {"hello world", "hi"}, 0, 5},            // other control values: nothing
        {23, 0, 5, {"hello world", "hi"}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        open("hello world\nhi\n", c.line, c.column);
        editor_key(c.key);
        EXPECT_EQ(document_lines(), c.lines);
        expect_cursor(c.to_line, c.to_column);
    }
    open("hello\n", 0, 5);
    editor_buffer().tab_expansion = true;
    editor_key(14);
    EXPECT_EQ(document_lines(), Lines{"hello    "});
    expect_cursor(0, 9);
}

TEST_F(EditorLoopTest, ClearingALineInsideAParagraphRewrapsIt) {
    std::string words;
    while (words.size() < 248) words += "word ";
    words.resize(248);
    open(words + "\nx5\nx6\nx7\n");
    ASSERT_EQ(document_breaks(), "SSSSHHHH");
    for (int n = 0; n < 3; ++n) {  // line 1 stays inside the paragraph
        editor_move_cursor(1, 0);
        editor_key(17);
    }
    // The paragraph keeps no empty line and every line stays within the wrap.
    for (const std::string& line : document_lines()) {
        EXPECT_FALSE(line.empty());
        EXPECT_LE(line.size(), 53u);
    }
    EXPECT_EQ(document_lines().back(), "x7");
    EXPECT_EQ(document_breaks(), "SHHHH");
    EXPECT_TRUE(editor_buffer().modified);

    // Selecting up across it, reflowing and cutting leaves a sound document.
    editor_move_cursor(editor_buffer().line_count - 1, 0);
    press(BUTTON_RTRIGGER | BUTTON_SELECT);
    for (int i = 0; i < 7; ++i) press(BUTTON_UP);
    press(BUTTON_RTRIGGER | BUTTON_Y);
    press(BUTTON_RTRIGGER | BUTTON_B);
    EXPECT_FALSE(editor_buffer().selection_active);
    EXPECT_EQ(document_lines(), Lines{"7"});  // the end column is included
}

TEST_F(EditorLoopTest, AReflowThatMovesLinesEndsTheSelection) {
    open("ab\ncd\nef\n", 2, 0);
    // A paragraph that is not wrapped as it should be: its reflow joins two lines.
    editor_buffer().lines[0].soft_break = true;
    editor_buffer().lines[0].gap = " ";
    press(BUTTON_RTRIGGER | BUTTON_SELECT);
    press(BUTTON_UP);
    press(BUTTON_RTRIGGER | BUTTON_Y);
    EXPECT_EQ(document_lines(), (Lines{"ab cd", "ef"}));
    EXPECT_FALSE(editor_buffer().selection_active);
    press(BUTTON_RTRIGGER | BUTTON_B);
    EXPECT_EQ(document_lines(), (Lines{"ab cd", "ef"}));
}

TEST_F(EditorLoopTest, OnScreenKeyboardTypesAndKeepsTheCursor) {
    open("hello\n", 0, 5);
    EXPECT_EQ(act(BUTTON_START), EditorOutcome::RELEASED);
    ASSERT_TRUE(editor_keyboard_shown());
    // The d-pad picks the keyboard's group, never moves the text cursor.
    press(BUTTON_DOWN);
    press(BUTTON_LEFT);
    expect_cursor(0, 5);
    // Top-left group of the letters: X is the comma, Y the a.
    act(BUTTON_UP | BUTTON_LEFT);
    act(BUTTON_UP | BUTTON_LEFT | BUTTON_X);
    act(BUTTON_UP | BUTTON_LEFT);
    act(BUTTON_UP | BUTTON_LEFT | BUTTON_Y);
    act(BUTTON_UP | BUTTON_LEFT | BUTTON_Y);  // held: typed once
    act(0);
    EXPECT_EQ(document_lines(), Lines{"hello,a"});
    expect_cursor(0, 7);
    // The numbers: middle-left X is a tab, centre Y clears the line, middle-right X a new line.
    press(BUTTON_LTRIGGER);
    act(BUTTON_LEFT);
    act(BUTTON_LEFT | BUTTON_X);
    act(0);
    EXPECT_EQ(document_lines(), Lines{"hello,a\t"});
    press(BUTTON_RIGHT | BUTTON_X);
    EXPECT_EQ(document_lines(), (Lines{"hello,a\t", ""}));
    expect_cursor(1, 0);
    press(BUTTON_X);  // centre X: backspace joins the lines again
    expect_cursor(0, 8);
    press(BUTTON_Y);
    EXPECT_EQ(document_lines(), Lines{""});
    press(BUTTON_A);  // centre A of the numbers: 5
    press(BUTTON_RIGHT | BUTTON_B);  // start of the text
    expect_cursor(0, 0);
    EXPECT_EQ(document_lines(), Lines{"5"});
    EXPECT_EQ(act(BUTTON_SELECT), EditorOutcome::RELEASED);
    EXPECT_FALSE(editor_keyboard_shown());
    act(0);
    press(BUTTON_RIGHT);  // the cursor keys work again
    expect_cursor(0, 1);
}

TEST_F(EditorLoopTest, SelectionCopyAndPasteWithButtons) {
    open("abcdefgh\n12345678\n", 0, 1);
    constexpr uint32_t R = BUTTON_RTRIGGER;
    EXPECT_EQ(act(R | BUTTON_SELECT), EditorOutcome::RELEASED);
    act(0);
    ASSERT_TRUE(editor_buffer().selection_active);
    press(BUTTON_RIGHT);
    press(BUTTON_RIGHT);
    press(BUTTON_RIGHT);
    press(R | BUTTON_X);
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"bcde"}));
    press(R | BUTTON_SELECT);
    EXPECT_FALSE(editor_buffer().selection_active);
    editor_move_cursor(1, 2);
    press(R | BUTTON_A);
    EXPECT_EQ(document_lines(), (Lines{"abcdefgh", "12bcde345678"}));
    expect_cursor(1, 6);

    // Cut with R + B, and X on a selection cuts too.
    editor_move_cursor(0, 0);
    press(R | BUTTON_SELECT);
    press(BUTTON_RIGHT);
    press(R | BUTTON_B);
    EXPECT_EQ(document_lines(), (Lines{"cdefgh", "12bcde345678"}));
    press(R | BUTTON_SELECT);
    press(BUTTON_DOWN);
    press(BUTTON_X);  // the end column is included: the 1 goes too
    EXPECT_EQ(document_lines(), Lines{"2bcde345678"});
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"cdefgh", "1"}));
    EXPECT_FALSE(editor_buffer().selection_active);
}

TEST_F(EditorLoopTest, LeavingAndQuittingButtons) {
    open("x\n");
    EXPECT_EQ(act(BUTTON_SELECT), EditorOutcome::LEAVE);
    EXPECT_EQ(act(BUTTON_START | BUTTON_LTRIGGER | BUTTON_RTRIGGER), EditorOutcome::QUIT);
    EXPECT_EQ(act(BUTTON_LTRIGGER | BUTTON_SELECT), EditorOutcome::STAY);
    act(0);
}

TEST_F(EditorLoopTest, ReadingsActOnChangesAndRepeatEvery150ms) {
    struct Case {
        uint32_t last_buttons, last_time, buttons, time;
        EditorPoll poll;
    };
    const Case cases[] = {
        {0, 1000, 0, 1000 + 150000, EditorPoll::WAIT},
        {0, 1000, 0, 1000 + 150001, EditorPoll::IDLE},
        {0, 1000, BUTTON_RIGHT, 1001, EditorPoll::ACT},
        {BUTTON_RIGHT, 1000, BUTTON_RIGHT, 1000 + 150000, EditorPoll::WAIT},
        {BUTTON_RIGHT, 1000, BUTTON_RIGHT, 1000 + 150001, EditorPoll::ACT},
        {BUTTON_RIGHT, 1000, 0, 1001, EditorPoll::ACT},
        {BUTTON_RIGHT, 1000, BUTTON_RIGHT | BUTTON_A, 1001, EditorPoll::ACT},
        // The stamps wrap around.
        {BUTTON_RIGHT, 0xFFFFFF00u, BUTTON_RIGHT, 0x00030000u, EditorPoll::ACT},
        {BUTTON_RIGHT, 0xFFFFFF00u, BUTTON_RIGHT, 0x00001000u, EditorPoll::WAIT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor_poll(c.last_buttons, c.last_time, HostButtons{c.buttons, c.time}), c.poll)
            << c.last_buttons << " " << c.buttons << " " << c.time;
    }
}

TEST_F(EditorLoopTest, DrawsTextSelectionAndCursor) {
    // A grey background picture, so inverted cells can be told from plain ones.
    SDL_Surface* grey = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 16,
                                             screen_surface->format->Rmask, screen_surface->format->Gmask,
                                             screen_surface->format->Bmask, 0);
    SDL_FillRect(grey, nullptr, map_rgb(128, 128, 128));
    ASSERT_TRUE(save_surface_png(grey, (dir / "help.png").c_str()));
    SDL_FreeSurface(grey);
    open("A\tb\nsecond\n");

    EditorBuffer& d = editor_buffer();
    d.selection_active = true;
    d.selection_start_line = d.selection_end_line = 0;
    d.selection_start_column = d.selection_end_column = 2;
    d.cursor_line = 1;
    d.cursor_column = 10;
    d.cursor_moving = true;
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    draw_editor();
    fs::current_path(previous);
    ASSERT_NE(current_background, nullptr);

    const uint16_t cyan = map_rgb(0, 255, 255);
    const uint16_t back = map_rgb(128, 128, 128);
    for (int row = 0; row < FONT_HEIGHT; ++row) {
        for (int i = 0; i < FONT_WIDTH; ++i) {
            EXPECT_EQ(pixel(1 + i, row), glyph_bit('A', row, i) ? cyan : back) << row << "," << i;
            EXPECT_EQ(pixel(7 + i, row), glyph_bit(1, row, i) ? cyan : back) << "tab " << row << "," << i;
            EXPECT_EQ(pixel(13 + i, row), glyph_bit('b', row, i) ? back : 0) << "selected " << row << "," << i;
        }
    }
    // The cursor: a bar of 11 rows at the left edge of its cell.
    for (int y = 10; y <= 20; ++y) EXPECT_EQ(pixel(61, y), cyan) << y;
    EXPECT_EQ(pixel(61, 21), back);
    EXPECT_EQ(pixel(62, 15), back);

    // Not moving and blinked off a moment ago: no bar.
    d.cursor_moving = false;
    d.blink_on = false;
    d.blink_time_ms = SDL_GetTicks();
    draw_editor();
    EXPECT_EQ(pixel(61, 15), back);
}

TEST_F(EditorLoopTest, FailedSaveIsShownAndKeepsTheChange) {
    const std::string path = (dir / "missing" / "doc.txt").string();
    editor_enter(path.c_str());
    press(BUTTON_A);
    ASSERT_TRUE(editor_buffer().modified);
    EXPECT_EQ(editor_leave(path.c_str()), 1);
    EXPECT_TRUE(editor_buffer().modified);
    const uint16_t red = map_rgb(255, 0, 0);
    int red_pixels = 0;
    for (int y = EDITOR_MESSAGE_Y; y < EDITOR_MESSAGE_Y + FONT_HEIGHT; ++y)
        for (int x = EDITOR_MESSAGE_X; x < EDITOR_MESSAGE_X + 17 * FONT_WIDTH; ++x) red_pixels += pixel(x, y) == red;
    EXPECT_GT(red_pixels, 30);

    // The text is still there to be written once the folder exists.
    fs::create_directory(dir / "missing");
    EXPECT_EQ(editor_leave(path.c_str()), 0);
    EXPECT_EQ(read_file(path), " \r\n");
    EXPECT_FALSE(editor_buffer().modified);
}

TEST_F(EditorLoopTest, RunLeavesUntouchedFilesAndReopensWhereItWas) {
    const std::string path = (dir / "notes.txt").string();
    write_file(path, "hello world\n");
    push_nothing();
    push_press(BUTTON_RIGHT);
    push_press(BUTTON_RIGHT);
    push_press(BUTTON_SELECT);
    run_editor(path.c_str());
    EXPECT_EQ(read_file(path), "hello world\n") << "nothing changed: not written";
    expect_cursor(0, 2);

    push_nothing();
    push_press(BUTTON_A);
    push_press(BUTTON_SELECT);
    run_editor(path.c_str());
    EXPECT_EQ(read_file(path), "he llo world\n") << "the file's own line end";
    expect_cursor(0, 3);
}

TEST_F(EditorLoopTest, CommentEditorWritesAndDeletesTheGameComment) {
    fs::create_directory(dir / "txt");
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "Racer");
    const fs::path comment = dir / "txt" / "Racer.txt";
    push_nothing();
    push_press(BUTTON_A);
    push_press(BUTTON_SELECT);
    run_comment_editor();
    EXPECT_EQ(read_file(comment), " \r\n");
    EXPECT_EQ(app_state.comment_present, 1);

    push_nothing();
    push_press(BUTTON_X);
    push_press(BUTTON_SELECT);
    run_comment_editor();
    EXPECT_FALSE(fs::exists(comment));
    EXPECT_EQ(app_state.comment_present, 0);

    // A name too long for a path: the editor isn't opened.
    const std::string before = editor_buffer().loaded_path;
    std::memset(app_state.game_name, 'n', 250);
    app_state.game_name[250] = '\0';
    run_comment_editor();
    EXPECT_EQ(editor_buffer().loaded_path, before);
}

TEST_F(EditorLoopTest, QuitWithStartAndTriggersWritesNothingDeathTest) {
    const std::string path = (dir / "notes.txt").string();
    write_file(path, "keep\n");
    EXPECT_EXIT(
        {
            push_nothing();
            push_press(BUTTON_A);
            push_key(BUTTON_LTRIGGER, true);
            push_key(BUTTON_RTRIGGER, true);
            push_key(BUTTON_START, true);
            run_editor(path.c_str());
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(path), "keep\n");
}
