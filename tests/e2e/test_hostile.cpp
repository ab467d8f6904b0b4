// Bad input end to end: truncated and lying cartridges, archives that are bombs or
// hold 10,000 entries, paths past the program's limits, states of the wrong size
// and digest, pictures with lying headers, text files with 100,000-character lines
// and NUL bytes. Each one goes through the real program's menus and gives its
// message or is left out; the program keeps answering, and no file it found is
// changed, added or removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Cartridge.h"
#include "screen.h"

using namespace e2e;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the files

void write_file(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Deterministic binary junk with every byte value but the separators the text
// readers split on, so no junk line can pass for a setting or a cheat.
std::string junk(size_t n, uint32_t seed) {
    std::string out;
    out.reserve(n);
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        const char c = char(seed >> 23);
        if (c != ',' && c != '=') out += c;
    }
    return out;
}

const std::string HUGE_NULS(100000, '\0');

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

std::string deflated(const std::string& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n"s;

std::string png_header(uint32_t width, uint32_t height) {
    return png_chunk("IHDR", be32(width) + be32(height) + "\x08\x02\x00\x00\x00"s);
}

// An 8-bit RGB picture, each row a filter byte and its pixels: a pattern over a
// colour, so that its image data is long enough to be cut in the middle.
std::string png_of(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
    std::string raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < width; ++x) raw += {char(r ^ (x * 7)), char(g ^ (y * 5)), char(b ^ (x * y))};
    }
    return PNG_SIGNATURE + png_header(width, height) + png_chunk("IDAT", deflated(raw)) +
           png_chunk("IEND", "");
}

// Pictures that must never reach a thumbnail.
std::vector<std::string> lying_pictures() {
    const std::string whole = png_of(128, 89, 255, 0, 255);
    std::string bad_crc = PNG_SIGNATURE + png_header(128, 89);
    bad_crc[bad_crc.size() - 1] ^= 0x5A;
    bad_crc += whole.substr(bad_crc.size());
    return {
        // 60000 x 60000 claimed, a few bytes of data
        PNG_SIGNATURE + png_header(60000, 60000) + png_chunk("IDAT", deflated("\0\0\0\0"s)) +
            png_chunk("IEND", ""),
        whole.substr(0, whole.size() / 2),  // cut inside the image data
        PNG_SIGNATURE + png_header(128, 89),  // nothing after the header
        bad_crc,
        // 100 x 50 claimed, ten rows of data
        PNG_SIGNATURE + png_header(100, 50) + png_chunk("IDAT", deflated(std::string(10 * 301, '\0'))) +
            png_chunk("IEND", ""),
    };
}

// One entry of `size` zero bytes, streamed, so the archive stays a few hundred KB.
bool write_zero_bomb(const std::string& path, const std::string& entry, size_t size) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    zip_fileinfo info{};
    bool ok =
        zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1) == ZIP_OK;
    const std::string zeros(1 << 20, '\0');
    for (size_t done = 0; ok && done < size; done += zeros.size()) {
        const size_t n = std::min(zeros.size(), size - done);
        ok = zipWriteInFileInZip(zip, zeros.data(), unsigned(n)) == ZIP_OK;
    }
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

constexpr size_t STATE_SIZE = 16445, STATE_SIZE_WITH_RAM = 32829;

// A machine state: signature, the five fixed bytes, the digest, registers, memory.
std::string state_image(size_t size, const std::string& digest, uint8_t memory_fill) {
    std::string s(size, char(memory_fill));
    std::memcpy(&s[0], "ZEN-THORIX STATE", 16);
    std::memcpy(&s[16], "\x01\x00\x00\x00\x00", 5);
    std::memset(&s[21], 0, 32);
    std::memcpy(&s[21], digest.data(), std::min<size_t>(32, digest.size()));
    const uint8_t registers[8] = {0x11, 0x22, 0x33, 0x24, 0xFF, 0x34, 0x12, 0x00};  // A X Y P S PC bank
    std::memcpy(&s[53], registers, sizeof registers);
    return s;
}

std::string a78_header(uint32_t claimed_size) {
    std::string h(128, '\0');
    std::memcpy(&h[1], "ATARI7800", 9);
    std::memcpy(&h[17], "Hostile", 7);
    const std::string size = be32(claimed_size);
    std::memcpy(&h[49], size.data(), 4);
    return h;
}

