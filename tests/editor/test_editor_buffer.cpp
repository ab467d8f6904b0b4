#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/comment_editor.h"
#include "editor_support.h"

using namespace editor_test;

namespace {

using Lines = std::vector<std::string>;

const std::string A53(53, 'a');

struct WrapCase {
    const char* name;
    std::string file;
    Lines lines;
    std::string breaks;
};

}  // namespace

// Wrapping is only how the text is shown: an untouched document is written back byte for byte.
TEST_F(EditorTest, ReadingWrapsAndWritingGivesTheFileBack) {
    const WrapCase cases[] = {
        {"120 characters without blanks", std::string(120, 'a') + "\r\n",
         {A53, A53, std::string(14, 'a')}, "SSH"},
        {"blank exactly at position 53", A53 + " " + std::string(10, 'b') + "\r\n",
         {A53, std::string(10, 'b')}, "SH"},
        // The break is the last blank before position 53; the blanks after it are not shown.
        {"break at the last blank", std::string(40, 'a') + " " + std::string(20, 'b') + "\r\n",
         {std::string(40, 'a'), std::string(20, 'b')}, "SH"},
        {"blanks after the break", A53 + "  \t " + "bb\r\n", {A53, "bb"}, "SH"},
        {"only blanks after the break", A53 + "    \r\n", {A53}, "H"},
        {"line feeds only", "one\ntwo\n", {"one", "two"}, "HH"},
        {"no line end at the end", "one\r\ntwo", {"one", "two"}, "HH"},
        {"carriage returns end lines too", "ab\rcd\nef\r\n\r\rgh", {"ab", "cd", "ef", "", "", "gh"}, "HHHHHH"},
        {"control characters and tabs stay", std::string("a\tb\x01\x1f", 5) + "c\n", {std::string("a\tb\x01\x1f", 5) + "c"}, "H"},
        {"empty last line", "abc\n\n", {"abc", ""}, "HH"},
        {"empty lines are kept", "\n\nx\n", {"", "", "x"}, "HHH"},
        // A word longer than a line is cut between two characters, never inside one.
        {"UTF-8 is cut between characters", std::string(52, 'a') + "\xC3\xA9\xC3\xA9\n",
         {std::string(52, 'a'), "\xC3\xA9\xC3\xA9"}, "SH"},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = load(c.file);
        EXPECT_EQ(document_lines(), c.lines);
        EXPECT_EQ(document_breaks(), c.breaks);
        EXPECT_FALSE(editor_buffer().modified);
        ASSERT_EQ(editor_save_file(path.c_str()), 0);
        EXPECT_EQ(read_file(path), c.file);
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    }
}

// A comment with a long URL, accented and CJK text and lone CR line ends: a space typed
// and taken out again leaves every byte as it was; a real edit changes only its own line,
// and a new line ends as the file's lines do.
TEST_F(EditorTest, AnEditChangesOnlyItsOwnParagraph) {
    const std::string url = "https://example.org/" + std::string(89, 'u');  // 109 characters
    std::string accents, cjk;
    for (int i = 0; i < 40; ++i) accents += "\xC3\xA9";
    for (int i = 0; i < 30; ++i) cjk += "\xE6\xBC\xA2";
    const std::string file = "see " + url + " for more\r\n" + accents + "\r\n" + cjk + "\r\n" +
                             "first lone CR line\rsecond lone CR line\r" + "the end\r\n";
    const std::string path = load(file);
    EditorBuffer& d = editor_buffer();
    for (int line = 0; line < d.line_count; ++line) {
        SCOPED_TRACE(line);
        editor_move_cursor(line, std::min(2, editor_line_length(line)));
        ASSERT_TRUE(insert_char(d.cursor_line, d.cursor_column, ' '));
        editor_move_cursor(d.cursor_line, d.cursor_column + 1);
        reflow_paragraph(d.cursor_line);
        // Backspace, as the editor does it: the space may have become a break.
        if (d.cursor_column > 0) {
            ASSERT_TRUE(delete_char_before(d.cursor_column));
            editor_move_cursor(d.cursor_line, d.cursor_column - 1);
        } else {
            ASSERT_TRUE(join_lines(d.cursor_line));
        }
        reflow_paragraph(d.cursor_line);
        ASSERT_EQ(editor_save_file(path.c_str()), 0);
        EXPECT_EQ(read_file(path), file);
    }
    for (int i = 0; i < d.line_count; ++i) {
        // No line starts inside a UTF-8 character.
        EXPECT_NE(uint8_t(editor_line_text(i)[0]) & 0xC0, 0x80) << i;
    }

    // "first lone CR line" becomes "first lone CR line!" and is split after "first".
    int line = 0;
    while (std::string(editor_line_text(line)) != "first lone CR line") ++line;
    ASSERT_TRUE(insert_char(line, 18, '!'));
    ASSERT_TRUE(split_line(line, 5));
    ASSERT_EQ(editor_save_file(path.c_str()), 0);
    std::string expected = file;
    expected.replace(expected.find("first lone CR line"), 18, "first\r\n lone CR line!");
    EXPECT_EQ(read_file(path), expected);
}

