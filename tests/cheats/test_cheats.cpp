/*
 * Checks three paths that cheats take: from the list into emulated memory, between the list and a
 * per-game text file, and from a separate import file into single entries. The tests fill
 * app_state.cheats or write a file, run one call, then compare the list, the memory or the bytes
 * on disk. File tests use the CheatHome fixture under two alias names, so they report as two
 * suites. Import lines are loaded once and kept in shared state, so a test that wants a fresh load
 * has to call reset_import_lines first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "cheat_home.h"
#include "core/Memory.h"

namespace {

using CheatFiles = CheatHome;
using ImportList = CheatHome;

// The line argument only labels failures, so callers pass a slot number or 0. The checks are
// non-fatal, so one call reports every field that differs.
void expect_cheat(const CheatEntry& e, int state, int address, int value, const char* name, int line) {
    EXPECT_EQ(e.state, state) << "line " << line;
    EXPECT_EQ(e.address, address) << "line " << line;
    EXPECT_EQ(e.value, value) << "line " << line;
    EXPECT_STREQ(e.name, name) << "line " << line;
}

// An empty slot has all four fields cleared. Checking state alone would miss an old address or
// name left behind.
void expect_list_empty() {
    for (const CheatEntry& e : app_state.cheats) {
        EXPECT_EQ(e.state, 0);
        EXPECT_EQ(e.address, 0);
        EXPECT_EQ(e.value, 0);
        EXPECT_STREQ(e.name, "");
    }
}

}  // namespace

TEST(ApplyCheats, EnabledEntriesGoStraightIntoTheArray) {
    Memory::reset();  // 0x4000 and up are cartridge space: read-only to the CPU
    // Slot order matters: both entries for 0x1900 are enabled, and the later slot leaves 0x02
    // there. States 2 and 7 show that only state 1 is applied, not every non-zero state.
    const CheatEntry list[CHEAT_COUNT] = {
        cheat(1, 0xC000, 0x5A, "Rom"),      cheat(1, 0x0040, 0x11, "Mirrored"),
        cheat(2, 0x1800, 0x22, "Off"),      cheat(7, 0x1801, 0x33, "Odd state"),
        cheat(0, 0x1802, 0x44, ""),         cheat(1, 0x0001, 0x16, "Inptctrl"),
        cheat(1, 0x1900, 0x01, "First"),    cheat(1, 0x1900, 0x02, "Later wins"),
        cheat(1, 0xFFFF, 0x80, "Last byte"), cheat(0, 0, 0, ""),
    };
    std::memcpy(app_state.cheats, list, sizeof list);
    apply_cheats();
    EXPECT_EQ(Memory::ram_array[0xC000], 0x5A);
    EXPECT_EQ(Memory::ram_array[0xFFFF], 0x80);
    EXPECT_EQ(Memory::ram_array[0x0040], 0x11);
    EXPECT_EQ(Memory::ram_array[0x2040], 0x00) << "a CPU write would have mirrored it";
    EXPECT_EQ(Memory::ram_array[0x0001], 0x16) << "a CPU write never stores INPTCTRL";
    EXPECT_EQ(Memory::ram_array[0x1800], 0x00);
    EXPECT_EQ(Memory::ram_array[0x1801], 0x00);
    EXPECT_EQ(Memory::ram_array[0x1802], 0x00);
    EXPECT_EQ(Memory::ram_array[0x1900], 0x02);
    // The value reached a read-only address, and the address must stay read-only to the CPU
    // afterwards.
    EXPECT_EQ(Memory::read_only[0xC000], 1);

    // Whatever the game wrote since, the next pass forces the value again.
    Memory::ram_array[0xC000] = 0x00;
    apply_cheats();
    EXPECT_EQ(Memory::ram_array[0xC000], 0x5A);
}

TEST_F(CheatFiles, OneLineFiles) {
    const struct {
        const char* text;
        // Tells whether the line fills a slot, not what the call returns: a rejected line still
        // gives 0, since the file itself was readable.
        bool read;
        int state, address, value;
        const char* name;
    } cases[] = {
        {"1,1a2b,5,Lives\n", true, 1, 0x1A2B, 0x05, "Lives"},
        {"2,C5,63,Power\r\n", true, 2, 0x00C5, 0x63, "Power"},
        {"1,c5,63,\n", true, 1, 0x00C5, 0x63, ""},
        {"1,c5,63,End", true, 1, 0x00C5, 0x63, "End"},  // no line end at the end of the file
        {"1,c5,63,ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", true, 1, 0x00C5, 0x63, "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"1,c5,63,a,b c\n", true, 1, 0x00C5, 0x63, "a,b c"},
        {"7,12345,1ff,Wide\n", true, 7, 0x2345, 0xFF, "Wide"},  // low bits, odd state kept
        {" 1 , c5 ,63,Blanks\n", true, 1, 0x00C5, 0x63, "Blanks"},
        {"1,0x1a2b,0X5,Prefixed\n", true, 1, 0x1A2B, 0x05, "Prefixed"},
        {"1,0x,63,Bare prefix\n", false, 0, 0, 0, ""},
        {"1,c5,63,Cut\rhere\n", true, 1, 0x00C5, 0x63, "Cut"},
        {"0,c5,63,Empty state\n", false, 0, 0, 0, ""},
        {"256,c5,63,Low byte zero\n", false, 0, 0, 0, ""},
        {"#1,c5,63,Comment\n", false, 0, 0, 0, ""},
        {"1,c5,63\n", false, 0, 0, 0, ""},
        {"x,c5,63,Bad state\n", false, 0, 0, 0, ""},
        {"1,zz,63,Bad address\n", false, 0, 0, 0, ""},
        {"1,c5,,No value\n", false, 0, 0, 0, ""},
        {"1,c5,6g,Junk\n", false, 0, 0, 0, ""},
        {"\n", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_text(cheat_file(), c.text);
        app_state.cheats[3] = cheat(1, 0x1234, 0x56, "Old");  // replaced by the read
        EXPECT_EQ(read_cheat_file(cheat_file().c_str()), 0);
        // A rejected line has to leave slot 0 empty. Accepted numbers are hex cut to the field
        // width, so 12345 becomes 0x2345 and 1ff becomes 0xFF, while names stop after 24
        // characters, at X for the alphabet.
        const CheatEntry expected = c.read ? cheat(uint8_t(c.state), uint16_t(c.address), uint8_t(c.value), c.name)
                                           : cheat(0, 0, 0, "");
        expect_cheat(app_state.cheats[0], expected.state, expected.address, expected.value, expected.name, 0);
        for (int i = 1; i < CHEAT_COUNT; ++i) EXPECT_EQ(app_state.cheats[i].state, 0);
    }
}

TEST_F(CheatFiles, TwelveLinesFillTenEntriesAndOverlongLinesDoNotSplit) {
    // Neither the comment nor the blank line uses up a slot, so C0 still lands in slot 0.
    std::string text = "# comment\n\n";
    for (int i = 0; i < 12; ++i) {
        char line[32];
        // States alternate between 1 and 2 and addresses count up in hex: i = 9 gives
        // "2,109,a,C9".
        std::snprintf(line, sizeof line, "%d,%x,a,C%d\n", 1 + i % 2, 0x100 + i, i);
        text += line;
    }
    write_text(cheat_file(), text);
    ASSERT_EQ(read_game_cheats(), 0);
    // Slots 0 to 9 hold C0 to C9. C10 and C11 are dropped without turning the result into a
    // failure.
    for (int i = 0; i < CHEAT_COUNT; ++i) {
        const std::string name = "C" + std::to_string(i);
        expect_cheat(app_state.cheats[i], 1 + i % 2, 0x100 + i, 0x0A, name.c_str(), i);
    }

    // 600 characters: the tail past 511 is no line of its own.
    write_text(cheat_file(), "1,10,1,Long" + std::string(600, 'x') + "2,30,3,Hidden\n2,20,2,Tail\n");
    ASSERT_EQ(read_game_cheats(), 0);
    expect_cheat(app_state.cheats[0], 1, 0x10, 1, "Longxxxxxxxxxxxxxxxxxxxx", 0);
    // Tail follows directly in slot 1, so the discarded rest of the long line, Hidden included,
    // took no slot.
    expect_cheat(app_state.cheats[1], 2, 0x20, 2, "Tail", 1);
    EXPECT_EQ(app_state.cheats[2].state, 0);
}

// Gaps are not kept: slots 0, 2, 5 and 9 come back as 0 to 3. Only state 0 marks a slot as unused,
// so value 0 and address 0 are both written.
TEST_F(CheatFiles, WriteThenReadBack) {
    app_state.cheats[0] = cheat(1, 0x00C5, 0x63, "Power");
    app_state.cheats[2] = cheat(2, 0x1A2B, 0x05, "Lives");
    app_state.cheats[5] = cheat(7, 0xFF00, 0x00, "");
    app_state.cheats[9] = cheat(1, 0x0000, 0xFF, "Name, with comma");
    ASSERT_EQ(write_cheat_file(), 0);
    // Numbers are lowercase hex without padding. An empty name still needs its comma, because the
    // reader rejects a line with only three fields.
    EXPECT_EQ(read_text(cheat_file()), "1,c5,63,Power\n2,1a2b,5,Lives\n7,ff00,0,\n1,0,ff,Name, with comma\n");
    EXPECT_FALSE(fs::exists(cheat_file().string() + ".tmp"));

    ASSERT_EQ(read_game_cheats(), 0);
    expect_cheat(app_state.cheats[0], 1, 0x00C5, 0x63, "Power", 0);
    expect_cheat(app_state.cheats[1], 2, 0x1A2B, 0x05, "Lives", 1);
    expect_cheat(app_state.cheats[2], 7, 0xFF00, 0x00, "", 2);
    expect_cheat(app_state.cheats[3], 1, 0x0000, 0xFF, "Name, with comma", 3);
    EXPECT_EQ(app_state.cheats[4].state, 0);

    clear_all_cheats();
    ASSERT_EQ(write_cheat_file(), 0);
    EXPECT_EQ(read_text(cheat_file()), "");
}

// A missing file returns 0 and an unreadable one returns 1, but both empty the list, so one game's
// cheats cannot carry over to the next.
TEST_F(CheatFiles, MissingIsEmptyButUnreadableIsAFailure) {
    app_state.cheats[0] = cheat(1, 0x1800, 1, "Old");
    EXPECT_EQ(read_game_cheats(), 0);  // no file for this game
    expect_list_empty();

    fs::create_directory(home / "cht" / "Folder.cht");
    app_state.cheats[0] = cheat(1, 0x1800, 1, "Old");
    EXPECT_EQ(read_cheat_file((home / "cht" / "Folder.cht").c_str()), 1);
    expect_list_empty();

    // A path through a file, not a folder: nothing can be there.
    EXPECT_EQ(read_cheat_file((cheat_file().string() + "x/y.cht").c_str()), 0);
    write_text(cheat_file(), "1,c5,63,Power\n");
    // The parent is now a regular file, so the open fails with ENOTDIR rather than ENOENT. Both
    // count as a missing file.
    EXPECT_EQ(read_cheat_file((cheat_file().string() + "/y.cht").c_str()), 0);
}

TEST_F(CheatFiles, FailedWritesKeepTheOldFile) {
    write_text(cheat_file(), "1,c5,63,Old\n");
    app_state.cheats[0] = cheat(1, 0x0010, 0x20, "New");

    // The temporary file cannot be created.
    fs::create_directory(cheat_file().string() + ".tmp");
    EXPECT_EQ(write_cheat_file(), 1);
    // The folder has to go before the symlink below can take the same name.
    fs::remove(cheat_file().string() + ".tmp");
    EXPECT_EQ(read_text(cheat_file()), "1,c5,63,Old\n");

    // The writes fail when they reach the disk.
    fs::create_symlink("/dev/full", cheat_file().string() + ".tmp");
    // /dev/full opens normally but refuses data with ENOSPC. Buffered output may not show that
    // until it is flushed or closed, so the result of that step counts too.
    EXPECT_EQ(write_cheat_file(), 1);
    EXPECT_FALSE(fs::is_symlink(cheat_file().string() + ".tmp"));
    EXPECT_EQ(read_text(cheat_file()), "1,c5,63,Old\n");

    // The complete file cannot take the old one's place.
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "Busy");
    fs::create_directories(home / "cht" / "Busy.cht" / "inside");
    // A file cannot be renamed over a directory, so the last step fails after the temporary is
    // complete, and the temporary must be removed.
    EXPECT_EQ(write_cheat_file(), 1);
    EXPECT_FALSE(fs::exists(home / "cht" / "Busy.cht.tmp"));

    // No cheat folder at all.
    std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s/nowhere", home.c_str());
    EXPECT_EQ(write_cheat_file(), 1);
}

TEST_F(CheatFiles, PathsUpTo255Characters) {
    // home + "/cht/" + game + ".cht" is exactly 255 characters.
    const size_t game_length = 255 - home.string().size() - 9;
    const std::string game(game_length, 'g');
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "%s", game.c_str());
    app_state.cheats[0] = cheat(1, 0x00C5, 0x63, "Power");
    ASSERT_EQ(write_cheat_file(), 0);
    EXPECT_EQ(read_text(home / "cht" / (game + ".cht")), "1,c5,63,Power\n");
    ASSERT_EQ(read_game_cheats(), 0);
    EXPECT_STREQ(app_state.cheats[0].name, "Power");

    // One more and the path does not fit: nothing is written or read.
    std::snprintf(app_state.game_name, sizeof app_state.game_name, "%sg", game.c_str());
    EXPECT_EQ(write_cheat_file(), 1);
    // A path that does not fit is a failure, unlike a missing file, and the read still clears the
    // Power entry.
    EXPECT_EQ(read_game_cheats(), 1);
    expect_list_empty();
}

TEST(ImportLines, Forms) {
    const struct {
        const char* line;
        bool parsed;
        int address, value;
        const char* name;
    } cases[] = {
        {"1a2b-05 Lives", true, 0x1A2B, 0x05, "Lives"},
        {"C5-63    Power up", true, 0x00C5, 0x63, "Power up"},
        {"12345-1FF Wide", true, 0x2345, 0xFF, "Wide"},
        {"00c5-3", true, 0x00C5, 0x03, ""},
        {"0xc5-0X63 Prefixed", true, 0x00C5, 0x63, "Prefixed"},
        {"0x-3 Bare prefix", false, 0, 0, ""},
        {"c5-3Named", true, 0x00C5, 0x03, ""},  // no space after the "-": no name
        {"c5-3 x-y  z", true, 0x00C5, 0x03, "x-y  z"},
        {"  c5-3 Indented", true, 0x00C5, 0x03, "Indented"},
        {"c5-3 ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, 0x00C5, 0x03, "ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"c5-3 ", true, 0x00C5, 0x03, ""},
        {"c5 - 3 Spaced", false, 0, 0, ""},
        {"Lives c5-3", false, 0, 0, ""},
        {"no cheat file found !", false, 0, 0, ""},
        {"c5-", false, 0, 0, ""},
        {"c5-x Name", false, 0, 0, ""},
        {"-5 Name", false, 0, 0, ""},
        {"c5", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The preset entry shows both outcomes: a parsed line replaces every field and sets state
        // 1, while a rejected line leaves the entry untouched.
        CheatEntry entry = cheat(2, 0x1234, 0x56, "Kept");
        EXPECT_EQ(parse_import_line(c.line, entry), c.parsed);
        if (c.parsed)
            expect_cheat(entry, 1, c.address, c.value, c.name, 0);
        else
            expect_cheat(entry, 2, 0x1234, 0x56, "Kept", 0);
    }
}

// Lines are stored as text without being parsed, so a heading such as "Game One" is kept. Line
// ends are stripped, leading spaces stay, and lines of nothing but spaces are dropped.
TEST_F(ImportList, ReadOnceSkippingBlankLines) {
    write_text(home / "cheat.txt", "Game One\r\n\n   \n  c5-3 Lives\n1a2b-5 Power\n");
    load_import_lines();
    ASSERT_EQ(import_line_count, 3);
    EXPECT_STREQ(import_lines[0], "Game One");
    EXPECT_STREQ(import_lines[1], "  c5-3 Lives");
    EXPECT_STREQ(import_lines[2], "1a2b-5 Power");

    write_text(home / "cheat.txt", "changed\n");
    // The second load leaves the first result in place, even though the file has changed.
    load_import_lines();
    ASSERT_EQ(import_line_count, 3);
    EXPECT_STREQ(import_lines[0], "Game One");
}

TEST_F(ImportList, AtMost8192Lines) {
    std::string text;
    // Writes eight lines too many, numbered from 0, so the last one kept is 8191.
    for (int i = 0; i < MAX_IMPORT_LINES + 8; ++i) text += std::to_string(i) + "-1 Cheat\n";
    write_text(home / "cheat.txt", text);
    load_import_lines();
    ASSERT_EQ(import_line_count, MAX_IMPORT_LINES);
    EXPECT_STREQ(import_lines[MAX_IMPORT_LINES - 1], "8191-1 Cheat");
}

TEST_F(ImportList, MissingFileIsNotLookedForAgain) {
    load_import_lines();
    // The message takes the place of a line, so the count is 1, not 0. It has no address and
    // value, so it cannot be parsed into a cheat.
    ASSERT_EQ(import_line_count, 1);
    EXPECT_STREQ(import_lines[0], "no cheat file found !");
    CheatEntry entry{};
    EXPECT_FALSE(parse_import_line(import_lines[0], entry));

    write_text(home / "cheat.txt", "c5-3 Lives\n");  // made later in the run, by "Edit"
    load_import_lines();
    ASSERT_EQ(import_line_count, 1);
    EXPECT_STREQ(import_lines[0], "no cheat file found !");

    // A folder in its place is no list either.
    reset_import_lines();
    fs::remove(home / "cheat.txt");
    fs::create_directory(home / "cheat.txt");
    load_import_lines();
    ASSERT_EQ(import_line_count, 1);
    EXPECT_STREQ(import_lines[0], "no cheat file found !");
}