// Files of another game that nothing in these runs may touch.
void write_good_files(const std::string& dir) {
    write_file(dir + "/set/Keeper.set",
               "hux_cpu_clock=250\nbixmor_trans=0\nhux_skip_max_frame=1\natari_view_fps=0\n"
               "atari_snd_enable=1\natari_render_mode=0\natari_vsync=0\natari_speed_limiter=50\n");
    write_file(dir + "/kbd/Keeper.kbd", "UP=3\nRIGHT=0\nDOWN=2\nLEFT=1\nB=26\n");
    write_file(dir + "/joy/Keeper.joy",
               "hux_reverse_analog=0\natari_auto_fire_period=7\natari_auto_fire_button=1\n");
    write_file(dir + "/cht/Keeper.cht", "1,c5,63,Power\n2,1a2b,5,Lives\n");
    write_file(dir + "/txt/Keeper.txt", "Keeper notes\r\nsecond line\r\n");
    write_zip(dir + "/save/sav_Keeper_0.sta",
              {{"Save.sav", state_image(STATE_SIZE, "0123456789abcdef0123456789abcdef", 0x5A)}});
    write_file(dir + "/save/sav_Keeper_0.png", png_of(128, 89, 0, 200, 40));
}

// Text that every line reader meets: a 100,000-character line, NUL bytes inside
// and at the start of lines, a line of NULs only, binary junk, CR LF ends.
std::string hostile_key_map() {
    return std::string(100000, 'k') + "=9\n" + "UP=2147483647\n" + "LEFT=4\0junk\n"s + "\0UP=5\n"s +
           junk(4000, 1) + "\nRIGHT=-2147483648\r\n" + HUGE_NULS + "\n" + "\0DOWN=5\n"s;
}
std::string hostile_joystick() {
    return std::string(100000, 'j') + "\nhux_reverse_analog=1\n" + "\0hux_reverse_analog=0\n"s +
           "atari_auto_fire_period=2147483647\n" + junk(4000, 2) + "\natari_auto_fire_button=-5\0x\n"s +
           HUGE_NULS + "\n";
}
std::string hostile_settings() {
    return std::string(100000, 'h') + "\nhux_cpu_clock=987654\n" + "\0hux_cpu_clock=250\n"s +
           "atari_vsync=1\0atari_vsync=0\n"s + "hux_skip_max_frame=2000000000\n" + junk(4000, 3) +
           "\natari_speed_limiter=-7\r\n" + HUGE_NULS + "\natari_speed_limiter\n=5\n";
}
std::string hostile_cheats() {
    return "1,1800,7," + std::string(100000, 'N') + "\n" + "2,1801,8,ab\0cd\n"s + "1,1802,9,Next\n" +
           "\0" "1,1803,9,Gone\n"s + junk(4000, 4) + "\n1,1fffe,1ff,Wide\r\n" + HUGE_NULS + "\n0,1804,1,Zero\n";
}

// The default game's own files, read at start-up: lying states and pictures in
// all five slots, a hostile comment, help text and per-game files.
void write_default_game_files(const std::string& dir, const std::string& digest) {
    const std::vector<std::string> pictures = lying_pictures();
    std::string wrong_size = state_image(STATE_SIZE + 1, digest, 0);
    std::string bad_signature = junk(STATE_SIZE, 5);
    bad_signature.replace(100, 200, 200, '\0');
    write_zip(dir + "/save/sav_default_0.sta", {{"Save.sav", wrong_size}});
    write_zip(dir + "/save/sav_default_1.sta",
              {{"Save.sav", state_image(STATE_SIZE, "00000000000000000000000000000000", 0)}});
    write_file(dir + "/save/sav_default_2.sta", "ZEN-THORIX");
    write_zip(dir + "/save/sav_default_3.sta", {{"Save.sav", bad_signature}});
    // Right signature and digest, plain form, every memory byte the opcode that
    // jams a 6502, PC inside that memory: it loads, and the machine must still run frames.
    write_file(dir + "/save/sav_default_4.sta", state_image(STATE_SIZE_WITH_RAM, digest, 0x02));
    for (int n = 0; n < 5; ++n)
        write_file(dir + "/save/sav_default_" + std::to_string(n) + ".png", pictures[size_t(n)]);

    std::string comment = "HOSTILE\0COMMENT\r\n"s + std::string(100000, 'w') + "\r\n";
    for (int i = 0; i < 30; ++i)
        comment += (i % 3 == 0   ? HUGE_NULS
                    : i % 3 == 1 ? std::string(100000, 'v')
                                 : junk(100000, uint32_t(10 + i))) +
                   "\r\n";
    write_file(dir + "/txt/default.txt", comment);

    std::string help = "HOSTILE HELP\nab\0cd\n"s;
    for (int i = 2; i < 40; ++i) help += "line " + std::string(i < 10 ? "000" : "00") + std::to_string(i) + "\n";
    help += std::string(100000, 'x') + "\n" + HUGE_NULS + "\n" + junk(20000, 6) + "\n";
    for (int i = 0; i < 5000; ++i) help += "more\n";
    write_file(dir + "/help.txt", help);

    write_file(dir + "/kbd/default.kbd", hostile_key_map());
    write_file(dir + "/joy/default.joy", hostile_joystick());
    write_file(dir + "/set/default.set", hostile_settings());
    write_file(dir + "/cht/default.cht", hostile_cheats());
}

