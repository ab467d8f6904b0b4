#include "editor/editor.h"

#include <SDL/SDL.h>

#include <cstring>

#include "app/app_state.h"
#include "app/graphics.h"
#include "app/services.h"
#include "editor/editor_buffer.h"
#include "input/bixmor.h"
#include "menus/menu_kit.h"

namespace {

bool keyboard_shown = false;

EditorBuffer& doc() { return editor_buffer(); }

int cursor_length() { return editor_line_length(doc().cursor_line); }

void vertical_move(int target) {
    EditorBuffer& d = doc();
    if (target < 0 || target >= d.line_count) return;
    const int length = editor_line_length(target);
    const int column = (d.stick_to_end || length < d.preferred_column) ? length : d.preferred_column;
    editor_move_cursor(target, column);
}

void move_right() {
    EditorBuffer& d = doc();
    if (d.cursor_column >= cursor_length() && d.cursor_line + 1 < d.line_count)
        editor_move_cursor(d.cursor_line + 1, 0);
    else
        editor_move_cursor(d.cursor_line, d.cursor_column + 1);
}

void move_left() {
    EditorBuffer& d = doc();
    if (d.cursor_column == 0) {
        if (d.cursor_line > 0) editor_move_cursor(d.cursor_line - 1, editor_line_length(d.cursor_line - 1));
    } else if (!d.lines[size_t(d.cursor_line)].text) {
        editor_move_cursor(d.cursor_line, 0);  // a line never written has no columns to walk
    } else {
        editor_move_cursor(d.cursor_line, d.cursor_column - 1);
    }
}

// Words are separated by spaces only; neither move leaves the line.
void next_word() {
    EditorBuffer& d = doc();
    const char* text = editor_line_text(d.cursor_line);
    const int length = cursor_length();
    int c = d.cursor_column;
    if (c >= length) return;
    while (c < length && text[c] != ' ') ++c;
    while (c < length && text[c] == ' ') ++c;
    editor_move_cursor(d.cursor_line, c);
}

void previous_word() {
    EditorBuffer& d = doc();
    const char* text = editor_line_text(d.cursor_line);
    int c = d.cursor_column < cursor_length() ? d.cursor_column : cursor_length();
    while (c > 0 && text[c - 1] == ' ') --c;
    while (c > 0 && text[c - 1] != ' ') --c;
    editor_move_cursor(d.cursor_line, c);
}

void backspace() {
    EditorBuffer& d = doc();
    if (d.selection_active) {
        cut_selection();
    } else if (d.cursor_column > 0) {
        const bool changed = delete_char_before(d.cursor_column);
        editor_move_cursor(d.cursor_line, d.cursor_column - 1);
        if (changed) reflow_paragraph(d.cursor_line);
    } else if (join_lines(d.cursor_line)) {
        reflow_paragraph(d.cursor_line);
    }
}

void delete_forward() {
    EditorBuffer& d = doc();
    if (d.selection_active) {
        cut_selection();
    } else if (d.cursor_column < cursor_length()) {
        if (delete_char_at(d.cursor_column)) reflow_paragraph(d.cursor_line);
    } else if (join_lines(d.cursor_line + 1)) {
        reflow_paragraph(d.cursor_line);
    }
}

void type_character(uint32_t value) {
    EditorBuffer& d = doc();
    if (!insert_char(d.cursor_line, d.cursor_column, value)) return;
    editor_move_cursor(d.cursor_line, d.cursor_column + 1);
    reflow_paragraph(d.cursor_line);
}

void new_line() {
    EditorBuffer& d = doc();
    if (!split_line(d.cursor_line, d.cursor_column)) return;
    editor_move_cursor(d.cursor_line + 1, 0);
    reflow_paragraph(d.cursor_line);
}

void tab() {
    EditorBuffer& d = doc();
    const int count = d.tab_expansion ? TAB_WIDTH : 1;
    const uint32_t c = d.tab_expansion ? ' ' : '\t';
    bool any = false;
    for (int i = 0; i < count && insert_char(d.cursor_line, d.cursor_column, c); ++i) {
        editor_move_cursor(d.cursor_line, d.cursor_column + 1);
        any = true;
    }
    if (any) reflow_paragraph(d.cursor_line);
}

void end_of_line() {
    doc().stick_to_end = true;
    editor_move_cursor(doc().cursor_line, cursor_length());
}

void open_keyboard() {
    keyboard_shown = true;
    wait_host_release();
    // The keyboard's own press detection starts from released buttons.
    const HostButtons none{0, 0};
    bixmor_input(none);
}

EditorOutcome act_on_buttons(uint32_t b) {
    EditorBuffer& d = doc();
    const bool start = b & BUTTON_START, left_trigger = b & BUTTON_LTRIGGER, right_trigger = b & BUTTON_RTRIGGER;
    if (start && left_trigger && right_trigger) return EditorOutcome::QUIT;
    if (start) {
        open_keyboard();
        return EditorOutcome::RELEASED;
    }
    if (right_trigger) {
        if (b & BUTTON_UP) editor_move_cursor(d.cursor_line - VISIBLE_LINES, d.cursor_column);
        else if (b & BUTTON_DOWN) editor_move_cursor(d.cursor_line + VISIBLE_LINES, d.cursor_column);
        else if (b & BUTTON_RIGHT) next_word();
        else if (b & BUTTON_LEFT) previous_word();
        else if (b & BUTTON_SELECT) {
            editor_set_selection(!d.selection_active);
            wait_host_release();
            return EditorOutcome::RELEASED;
        }
        else if (b & BUTTON_X) copy_selection();
        else if (b & BUTTON_B) cut_selection();
        else if (b & BUTTON_A) paste_clipboard();
        else if (b & BUTTON_Y) reflow_paragraph(d.cursor_line);
        return EditorOutcome::STAY;
    }
    if (left_trigger) {
        // Each jump has a d-pad and a face-button form.
        if (b & BUTTON_UP) editor_move_cursor(0, 0);
        else if (b & BUTTON_DOWN) editor_move_cursor(d.line_count - 1, 0);
        else if (b & BUTTON_RIGHT) end_of_line();
        else if (b & BUTTON_LEFT) editor_move_cursor(d.cursor_line, 0);
        else if (b & BUTTON_X) editor_move_cursor(0, 0);
        else if (b & BUTTON_B) editor_move_cursor(d.line_count - 1, 0);
        else if (b & BUTTON_A) end_of_line();
        else if (b & BUTTON_Y) editor_move_cursor(d.cursor_line, 0);
        return EditorOutcome::STAY;
    }
    if (b & BUTTON_UP) vertical_move(d.cursor_line - 1);
    else if (b & BUTTON_DOWN) vertical_move(d.cursor_line + 1);
    else if (b & BUTTON_RIGHT) move_right();
    else if (b & BUTTON_LEFT) move_left();
    else if (b & BUTTON_X) backspace();
    else if (b & BUTTON_Y) delete_forward();
    else if (b & BUTTON_A) type_character(' ');
    else if (b & BUTTON_B) new_line();
    else if (b & BUTTON_SELECT) return EditorOutcome::LEAVE;
    return EditorOutcome::STAY;
}

}  // namespace