TEST_F(EditorTest, SavedWrappedLineReadsBackTheSame) {
    const std::string path = load(std::string(120, 'a') + "\r\n");
    ASSERT_EQ(editor_save_file(path.c_str()), 0);
    ASSERT_EQ(editor_load_file(path.c_str()), 0);
    EXPECT_EQ(document_lines(), (Lines{A53, A53, std::string(14, 'a')}));
    EXPECT_EQ(document_breaks(), "SSH");
}

TEST_F(EditorTest, ReadingLongLinesAndMissingFiles) {
    // Past MAX_LINE_CHARS the line continues as a line of its own; nothing is lost.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += char('a' + i % 26);
    load(text + "\n");
    std::string joined;
    for (const std::string& line : document_lines()) {
        EXPECT_LE(line.size(), size_t(WRAP_WIDTH));
        joined += line;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(document_breaks().find('H'), size_t((MAX_LINE_CHARS + WRAP_WIDTH - 1) / WRAP_WIDTH - 1));

    const std::string missing = (dir / "none.txt").string();
    EXPECT_EQ(editor_load_file(missing.c_str()), 1);
    EXPECT_EQ(document_lines(), Lines{""});
    EXPECT_STREQ(editor_buffer().loaded_path, missing.c_str());

    const std::string too_long = dir.string() + "/" + std::string(260, 'p');
    EXPECT_EQ(editor_load_file(too_long.c_str()), 1);
    EXPECT_EQ(editor_save_file(too_long.c_str()), 1);
}

TEST_F(EditorTest, LineTableHoldsAtMostFiftyThousandLines) {
    load(std::string(MAX_EDITOR_LINES + 10, '\n'));
    EXPECT_EQ(editor_buffer().line_count, MAX_EDITOR_LINES);
    EXPECT_FALSE(split_line(0, 0));
    EXPECT_EQ(editor_buffer().line_count, MAX_EDITOR_LINES);
}

TEST_F(EditorTest, EmptyDocumentDeletesTheFileAndTheCommentFlag) {
    std::filesystem::create_directory(dir / "txt");
    char comment[PATH_LENGTH];
    ASSERT_TRUE(comment_file_path(comment, sizeof comment));
    EXPECT_EQ(std::string(comment), (dir / "txt" / "default.txt").string());

    editor_clear(comment);
    ASSERT_TRUE(insert_char(0, 0, 'x'));
    ASSERT_EQ(editor_save_file(comment), 0);
    EXPECT_EQ(read_file(comment), "x\r\n");
    EXPECT_EQ(app_state.comment_present, 1);

    ASSERT_TRUE(delete_char_at(0));
    EXPECT_TRUE(editor_buffer().modified);
    ASSERT_EQ(editor_save_file(comment), 0);
    EXPECT_FALSE(std::filesystem::exists(comment));
    EXPECT_EQ(app_state.comment_present, 0);
    EXPECT_FALSE(editor_buffer().modified);

    // Other files leave the flag alone.
    const std::string other = (dir / "cheat.txt").string();
    editor_clear(other.c_str());
    insert_char(0, 0, 'y');
    ASSERT_EQ(editor_save_file(other.c_str()), 0);
    EXPECT_EQ(app_state.comment_present, 0);
}

TEST_F(EditorTest, FailedSaveKeepsTheOldFileAndTheChange) {
    const std::string path = load("old\r\n");
    insert_char(0, 0, 'n');
    // The temporary can't be created: the file stays as it was.
    std::filesystem::create_directory(path + ".tmp");
    EXPECT_EQ(editor_save_file(path.c_str()), 1);
    EXPECT_EQ(read_file(path), "old\r\n");
    EXPECT_TRUE(editor_buffer().modified);
    std::filesystem::remove(path + ".tmp");

    // Written, but it can't take the place of a folder: the temporary goes.
    const std::string folder = (dir / "folder").string();
    std::filesystem::create_directory(folder);
    EXPECT_EQ(editor_save_file(folder.c_str()), 1);
    EXPECT_TRUE(editor_buffer().modified);
    EXPECT_FALSE(std::filesystem::exists(folder + ".tmp"));

    const std::string no_folder = (dir / "missing" / "doc.txt").string();
    EXPECT_EQ(editor_save_file(no_folder.c_str()), 1);
    EXPECT_TRUE(editor_buffer().modified);
    EXPECT_EQ(editor_save_file(path.c_str()), 0);
    EXPECT_EQ(read_file(path), "nold\r\n");
}

TEST_F(EditorTest, InsertingPadsAndDecodesLatin1) {
    ASSERT_TRUE(insert_char(0, 10, 'x'));
    EXPECT_EQ(document_lines(), Lines{"          x"});
    ASSERT_TRUE(insert_char(0, 0, 0xC3A9));  // UTF-8 of U+00E9
    ASSERT_TRUE(insert_char(0, 1, 0xC2B0));  // U+00B0
    ASSERT_TRUE(insert_char(0, 2, 0xE9));
    EXPECT_EQ(document_lines(), Lines{"\xE9\xB0\xE9          x"});
    EXPECT_FALSE(insert_char(0, 0, 0xC5A0)) << "no Latin-1 character";
    EXPECT_TRUE(editor_buffer().modified);
}

TEST_F(EditorTest, LinesNeverGrowPastTheirLimit) {
    ASSERT_TRUE(insert_char(0, MAX_LINE_CHARS - 1, 'x'));
    EXPECT_EQ(editor_line_length(0), MAX_LINE_CHARS);
    EXPECT_FALSE(insert_char(0, 0, 'y'));
    EXPECT_FALSE(insert_char(0, MAX_LINE_CHARS, 'y'));
    EXPECT_EQ(editor_line_length(0), MAX_LINE_CHARS);
    EXPECT_EQ(std::strlen(editor_line_text(0)), size_t(MAX_LINE_CHARS));

    // A join that would overflow is refused and both lines stay.
    ASSERT_TRUE(split_line(0, 2000));
    ASSERT_TRUE(join_lines(1));
    EXPECT_EQ(editor_line_length(0), MAX_LINE_CHARS) << "2000 + 47 still fits";
    ASSERT_TRUE(split_line(0, 10));
    ASSERT_TRUE(insert_char(0, 0, 'w'));
    EXPECT_FALSE(join_lines(1));
    EXPECT_EQ(editor_buffer().line_count, 2);
    EXPECT_EQ(editor_line_length(0) + editor_line_length(1), MAX_LINE_CHARS + 1);
}

TEST_F(EditorTest, ReflowMovesWordsBothWaysAndCarriesTheCursor) {
    std::string words = "abcd";
    for (int i = 1; i < 10; ++i) words += " abcd";  // 49 characters
    load(words + "\n");
    EditorBuffer& d = editor_buffer();
    for (int i = 0; i < 5; ++i) {
        insert_char(0, 0, 'x');
        d.cursor_column = i + 1;
        reflow_paragraph(0);
    }
    EXPECT_EQ(document_lines(), (Lines{"xxxxx" + words.substr(0, 44), "abcd"}));
    EXPECT_EQ(document_breaks(), "SH");
    EXPECT_EQ(d.cursor_line, 0);
    EXPECT_EQ(d.cursor_column, 5);

    d.cursor_line = 0;
    ASSERT_TRUE(delete_char_before(5));
    d.cursor_column = 4;
    reflow_paragraph(0);
    EXPECT_EQ(document_lines(), Lines{"xxxx" + words});

    // Typing at the end of a full line: the word moves down and the cursor with it.
    load(std::string(50, 'a') + " bb\n");
    ASSERT_TRUE(insert_char(0, 53, 'c'));
    d.cursor_column = 54;
    reflow_paragraph(0);
    EXPECT_EQ(document_lines(), (Lines{std::string(50, 'a'), "bbc"}));
    EXPECT_EQ(d.cursor_line, 1);
    EXPECT_EQ(d.cursor_column, 3);
}

TEST_F(EditorTest, ScrollingFollowsTheCursor) {
    load(std::string(40, '\n'));
    struct Step {
        int line, column, top, left;
    };
    const Step steps[] = {
        {30, 0, 7, 0},   {10, 0, 7, 0},    {3, 0, 3, 0},     {3, 60, 3, 8},  {3, 30, 3, 8},
        {3, 5, 3, 0},    {3, 100, 3, 48},  {3, 40, 3, 23},   {99, 3000, 16, MAX_LINE_LENGTH - 53},
        {-5, -5, 0, 0},
    };
    const EditorBuffer& d = editor_buffer();
    for (const Step& s : steps) {
        editor_move_cursor(s.line, s.column);
        SCOPED_TRACE(std::to_string(s.line) + "," + std::to_string(s.column));
        EXPECT_EQ(d.top_line, s.top);
        EXPECT_EQ(d.left_column, s.left);
    }
    EXPECT_EQ(d.cursor_line, 0);
    EXPECT_EQ(d.cursor_column, 0);
}

TEST_F(EditorTest, SelectionEndsFollowTheCursor) {
    load("abcdefgh\nabcdefgh\nabcdefgh\nabcdefgh\n");
    editor_move_cursor(1, 2);
    editor_set_selection(true);
    struct Step {
        int line, column;
        int start_line, start_column, end_line, end_column;
    };
    const Step steps[] = {
        {1, 5, 1, 2, 1, 5},  // later column on the end line
        {2, 3, 1, 2, 2, 3},  // a line after the end
        {1, 3, 1, 2, 1, 3},  // one line back from the end line: the range shrinks
        {1, 1, 1, 1, 1, 3},  // earlier column on the start line
        {0, 4, 0, 4, 1, 3},  // a line before the start
        {1, 2, 1, 2, 1, 3},  // one line on from the start line
    };
    const EditorBuffer& d = editor_buffer();
    for (const Step& s : steps) {
        editor_move_cursor(s.line, s.column);
        SCOPED_TRACE(std::to_string(s.line) + "," + std::to_string(s.column));
        EXPECT_EQ(d.selection_start_line, s.start_line);
        EXPECT_EQ(d.selection_start_column, s.start_column);
        EXPECT_EQ(d.selection_end_line, s.end_line);
        EXPECT_EQ(d.selection_end_column, s.end_column);
    }
    EXPECT_TRUE(editor_in_selection(1, 3));
    EXPECT_FALSE(editor_in_selection(1, 4));
    copy_selection();
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"cd"}));
}