void write_group_files(const std::string& dir) {
    const struct {
        const char* folder;
        std::string hostile;
    } groups[] = {{"kbd", hostile_key_map()}, {"joy", hostile_joystick()}, {"set", hostile_settings()},
                  {"cht", hostile_cheats()}};
    for (const auto& g : groups) {
        const std::string base = dir + "/" + g.folder + "/";
        write_file(base + "a_hostile." + g.folder, g.hostile);
        write_file(base + "b_binary." + g.folder, junk(65536, 7));
        write_file(base + "c_empty." + g.folder, "");
        fs::create_symlink("../nowhere/gone", base + "e_gone." + g.folder);
        write_file(base + ".hidden." + g.folder, "UP=7\n");
    }
}

const std::string LONG_NAME = "l" + std::string(235, 'o') + ".a78";  // ./roms/hostile/ + it = 255
const std::string TOO_LONG_NAME = std::string(251, 'm') + ".a78";    // a 255-byte name
const std::string CUT_UTF8_NAME = "o" + std::string(25, 'u') + "\xC3" "x.a78";
const std::string DEEP[3] = {std::string(100, 'd'), std::string(100, 'e'), std::string(100, 'f')};

void write_hostile_cartridges(const std::string& dir) {
    const std::string roms = dir + "/roms/hostile/";
    const std::string cart = file_bytes(dir + "/default.a78");
    write_file(roms + "a_ten_bytes.a78", "\x01" "ATARI780\x00"s);
    write_file(roms + "b_header_only.a78", a78_header(0xC000));
    write_file(roms + "c_claims_more.a78", a78_header(0x7FFFFFFF) + std::string(0x4000, '\xEA'));
    write_file(roms + "d_claims_less.a78", a78_header(16) + std::string(16, '\xFF') + junk(0xC000, 8));
    fs::create_symlink("../vanished/gone.a78", roms + "e_gone.a78");
    write_file(roms + "f_empty.bin", "");
    write_file(roms + "g_garbage.zip", "PK\x03\x04"s + junk(5000, 9));
    write_zero_bomb(roms + "h_bomb.zip", "bomb.a78", 200000000);
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 10000; ++i) many.push_back({"note_" + std::to_string(100000 + i) + ".txt", "x"});
    write_zip(roms + "i_many_entries.zip", many);
    write_zip(roms + "j_long_entry.zip", {{"a78" + std::string(297, 'x'), cart}});
    write_zip(roms + "k_whole.zip", {{"game.a78", cart}});
    const std::string whole = file_bytes(roms + "k_whole.zip");
    fs::remove(roms + "k_whole.zip");
    write_file(roms + "k_truncated.zip", whole.substr(0, whole.size() / 2));
    write_file(roms + LONG_NAME, cart);
    write_file(roms + TOO_LONG_NAME, cart);
    fs::create_symlink(".", roms + "n_dirlink.rom");
    write_file(roms + CUT_UTF8_NAME, "0123456789");
    write_file(roms + ".hidden.a78", cart);
    write_file(roms + "readme.txt", "not a cartridge");
    write_file(roms + "deep/" + DEEP[0] + "/" + DEEP[1] + "/" + DEEP[2] + "/x.a78", cart);

    // What the browser previews for them: lying pictures and comments.
    const std::vector<std::string> pictures = lying_pictures();
    write_file(dir + "/save/sav_c_claims_more_0.png", pictures[0]);
    write_file(dir + "/save/sav_d_claims_less_3.png", pictures[1]);
    write_file(dir + "/save/sav_h_bomb_1.png", pictures[4]);
    write_file(dir + "/save/sav_" + LONG_NAME.substr(0, LONG_NAME.size() - 4) + "_0.png", pictures[3]);
    write_file(dir + "/txt/c_claims_more.txt", "Hello\0world"s + std::string(100000, 'z') + "\r\n");
    write_file(dir + "/txt/d_claims_less.txt", std::string(100000, 'Q') + "\r\nsecond\r\n");
}

// Every file under the folder, by path; the program's own output is left out.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!fs::is_regular_file(e.symlink_status())) continue;
        const std::string name = fs::relative(e.path(), dir).string();
        if (name == "out.txt" || name == "err.txt" || name == "grab.xwd") continue;
        files[name] = file_bytes(e.path().string());
    }
    return files;
}

// Names of files changed, added or removed between two snapshots.
std::string differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end()) out += "removed " + name.substr(0, 60) + "\n";
        else if (it->second != bytes) out += "changed " + name.substr(0, 60) + "\n";
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) out += "added " + name.substr(0, 60) + "\n";
    return out;
}

std::string default_digest(const std::string& dir) {
    if (!Cartridge::load_file(dir + "/default.a78")) return "";
    const std::string digest = Cartridge::digest;
    Cartridge::release();
    return digest;
}

// ---------------------------------------------------------------- the screen

// A browser row with or without the cursor on it.
bool any_row(const uint8_t* p) { return cyan(p) || ordinary(p); }