void editor_enter(const char* path) {
    if (!path) return;
    const EditorBuffer& d = editor_buffer();
    keyboard_shown = false;
    if (std::strcmp(path, d.loaded_path) != 0 && editor_load_file(path) != 0) editor_clear(path);
}

EditorPoll editor_poll(uint32_t last_buttons, uint32_t last_time_us, const HostButtons& reading) {
    if (reading.buttons != last_buttons) return EditorPoll::ACT;
    if (reading.time_us - last_time_us > EDITOR_REPEAT_US) return last_buttons ? EditorPoll::ACT : EditorPoll::IDLE;
    return EditorPoll::WAIT;
}

EditorOutcome editor_act(const HostButtons& reading) {
    if (!keyboard_shown) return act_on_buttons(reading.buttons);
    const uint32_t result = bixmor_input(reading);
    if (result == 1 || result == 2) {
        keyboard_shown = false;
        wait_host_release();
        return EditorOutcome::RELEASED;
    }
    editor_key(result);
    return EditorOutcome::STAY;
}

void editor_key(uint32_t value) {
    switch (value) {
    case 9: backspace(); return;
    case 10: new_line(); return;
    case 14: tab(); return;
    case 17:
        // The emptied line would otherwise stay a hole in the middle of its paragraph.
        if (clear_cursor_line()) reflow_paragraph(doc().cursor_line);
        return;
    case 18: editor_move_cursor(0, 0); return;
    default:
        if (value >= 32) type_character(value);
        return;
    }
}