TEST_F(EditorTest, CopyTakesBothEndsAndNeedsARange) {
    load("abcdef\n");
    editor_move_cursor(0, 2);
    editor_set_selection(true);
    copy_selection();
    EXPECT_TRUE(editor_clipboard().empty()) << "start equals end";
    editor_move_cursor(0, 4);
    copy_selection();
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"cde"}));
    EXPECT_TRUE(editor_buffer().selection_active);
    EXPECT_FALSE(editor_buffer().modified);
    editor_move_cursor(0, 30);  // past the end: the piece stops at the text
    copy_selection();
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"cdef"}));
}

TEST_F(EditorTest, CutAndPasteAcrossLines) {
    load("first line\nsecond line\nthird line\n");
    editor_move_cursor(0, 6);
    editor_set_selection(true);
    editor_move_cursor(2, 4);
    cut_selection();
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{"line", "second line", "third"}));
    EXPECT_EQ(document_lines(), Lines{"first  line"});
    const EditorBuffer& d = editor_buffer();
    EXPECT_FALSE(d.selection_active);
    EXPECT_TRUE(d.modified);
    EXPECT_EQ(d.cursor_line, 0);
    EXPECT_EQ(d.cursor_column, 6);

    // Pasting where it was cut gives the text back; the cursor ends after the piece.
    paste_clipboard();
    EXPECT_EQ(document_lines(), (Lines{"first line", "second line", "third line"}));
    EXPECT_EQ(document_breaks(), "HHH");
    EXPECT_EQ(d.cursor_line, 2);
    EXPECT_EQ(d.cursor_column, 5);
}