std::string padded(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

void chord(Session& s, const std::string& held, const std::string& key) {
    s.xdotool("keydown " + held);
    e2e::pause_ms(60);
    s.xdotool("key " + key);
    e2e::pause_ms(60);
    s.xdotool("keyup " + held);
    e2e::pause_ms(350);
}

enum Status { NO_STATUS, LOADED, FAILED, OTHER_GAME };
const char* const STATUS_NAMES[] = {"no message", "File loaded !", "Can't load file !", "Slot of other game !"};

Status status_at(const Picture& p, int x, int y) {
    if (read_text(p, x, y, 13, yellow) == "File loaded !") return LOADED;
    if (read_text(p, x, y, 17, red) == "Can't load file !") return FAILED;
    if (read_text(p, x, y, 20, red) == "Slot of other game !") return OTHER_GAME;
    return NO_STATUS;
}

// Waits for a menu's load message, then for it to go (it holds the menu for a second).
Status wait_status(Session& s, int x, int y, int timeout_ms = 8000) {
    Picture p;
    if (!wait_for(s, p, [&](const Picture& q) { return status_at(q, x, y) != NO_STATUS; }, timeout_ms))
        return NO_STATUS;
    const Status seen = status_at(p, x, y);
    wait_for(s, p, [&](const Picture& q) { return status_at(q, x, y) == NO_STATUS; }, 4000);
    return seen;
}

std::string browser_text(const Picture& p, int row) { return browser_name(p, row, any_row); }
constexpr size_t NAME_CHARS = BROWSER_NAME_WIDTH;

// Moves the browser's cursor to a listed position (the listings here fit on one
// page) and checks that the row there shows the expected text, or begins with it.
bool goto_entry(Session& s, int position, const std::string& shown, bool prefix_only = false) {
    const std::string want = prefix_only ? shown : padded(shown, NAME_CHARS);
    Picture p;
    for (int step = 0; step < 40; ++step) {
        if (!wait_for(s, p, [](const Picture& q) { return browser_row(q) >= 0; })) return false;
        const int at = browser_row(p);
        if (at == position) return browser_text(p, at).substr(0, want.size()) == want;
        tap(s, at < position ? "Down" : "Up", 200);
    }
    return false;
}

// Back in the main menu after a load that returned to the game.
bool reopen_main_menu(Session& s, int row) {
    Picture p;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (wait_for(s, p, [&](const Picture& q) { return main_menu_row(q) == row; }, 1500)) return true;
        if (s.finished()) return false;
        tap(s, "Escape", 500);
    }
    return wait_for(s, p, [&](const Picture& q) { return main_menu_row(q) == row; }, 3000);
}

}  // namespace