bool editor_keyboard_shown() { return keyboard_shown; }

void draw_editor() {
    EditorBuffer& d = doc();
    draw_help_background();
    // Without the background picture, start from black so removed text doesn't linger.
    if (!current_background) fill_screen(0);
    const uint16_t cyan = map_rgb(0, 255, 255);
    for (int row = 0; row < VISIBLE_LINES; ++row) {
        const int l = d.top_line + row;
        if (l >= d.line_count) break;
        const EditorLine& line = d.lines[size_t(l)];
        for (int col = 0; col < VISIBLE_COLUMNS; ++col) {
            const int c = d.left_column + col;
            if (c >= line.length) break;
            uint8_t ch = uint8_t(line.text[c]);
            if (ch == '\t') ch = 1;
            else if (ch < 32) ch = ' ';
            // Selected characters are drawn inverted: black cell, glyph in the background.
            const bool selected = editor_in_selection(l, c);
            draw_glyph(1 + FONT_WIDTH * col, FONT_HEIGHT * row, cyan, 0, ch, !selected, selected);
        }
    }
    const uint32_t now = SDL_GetTicks();
    if (now - d.blink_time_ms > EDITOR_BLINK_MS) {
        d.blink_on = !d.blink_on;
        d.blink_time_ms = now;
    }
    const int row = d.cursor_line - d.top_line, col = d.cursor_column - d.left_column;
    if ((d.blink_on || d.cursor_moving) && row >= 0 && row < VISIBLE_LINES && col >= 0 && col < VISIBLE_COLUMNS)
        fill_rect(1 + FONT_WIDTH * col, FONT_HEIGHT * row, 0, FONT_HEIGHT, cyan);
    if (keyboard_shown) {
        bixmor_move(0, 0);
        bixmor_draw(app_state.bixmor_trans != 0);
    }
}

int editor_leave(const char* path) {
    if (!doc().modified || editor_save_file(path) == 0) return 0;
    // The text stays in memory, still marked as changed; the user must know it isn't written.
    show_menu_status(draw_editor, EDITOR_MESSAGE_X, EDITOR_MESSAGE_Y, "Can't save file !", COLOUR_FAILURE);
    return 1;
}

void run_editor(const char* path) {
    if (!path || std::strlen(path) > size_t(EDITOR_PATH_LENGTH)) return;
    wait_host_release();
    editor_enter(path);
    uint32_t last_buttons = 0;
    uint32_t last_time = uint32_t(SDL_GetTicks()) * 1000u;
    for (;;) {
        draw_editor();
        flip_screen();
        HostButtons reading;
        EditorPoll poll;
        for (;;) {
            read_buttons(reading);
            poll = editor_poll(last_buttons, last_time, reading);
            if (poll != EditorPoll::WAIT) break;
            // Nothing changes on screen until a button does or 150 ms pass: no need to
            // spin the handheld's CPU.
            SDL_Delay(10);
        }
        last_time = reading.time_us;
        if (poll == EditorPoll::IDLE) {
            doc().cursor_moving = false;
            continue;
        }
        last_buttons = reading.buttons;
        const EditorOutcome outcome = editor_act(reading);
        if (outcome == EditorOutcome::LEAVE) break;
        if (outcome == EditorOutcome::QUIT) quit_program(0);
        if (outcome == EditorOutcome::RELEASED) {
            last_buttons = 0;
            last_time = uint32_t(SDL_GetTicks()) * 1000u;
        }
    }
    editor_leave(path);
    wait_host_release();
}