TEST_F(EditorTest, CutInsideAParagraphRewrapsIt) {
    // Two wrapped lines; cutting the end of the first pulls the second one up.
    load(std::string(40, 'a') + " " + std::string(20, 'b') + "\n");
    ASSERT_EQ(document_breaks(), "SH");
    editor_move_cursor(0, 10);
    editor_set_selection(true);
    editor_move_cursor(0, 39);
    cut_selection();
    EXPECT_EQ(editor_clipboard(), (std::vector<std::string>{std::string(30, 'a')}));
    EXPECT_EQ(document_lines(), Lines{std::string(10, 'a') + " " + std::string(20, 'b')});
}

TEST_F(EditorTest, PasteOfLongPiecesIsWrapped) {
    load("xy\n");
    editor_clipboard() = {std::string(60, 'p'), "q"};
    editor_move_cursor(0, 1);
    paste_clipboard();
    EXPECT_EQ(document_lines(), (Lines{"x" + std::string(52, 'p'), std::string(8, 'p'), "qy"}));
    EXPECT_EQ(document_breaks(), "SHH");
    EXPECT_EQ(editor_buffer().cursor_line, 2);
    EXPECT_EQ(editor_buffer().cursor_column, 1);
}

TEST_F(EditorTest, SplitAndJoinKeepParagraphs) {
    load(std::string(40, 'a') + " " + std::string(20, 'b') + "\nnext\n");
    ASSERT_EQ(document_breaks(), "SHH");
    // Splitting a wrapped line ends the paragraph there; the rest keeps the break it had.
    ASSERT_TRUE(split_line(0, 20));
    EXPECT_EQ(document_lines(), (Lines{std::string(20, 'a'), std::string(20, 'a'), std::string(20, 'b'), "next"}));
    EXPECT_EQ(document_breaks(), "HSHH");
    ASSERT_TRUE(join_lines(1));
    EXPECT_EQ(document_breaks(), "SHH");
    EXPECT_EQ(editor_buffer().cursor_line, 0);
    EXPECT_EQ(editor_buffer().cursor_column, 20);
    EXPECT_FALSE(join_lines(0));
    EXPECT_FALSE(join_lines(3));
}