TEST(Hostile, StatesPicturesHelpAndCommentOfTheDefaultGame) {
    Session s;
    const std::string digest = default_digest(s.dir());
    ASSERT_EQ(digest.size(), 32u);
    write_good_files(s.dir());
    write_default_game_files(s.dir(), digest);
    const auto before = snapshot(s.dir());
    Picture thumb;
    ASSERT_TRUE(e2e::read_png(s.path("thumb.png"), thumb));
    ASSERT_EQ(thumb.width, 128);

    // Start-up read the hostile key map, joystick, settings and cheat files and
    // scanned the five slots: every state file makes its slot used (slot 1's state,
    // of another cartridge, says so), no lying picture becomes a thumbnail.
    ASSERT_TRUE(start_to_menu(s));
    ASSERT_TRUE(goto_main_row(s, ROW_LOAD_SLOT));
    Picture p;
    // Another game's slot says so; the others show the date they were saved ("- 20..").
    auto label = [](int slot) { return std::string(slot == 1 ? "- other game" : "- 20"); };
    for (int slot = 0; slot < 5; ++slot) {
        ASSERT_TRUE(wait_for(s, p, [&](const Picture& q) {
            return read_text(q, 100, 35 + 10 * slot, int(label(slot).size()), pink) == label(slot);
        })) << "slot " << slot << ": " << read_text(p, 100, 35 + 10 * slot, 18, pink);
        for (int other = 0; other < 5; ++other) {
            if (other == slot) continue;
            EXPECT_EQ(read_text(p, 100, 35 + 10 * other, int(label(other).size()), ordinary), label(other)) << other;
        }
        EXPECT_EQ(thumbnail_mismatches(p, thumb), 0) << "slot " << slot << " shows a hostile picture";

        // Slots 0-3 hold a state of the wrong size, a wrong digest, a 10-byte file
        // and a wrong signature; slot 4 loads and returns to the game.
        tap(s, "Control_L", 100);
        const Status status = wait_status(s, 90, 110);
        ASSERT_EQ(status, slot == 1 ? OTHER_GAME : slot < 4 ? FAILED : LOADED)
            << "slot " << slot << ": " << STATUS_NAMES[status];
        ASSERT_FALSE(s.finished()) << "slot " << slot;
        if (slot < 4) tap(s, "Right");
    }
    // The jammed machine still runs frames, so SELECT still opens the menu.
    e2e::pause_ms(1000);
    ASSERT_TRUE(reopen_main_menu(s, ROW_LOAD_SLOT));

    // Help: the NUL ends its line, the 100,000-character line shows its first 53.
    ASSERT_TRUE(goto_main_row(s, ROW_HELP));
    tap(s, "Control_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 0, 0, 12, cyan) == "HOSTILE HELP"; }))
        << read_text(p, 0, 0, 12, cyan);
    EXPECT_EQ(read_text(p, 0, 10, 53, cyan), padded("ab", 53));
    tap(s, "Right");
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 0, 0, 9, cyan) == "line 0024"; }))
        << read_text(p, 0, 0, 9, cyan) << ": the line after the one with a NUL must be kept";
    EXPECT_EQ(read_text(p, 0, 160, 53, cyan), std::string(53, 'x'));  // line 40
    tap(s, "Down");
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 0, 0, 9, cyan) == "line 0025"; }))
        << read_text(p, 0, 0, 9, cyan);
    tap(s, "Left");  // 25 - 24
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 0, 0, 53, cyan) == padded("ab", 53); }))
        << read_text(p, 0, 0, 53, cyan);
    tap(s, "Up");
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 0, 0, 12, cyan) == "HOSTILE HELP"; }));
    tap(s, "Escape");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) == ROW_HELP; }));

    // The comment: a NUL is shown as a blank, the long lines wrap at 53 columns.
    // Walking to the last line and back draws every kind of line; leaving without
    // a change must not write the file.
    ASSERT_TRUE(goto_main_row(s, ROW_COMMENT));
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 115, 12, cyan) == "View comment"; }));
    tap(s, "Control_L", 600);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 1, 0, 15, cyan) == "HOSTILE COMMENT"; }))
        << read_text(p, 1, 0, 15, cyan);
    EXPECT_EQ(read_text(p, 1, 10, 53, cyan), std::string(53, 'w'));
    chord(s, "Tab", "Down");  // last line
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 1, 0, 15, cyan) != "HOSTILE COMMENT"; }));
    chord(s, "BackSpace", "Up");  // a page up
    chord(s, "Tab", "Up");        // start of the text
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 1, 0, 15, cyan) == "HOSTILE COMMENT"; }))
        << read_text(p, 1, 0, 15, cyan);
    tap(s, "Escape", 600);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) == ROW_COMMENT; }));

    ASSERT_FALSE(s.finished());
    EXPECT_TRUE(exit_program(s));
    EXPECT_EQ(differences(before, snapshot(s.dir())), "");
}

TEST(Hostile, CartridgesArchivesAndPathsInTheFileManager) {
    Session s;
    write_good_files(s.dir());
    write_hostile_cartridges(s.dir());
    const auto before = snapshot(s.dir());
    ASSERT_TRUE(start_to_menu(s));

    // The cartridge browser starts in ./roms/, whose only entry is the folder, and
    // opens on it; so does every folder, on its first entry after "..".
    Picture p;
    tap(s, "Control_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return browser_row(q) == 1; }));
    EXPECT_EQ(browser_text(p, 1), padded("hostile/", NAME_CHARS));
    tap(s, "Control_L");

    // Folders first, then names without regard to case; hidden files, other types
    // and the name whose path would pass 255 characters are left out.
    enum Expect { CANT, LOADS, EITHER };
    const struct {
        std::string shown;
        Expect expect;
    } listing[] = {
        {"..", CANT},
        {"deep/", CANT},
        {"a_ten_bytes.a78", CANT},     // shorter than a header
        {"b_header_only.a78", CANT},   // 128 bytes: a header and nothing
        {"c_claims_more.a78", EITHER}, // claims 2 GB, 16 KB follow: refused or clamped
        {"d_claims_less.a78", LOADS},  // claims 16 bytes of the 48 KB that follow
        {"e_gone.a78", CANT},          // a link to nothing: the file has vanished
        {"f_empty.bin", CANT},
        {"g_garbage.zip", CANT},
        {"h_bomb.zip", LOADS},         // 200,000,000 zero bytes make a headerless image
        {"i_many_entries.zip", CANT},  // 10,000 entries, none a cartridge
        {"j_long_entry.zip", CANT},    // its one name is longer than the name buffers
        {"k_truncated.zip", CANT},
        {LONG_NAME.substr(0, NAME_CHARS), LOADS},
        {"n_dirlink.rom", CANT},       // a link to a folder
        {CUT_UTF8_NAME.substr(0, NAME_CHARS - 1), CANT},
    };
    constexpr int COUNT = int(sizeof listing / sizeof listing[0]);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return browser_row(q) == 1; }));
    for (int i = 0; i < COUNT; ++i) {
        // The last name's last shown byte starts a two-byte character that the cut ends.
        const std::string want = i == COUNT - 1 ? listing[i].shown : padded(listing[i].shown, NAME_CHARS);
        EXPECT_EQ(browser_text(p, i).substr(0, want.size()), want) << i;
    }
    EXPECT_EQ(browser_text(p, COUNT), std::string(NAME_CHARS, ' '));

    // The comment line of a game under the cursor: cut at its NUL, or at 59
    // characters and then shown as its first 49 between blanks.
    ASSERT_TRUE(goto_entry(s, 4, listing[4].shown));
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 10, 230, 7, yellow) == " Hello "; }))
        << read_text(p, 10, 230, 7, yellow);
    ASSERT_TRUE(goto_entry(s, 5, listing[5].shown));
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) {
        return read_text(q, 10, 230, 51, yellow) == " " + std::string(49, 'Q') + " ";
    })) << read_text(p, 10, 230, 51, yellow);

    // Pick every file; the browser reopens where the last one was picked.
    for (int i = 2; i < COUNT; ++i) {
        SCOPED_TRACE(listing[i].shown);
        ASSERT_TRUE(goto_entry(s, i, listing[i].shown, i == COUNT - 1));
        tap(s, "Control_L", 100);
        const Status status = wait_status(s, 90, 110, 30000);
        ASSERT_NE(status, NO_STATUS);
        if (listing[i].expect != EITHER) {
            EXPECT_EQ(status, listing[i].expect == LOADS ? LOADED : FAILED);
        }
        if (status == LOADED) {
            ASSERT_TRUE(reopen_main_menu(s, ROW_LOAD_ROM));
        } else {
            ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) == ROW_LOAD_ROM; }));
        }
        ASSERT_FALSE(s.finished());
        if (listing[i].shown == LONG_NAME.substr(0, NAME_CHARS)) {
            // The game is named after the file, cut with "..." to the 24 characters right of
            // the first rows' values, which stay clear of it.
            ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) == ROW_LOAD_ROM; }));
            EXPECT_EQ(read_text(p, 300 - 6 * 24, 5, 24, white), "Game: " + LONG_NAME.substr(0, 15) + "...");
            EXPECT_EQ(count_in(p, 120, 5, 155, 24, white), 0);
        }
        tap(s, "Control_L");
    }

    // Into the nested folders: the third level would make a path of 323
    // characters, so the second lists only its parent. X goes back up.
    ASSERT_TRUE(goto_entry(s, 1, "deep/"));
    tap(s, "Control_L", 300);
    ASSERT_TRUE(goto_entry(s, 1, DEEP[0].substr(0, NAME_CHARS)));
    tap(s, "Control_L", 300);
    ASSERT_TRUE(goto_entry(s, 1, DEEP[1].substr(0, NAME_CHARS)));
    tap(s, "Control_L", 300);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return browser_row(q) == 0; }));
    EXPECT_EQ(browser_text(p, 0), padded("..", NAME_CHARS));
    EXPECT_EQ(browser_text(p, 1), std::string(NAME_CHARS, ' '));
    tap(s, "space", 300);
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) {
        return browser_row(q) == 1 && browser_text(q, 1) == DEEP[1].substr(0, NAME_CHARS);
    })) << browser_text(p, 1);
    // Y leaves without a pick and without a message.
    tap(s, "Shift_L", 600);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) == ROW_LOAD_ROM; }));
    EXPECT_EQ(status_at(p, 90, 110), NO_STATUS);

    ASSERT_FALSE(s.finished());
    EXPECT_TRUE(exit_program(s));
    EXPECT_EQ(differences(before, snapshot(s.dir())), "");
}

namespace {

// A sub-menu whose cursor sits on its "Load ..." row: opens the browser on it,
// picks the entry at a position and returns the message the menu shows.
struct LoadRow {
    int y;
    const char* label;
    int message_x, message_y;
};
constexpr LoadRow KEYBOARD_LOAD = {185, "Load Keyboard", 180, 80};
constexpr LoadRow JOYSTICK_LOAD = {65, "Load joystick", 180, 80};
constexpr LoadRow SETTINGS_LOAD = {125, "Load settings", 170, 110};
constexpr LoadRow CHEAT_LOAD = {175, "Load cheat", 150, 180};

bool on_load_row(Session& s, const LoadRow& row, Picture& p) {
    const std::string label = row.label;
    return wait_for(s, p, [&](const Picture& q) {
        return read_text(q, 10, row.y, int(label.size()), cyan) == label;
    });
}

Status pick(Session& s, const LoadRow& row, int position, const std::string& shown) {
    Picture p;
    if (!on_load_row(s, row, p)) return NO_STATUS;
    tap(s, "Control_L");
    if (!goto_entry(s, position, shown)) return NO_STATUS;
    tap(s, "Control_L", 100);
    const Status status = wait_status(s, row.message_x, row.message_y);
    on_load_row(s, row, p);
    return status;
}

bool open_from_main_menu(Session& s, int main_row, const LoadRow& row) {
    Picture p;
    if (!goto_main_row(s, main_row)) return false;
    tap(s, "Control_L", 500);
    return on_load_row(s, row, p);
}

}  // namespace

TEST(Hostile, SettingsKeyMapJoystickAndCheatFilesPickedInTheirMenus) {
    Session s;
    write_good_files(s.dir());
    write_group_files(s.dir());
    const auto before = snapshot(s.dir());
    ASSERT_TRUE(start_to_menu(s));
    Picture p;

    // Key maps. A file that holds nothing readable gives the built-in maps.
    ASSERT_TRUE(open_from_main_menu(s, ROW_KEYBOARD, KEYBOARD_LOAD));
    tap(s, "Control_L");
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return browser_row(q) >= 0; }));
    const char* const kbd_listing[] = {"..", "a_hostile.kbd", "b_binary.kbd", "c_empty.kbd", "e_gone.kbd",
                                       "Keeper.kbd", ""};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(browser_text(p, i), padded(kbd_listing[i], NAME_CHARS)) << i;
    tap(s, "Shift_L", 500);
    auto key_rows = [](const Picture& q) {
        std::string rows;
        for (int r = 0; r < 4; ++r) rows += read_text(q, 80, 25 + 10 * r, 12, ordinary) + "|";
        return rows;
    };
    const std::string defaults = "J1 UP       |J1 DOWN     |J1 LEFT     |J1 RIGHT    |";
    EXPECT_EQ(pick(s, KEYBOARD_LOAD, 2, "b_binary.kbd"), LOADED);
    EXPECT_TRUE(wait_for(s, p, [&](const Picture& q) { return key_rows(q) == defaults; })) << key_rows(p);
    EXPECT_EQ(pick(s, KEYBOARD_LOAD, 3, "c_empty.kbd"), LOADED);
    EXPECT_EQ(pick(s, KEYBOARD_LOAD, 4, "e_gone.kbd"), FAILED);

    // Deleting asks first; any button but B keeps the file.
    tap(s, "Control_L");
    ASSERT_TRUE(goto_entry(s, 5, "Keeper.kbd"));
    tap(s, "BackSpace", 500);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 170, 80, 20, red) == "press B to confirm !"; }))
        << read_text(p, 170, 80, 20, red);
    tap(s, "Shift_L", 500);
    ASSERT_TRUE(goto_entry(s, 5, "Keeper.kbd"));
    tap(s, "Shift_L", 500);
    ASSERT_TRUE(on_load_row(s, KEYBOARD_LOAD, p));
    EXPECT_EQ(status_at(p, 180, 80), NO_STATUS);

    // The hostile map: out-of-range codes are shown as numbers cut to the column,
    // a line that starts with a NUL is no line, a NUL ends a value.
    EXPECT_EQ(pick(s, KEYBOARD_LOAD, 1, "a_hostile.kbd"), LOADED);
    EXPECT_TRUE(wait_for(s, p, [&](const Picture& q) {
        return key_rows(q) == "KEY 21474836|J1 DOWN     |J1 FIRE1    |KEY -2147483|";
    })) << key_rows(p);
    tap(s, "Escape", 500);

    // Joystick files.
    ASSERT_TRUE(open_from_main_menu(s, ROW_JOYSTICK, JOYSTICK_LOAD));
    EXPECT_EQ(pick(s, JOYSTICK_LOAD, 4, "e_gone.joy"), FAILED);
    ASSERT_TRUE(on_load_row(s, JOYSTICK_LOAD, p));
    EXPECT_EQ(read_text(p, 140, 15, 4, ordinary), "no  ");
    EXPECT_EQ(pick(s, JOYSTICK_LOAD, 1, "a_hostile.joy"), LOADED);
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return read_text(q, 140, 15, 4, ordinary) == "yes "; }))
        << read_text(p, 140, 15, 4, ordinary);
    tap(s, "Escape", 500);

    // Settings files: values stored as read, shown cut to their columns.
    ASSERT_TRUE(open_from_main_menu(s, ROW_SETTINGS, SETTINGS_LOAD));
    EXPECT_EQ(pick(s, SETTINGS_LOAD, 2, "b_binary.set"), LOADED);
    EXPECT_EQ(pick(s, SETTINGS_LOAD, 4, "e_gone.set"), FAILED);
    EXPECT_EQ(pick(s, SETTINGS_LOAD, 1, "a_hostile.set"), LOADED);
    auto setting_rows = [](const Picture& q) {
        return read_text(q, 140, 25, 10, ordinary) + "|" + read_text(q, 140, 35, 4, ordinary) + "|" +
               read_text(q, 140, 65, 4, ordinary) + "|" + read_text(q, 140, 75, 4, ordinary);
    };
    EXPECT_TRUE(wait_for(s, p, [&](const Picture& q) { return setting_rows(q) == "-7 fps    |2000|yes |9876"; }))
        << setting_rows(p) << ": the line after the one with a NUL must be kept";
    tap(s, "Escape", 500);

    // Cheat files: binary junk leaves the list empty; the hostile file gives the
    // four lines that convert, names cut to 24 characters and at their NUL.
    ASSERT_TRUE(open_from_main_menu(s, ROW_CHEATS, CHEAT_LOAD));
    EXPECT_EQ(pick(s, CHEAT_LOAD, 2, "b_binary.cht"), LOADED);
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) {
        return read_text(q, 90, 65, 36, pink) == padded("[ ]     -   Empty", 36);
    })) << read_text(p, 90, 65, 36, pink);
    EXPECT_EQ(pick(s, CHEAT_LOAD, 4, "e_gone.cht"), FAILED);
    EXPECT_EQ(pick(s, CHEAT_LOAD, 1, "a_hostile.cht"), LOADED);
    auto cheat_rows = [](const Picture& q) {
        std::string rows = read_text(q, 90, 65, 36, pink);
        for (int i = 1; i < 5; ++i) rows += "|" + read_text(q, 90, 65 + 10 * i, 36, ordinary);
        return rows;
    };
    const std::string cheats = "[X] 1800-07 " + std::string(24, 'N') + "|" + padded("[ ] 1801-08 ab", 36) + "|" +
                               padded("[X] 1802-09 Next", 36) + "|" + padded("[X] FFFE-FF Wide", 36) + "|" +
                               padded("[ ]     -   Empty", 36);
    EXPECT_TRUE(wait_for(s, p, [&](const Picture& q) { return cheat_rows(q) == cheats; }))
        << cheat_rows(p) << ": the line after the one with a NUL must be kept";
    tap(s, "Escape", 500);

    // The game runs with all of it in force: the buttons reach codes that mean
    // nothing, the cheats poke the vectors, frames are skipped without end.
    ASSERT_TRUE(goto_main_row(s, 13));
    tap(s, "Control_L", 500);
    for (const char* key : {"Up", "Right", "Left", "Down", "Control_L", "Alt_L"}) tap(s, key, 200);
    e2e::pause_ms(500);
    ASSERT_FALSE(s.finished());
    ASSERT_TRUE(reopen_main_menu(s, 13));
    EXPECT_TRUE(exit_program(s));
    EXPECT_EQ(differences(before, snapshot(s.dir())), "");
}

// 400 rounds of eight keys with no delay overflow SDL's event queue, which then drops
// key releases: afterwards no button may stay held, SELECT opens the menu within a
// second, and in the menu a storm of DOWN leaves a cursor that stands still.
TEST(Hostile, KeyStormLeavesNoButtonHeld) {
    Session s;
    ASSERT_TRUE(start_to_menu(s));
    constexpr int ROW_BACK_TO_GAME = 13;
    ASSERT_TRUE(goto_main_row(s, ROW_BACK_TO_GAME));
    tap(s, "Alt_L", 800);
    Picture p;
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) < 0 && smiley_x(q) >= 0; }));

    std::string storm = "key --delay 0";
    for (int round = 0; round < 400; ++round) storm += " Up Down Left Right Control_L Alt_L Shift_L space";
    s.xdotool(storm);
    tap(s, "Escape", 0);
    EXPECT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; }, 1000))
        << "SELECT did not open the menu within a second";
    ASSERT_FALSE(s.finished());

    std::string downs = "key --delay 0";
    for (int i = 0; i < 200; ++i) downs += " Down";
    s.xdotool(downs);
    e2e::pause_ms(1000);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; }));
    const int row = main_menu_row(p);
    e2e::pause_ms(1000);
    ASSERT_TRUE(wait_for(s, p, [](const Picture& q) { return main_menu_row(q) >= 0; }));
    EXPECT_EQ(main_menu_row(p), row) << "the cursor still moves: a DOWN is held";
    EXPECT_TRUE(exit_program(s));
}

// The browser shows the picture of a game's first slot under its cursor; a FIFO in that
// place is no picture, and the browser goes on.
TEST(Hostile, FifoAsASlotPictureDoesNotStopTheBrowser) {
    Session s;
    const std::string cart = file_bytes(s.path("default.a78"));
    write_file(s.path("roms/Alpha.a78"), cart);
    write_file(s.path("roms/Beta.a78"), cart);
    write_file(s.path("save/sav_Alpha_0.sta"), "state");
    ASSERT_EQ(mkfifo(s.path("save/sav_Alpha_0.png").c_str(), 0644), 0);
    ASSERT_TRUE(start_to_menu(s));
    tap(s, "Control_L");
    ASSERT_TRUE(goto_entry(s, 1, "Alpha.a78"));
    ASSERT_TRUE(goto_entry(s, 2, "Beta.a78"));
    tap(s, "Control_L", 100);
    EXPECT_EQ(wait_status(s, 90, 110, 10000), LOADED);
    ASSERT_TRUE(reopen_main_menu(s, ROW_LOAD_ROM));
    EXPECT_TRUE(exit_program(s));
}
