// Writes the fuzz targets' starting inputs, one folder per target, from our own test
// cartridges, the program's own files and what the program's writers produce.
//   make_seeds OUT_DIR ROM_DIR SOURCE_DIR RUN_DIR
#include <dirent.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/graphics.h"
#include "cheats/cheats.h"
#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Cartridge.h"
#include "core/Zenthorix.h"
#include "editor/editor_buffer.h"
#include "frontend_support.h"
#include "fuzz_support.h"
#include "input/mapping_files.h"
#include "menus/settings.h"

namespace {

std::string out_dir;
int written = 0;

// An existing folder counts as success, because corpus() asks for the same target folder again
// with each seed. Other failures end the program. mkdir makes one level only, so the parent must
// be there already.
void make_dir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

std::string corpus(const char* target) {
    const std::string dir = out_dir + "/" + target;
    make_dir(dir);
    return dir;
}

// Each input passes through here, which keeps the count in step with what is written: seed_text()
// adds one and seed_wrapped() adds four.
void seed(const char* target, const std::string& name, const std::vector<uint8_t>& bytes) {
    fuzz::write_file(corpus(target) + "/" + name, bytes.data(), bytes.size());
    ++written;
}

void seed_text(const char* target, const std::string& name, const std::string& text) {
    seed(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// An empty file counts as unreadable, so a source that is missing and one with no bytes both end
// the run, and callers may rely on at least one byte.
std::vector<uint8_t> must_read(const std::string& path) {
    std::vector<uint8_t> bytes = fuzz::read_file(path);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_seeds: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    return bytes;
}

// A folder that cannot be opened gives an empty list, not an error. Names come in readdir's order,
// unsorted, and the suffix is matched with case.
std::vector<std::string> files_in(const std::string& dir, const char* suffix) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        const size_t n = std::strlen(suffix);
        // The name must be longer than the suffix, so a file called just ".a78" is left out; the
        // test also keeps name.size() - n from wrapping below zero.
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) names.push_back(name);
    }
    closedir(d);
    return names;
}

// Builds the archive in one scratch file that each call uses again, so the bytes are read back and
// returned before the next call can replace them.
std::vector<uint8_t> zipped(const char* entry, const std::vector<uint8_t>& bytes) {
    const std::string path = fuzz::scratch_path("seed.zip");
    std::remove(path.c_str());
    if (!Archive::compress(path, entry, bytes.data(), uint32_t(bytes.size()))) {
        std::fprintf(stderr, "make_seeds: cannot zip %s\n", entry);
        std::exit(1);
    }
    return must_read(path);
}

// Several entries, a folder among them, as a user's archive of games may hold.
std::vector<uint8_t> archive_of(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    const std::string path = fuzz::scratch_path("seed_many.zip");
    std::remove(path.c_str());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // An empty entry gets method 0, which is plain storing, since there is nothing to deflate.
        // A name ending in a slash, such as "roms/", is how a zip lists a folder.
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, bytes.empty() ? 0 : Z_DEFLATED,
                            6);
        if (!bytes.empty()) zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return must_read(path);
}

// The wrapped targets' layout: mode, claimed size, payload.
void seed_wrapped(const char* target, const std::string& name, const std::vector<uint8_t>& payload) {
    // For a payload of 5 bytes the last two variants claim 6 and 4. An empty payload claims 0 in
    // claims_less, because n - 1 would wrap round to the largest 32-bit value.
    const uint32_t n = uint32_t(payload.size());
    seed(target, name + ".deflated", fuzz::wrap(payload.data(), payload.size(), 1, 0));
    seed(target, name + ".stored", fuzz::wrap(payload.data(), payload.size(), 0, 0));
    seed(target, name + ".claims_more", fuzz::wrap(payload.data(), payload.size(), 2, n + 1));
    seed(target, name + ".claims_less", fuzz::wrap(payload.data(), payload.size(), 2, n ? n - 1 : 0));
}

void cartridges(const std::string& rom_dir, const std::string& run_dir) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> images;
    // Takes the .a78 files first, then the .bin files. bios_boot.bin lies in the same folder and
    // ends in .bin, so it becomes a cartridge seed as well as a BIOS seed.
    for (const char* suffix : {".a78", ".bin"})
        for (const std::string& name : files_in(rom_dir, suffix)) images.emplace_back(name, must_read(rom_dir + "/" + name));
    // This image is added whatever the folder held, so images is never empty and images.front()
    // further down is valid.
    images.emplace_back("default.a78", must_read(run_dir + "/default.a78"));
    for (const auto& [name, bytes] : images) {
        seed("cartridge_buffer", name, bytes);
        seed("cartridge_frames", name, bytes);
        seed("cartridge_file", name, bytes);
        seed("cartridge_file", name + ".zip", zipped(name.c_str(), bytes));
        // The wrapped seeds take the bare image, not the archive made on the line before;
        // seed_wrapped() adds its own framing.
        seed_wrapped("cartridge_zip", name, bytes);
    }
    const std::vector<uint8_t> bios = must_read(rom_dir + "/bios_boot.bin");
    seed("bios_file", "bios_boot.bin", bios);
    seed("bios_file", "bios_boot.zip", zipped("7800.rom", bios));
    seed_wrapped("bios_zip", "bios_boot", bios);

    // The file manager's view of archives: the extension list first, then the archive.
    const std::vector<uint8_t>& game = images.front().second;
    // One string holds the extensions, joined by dots. Its length must fit in the single byte that
    // goes in front of it.
    const std::string words = "a78.bin.rom";
    const std::vector<std::vector<uint8_t>> archives = {
        zipped(images.front().first.c_str(), game),
        archive_of({{"roms/", {}}, {"readme.txt", {'h', 'i', '\n'}}, {"roms/game.bin", game}}),
        archive_of({{"empty.a78", {}}, {"game.rom", game}}),
    };
    int n = 0;
    for (const std::vector<uint8_t>& archive : archives) {
        // The braces make a vector of one element whose value is the length, not a vector of that
        // many zeros. Here that byte is 11, the words fill offsets 1 to 11, and the archive starts
        // at offset 12.
        std::vector<uint8_t> input{uint8_t(words.size())};
        input.insert(input.end(), words.begin(), words.end());
        input.insert(input.end(), archive.begin(), archive.end());
        // The counter gives the names archive0, archive1 and archive2 in list order, so putting a
        // new archive in the middle of the list renames those after it.
        seed("zip_entry", "archive" + std::to_string(n++), input);
    }
}

// States of both state cartridges a few frames in, plain and zipped.
void states() {
    const char* names[] = {"state_rom.a78", "state_ram.a78"};
    for (const char* name : names) {
        const std::vector<uint8_t> image = fuzz::test_rom(name);
        // Switched off before the load and the reset, so that the frames run from the cartridge
        // alone.
        Bios::enabled = false;
        if (!Cartridge::load_buffer(image.data(), uint32_t(image.size()))) std::exit(1);
        Zenthorix::reset();
        ConsoleInput input{};
        // Ten frames with no buttons pressed let the cartridge's own code run first, so the saved
        // state differs from the one straight after a reset.
        for (int frame = 0; frame < 10; ++frame) Zenthorix::execute_frame(input);
        const std::string plain = fuzz::scratch_path("seed.sta");
        const std::string packed = fuzz::scratch_path("seed_zipped.sta");
        // Both files are saved with no frame run in between, so the plain and the zipped seed hold
        // the same moment of the machine.
        if (!Zenthorix::save_state(plain, false) || !Zenthorix::save_state(packed, true)) std::exit(1);
        const std::vector<uint8_t> state = must_read(plain);
        seed("state", std::string(name) + ".sta", state);
        seed("state", std::string(name) + ".zipped.sta", must_read(packed));
        // Wraps the plain state: the zipped file is an archive already, while this target's
        // payload is the content itself.
        seed_wrapped("state_zip", name, state);
    }
}

void database(const std::string& rom_dir) {
    // Loading the cartridge is what fills Cartridge::digest. The records below use that digest as
    // their section name, so they belong to a cartridge that can really be loaded.
    const std::vector<uint8_t> image = must_read(rom_dir + "/" + DATABASE_CARTRIDGE);
    if (!Cartridge::load_buffer(image.data(), uint32_t(image.size()))) std::exit(1);
    const std::string& d = Cartridge::digest;
    seed_text("database", "record",
              "[" + d + "]\ntitle=Fuzzed Game\ntype=3\npokey=true\ncontroller1=1\ncontroller2=1\nregion=1\nflags=3\n");
    // The wanted section comes second, after a comment and another game's record, with text behind
    // its bracket. The title holds further equals signs and flags is negative.
    seed_text("database", "among_others",
              "# games\n[00000000000000000000000000000000]\ntitle=Other\ntype=1\npokey=0\ncontroller1=1\n"
              "controller2=1\nregion=0\nflags=0\n\n[" + d + "] Fuzzed\ntitle=a=b=Last\ntype=6\npokey=1\n"
              "controller1=2\ncontroller2=0\nregion=0\nflags=-1\n");
    // Ends after two keys, so the remaining ones are absent, and uses CRLF line ends and a
    // hexadecimal number.
    seed_text("database", "cut_short", "[" + d + "]\r\ntitle=Cut\r\ntype=0x2\r\n");
}

// Draws a pattern straight through libpng, so that colour types and bit depths can be chosen
// freely. Width, depth and colour type must be a pairing the PNG format allows, such as 4 bits for
// a palette but not for RGB.
void png_seed(const char* name, int width, int height, int colour_type, int bit_depth, bool interlaced) {
    const std::string path = fuzz::scratch_path("seed.png");
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero and ends
    // the program. The null tests stand first because png_jmpbuf needs a valid png.
    if (!file || !png || !info || setjmp(png_jmpbuf(png))) std::exit(1);
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, colour_type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        // Sixteen entries are as many as 4-bit pixels can address. Entry 1, for example, is 16,
        // 239, 7.
        png_color palette[16];
        for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 7)};
        png_set_PLTE(png, info, palette, 16);
        // Only the first four entries get an alpha value; in a PNG, palette entries beyond the
        // tRNS list are opaque.
        png_byte alpha[4] = {0, 64, 128, 255};
        png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    png_write_info(png, info);
    const int channels = colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colour_type == PNG_COLOR_TYPE_RGB ? 3
                         : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    // The added byte rounds up rows that end inside a byte: 33 pixels of 1 bit give 33 / 8 = 4,
    // plus 1 is 5 bytes. Where the division is exact, it is merely a spare byte.
    std::vector<png_byte> row(size_t(width) * size_t(channels) * size_t(bit_depth) / 8 + 1);
    // Gives 7 passes for an Adam7 picture and 1 otherwise. libpng wants every full row again in
    // each pass and picks out the pixels it needs.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            // The value depends on the byte and the row but not on the pass, so an interlaced
            // picture gets the same rows each time. Byte 3 of row 2 is 39 + 14 = 53; larger sums
            // wrap at 256.
            for (size_t i = 0; i < row.size(); ++i) row[i] = png_byte(i * 13 + size_t(y) * 7);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Must come before the file is read back, because part of the picture may still sit in stdio's
    // buffer until the close.
    std::fclose(file);
    seed("png", name, must_read(path));
}

void pictures(const std::string& run_dir) {
    // What the program writes itself: a screenshot-sized picture and a thumbnail.
    SDL_Surface* surface = fuzz::make_surface(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int y = 0; y < surface->h; ++y) {
        // pitch counts bytes and may include padding, so the row is found with a byte pointer and
        // only then seen as 16-bit pixels.
        uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) row[x] = uint16_t(x * 200 + y * 3);
    }
    const std::string path = fuzz::scratch_path("seed.png");
    if (!save_surface_png(surface, path.c_str())) std::exit(1);
    seed("png", "screenshot.png", must_read(path));
    SDL_FreeSurface(surface);
    seed("png", "thumb.png", must_read(run_dir + "/thumb.png"));
    // The colour types the converter meets in pictures drawn elsewhere.
    png_seed("gray8.png", 17, 9, PNG_COLOR_TYPE_GRAY, 8, false);
    // A width that is not a multiple of 8 leaves the last byte of each row partly used.
    png_seed("gray1.png", 33, 5, PNG_COLOR_TYPE_GRAY, 1, false);
    png_seed("gray_alpha.png", 8, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false);
    png_seed("palette4.png", 21, 11, PNG_COLOR_TYPE_PALETTE, 4, false);
    png_seed("rgb16.png", 12, 7, PNG_COLOR_TYPE_RGB, 16, false);
    // The one interlaced seed, and so the one that takes png_seed() through seven passes.
    png_seed("rgba_interlaced.png", 19, 13, PNG_COLOR_TYPE_RGB_ALPHA, 8, true);
    png_seed("too_wide.png", 321, 2, PNG_COLOR_TYPE_RGB, 8, false);
}

// The front end's own files, as its writers leave them, and hand-edited variants.
void text_files(const std::string& source_dir) {
    // Comes first because home_dir is read from app_state on the next line, and the writers below
    // save what app_state holds.
    fuzz::front_end_defaults();
    const std::string home = app_state.home_dir;
    // The writers put their files into these folders, so they are made before the first write.
    for (const char* folder : {"set", "kbd", "joy", "cht"}) make_dir(home + "/" + folder);

    if (write_settings_file() != 0) std::exit(1);
    seed("settings", "written.set", must_read(home + "/set/default.set"));
    // Mixes line ends, a value too large for a 32-bit int, a comment behind a value, a key cut
    // from its equals sign by a line break, and a second equals sign.
    seed_text("settings", "edited.set",
              "# my settings\r\nSND_ENABLE=0\r\nview_fps=1\nspeed_limiter=-5\nskip_max_frame=99999999999\n"
              "cpu_clock=336 # fast\nrender_mode\n=3\nvsync=1=2\n");

    if (write_key_map_file((home + "/kbd/default.kbd").c_str()) != 0) std::exit(1);
    seed("key_map", "written.kbd", must_read(home + "/kbd/default.kbd"));
    seed_text("key_map", "edited.kbd", "# keys\nUP=27\nl_a=-2\nR_RTRIGGER=-3\nJOY_FIRE=99\nleft_x=-7\n");

    // Values set by hand, so that the written joystick file carries these settings and not just
    // whatever the defaults left.
    app_state.reverse_analog = 1;
    app_state.auto_fire_period = 7;
    app_state.auto_fire_button = 1;
    if (write_joystick_file((home + "/joy/default.joy").c_str()) != 0) std::exit(1);
    seed("joystick", "written.joy", must_read(home + "/joy/default.joy"));
    seed_text("joystick", "edited.joy", "HUX_REVERSE_ANALOG=0\r\natari_auto_fire_period=40\natari_auto_fire_button=-1\n");

    // The last entry pairs the highest 16-bit address with an empty name. The three fill the first
    // slots of app_state.cheats; later slots stay as they were.
    const CheatEntry cheats[] = {{1, 0x1840, 0x09, "Lives"}, {2, 0x2000, 0xFF, "Level skip"}, {1, 0xFFFF, 0x00, ""}};
    for (size_t i = 0; i < sizeof cheats / sizeof cheats[0]; ++i) app_state.cheats[i] = cheats[i];
    if (write_cheat_file() != 0) std::exit(1);
    seed("cheats", "written.cht", must_read(home + "/cht/default.cht"));
    // Covers an overlong name, an entry starting with 0, an address that is not hexadecimal, and
    // an address and value with more digits than the written cheats use.
    seed_text("cheats", "edited.cht", "# cheats\n1,1840,9,A name longer than the twenty-four characters\n0,1,2,free\n"
                                      "3,zz,1,bad\n1,ffffffff,1ff,wide\n");

    // Varies the spacing round the dash, adds blank lines, and ends with an address of five digits
    // and a line that has none.
    seed_text("import_list", "cheat.txt",
              "Game One\n  1840-09 Infinite lives\n1841 - 63  Max energy\n\n   \nffff-ff\n12345-0 wide\n-1 nothing\n");

    const std::vector<uint8_t> help = must_read(source_dir + "/assets/help.txt");
    seed("help", "help.txt", help);
    seed("editor", "help.txt", help);

    const char* lines[] = {"Comments on this game.", "",
                           ("A line long enough to be wrapped by the editor when it goes on past the "
                            "fifty-three columns it shows."),
                           "\tTabbed caf\xc3\xa9."};
    std::string document;
    for (const char* line : lines) document += std::string(line) + "\r\n";
    seed_text("editor", "comment.txt", document);
    // Mixes LF and a lone CR, and ends with the bytes FF and FE, which never occur in valid UTF-8.
    seed_text("editor", "bare_lf.txt", "one\ntwo\rthree\n\n\xff\xfe\n");

    // The same document, padded to whole 16-byte steps, then some typing, a selection
    // held over a few moves, a cut and a paste (op, argument pairs).
    std::vector<uint8_t> worked(1, uint8_t((document.size() + 15) / 16));
    // The first byte counts 16-byte steps: the 145 bytes of text give (145 + 15) / 16 = 10. One
    // byte can count 255 steps, so the text must not grow past 4080 bytes.
    worked.insert(worked.end(), document.begin(), document.end());
    // Fills with spaces up to 1 + 160 = 161 bytes, so the actions start exactly where the count
    // says the text ends.
    worked.resize(1 + size_t(worked[0]) * 16, ' ');
    // Bytes are taken in twos, so the length must stay even; these 26 make 13 actions.
    const uint8_t actions[] = {0, 6, 0, 5, 0, 1, 0x02, 12, 0x05, 8, 0x01, 1, 0x01, 1,
                               0x01, 3, 0x05, 6, 0x05, 4, 0x00, 3, 0x05, 7, 0x03, 0};
    worked.insert(worked.end(), std::begin(actions), std::end(actions));
    seed("editor_actions", "worked.bin", worked);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_seeds OUT_DIR ROM_DIR SOURCE_DIR RUN_DIR\n");
        return 2;
    }
    // Must be set, and the folder made, before any seed is written: corpus() builds on out_dir and
    // creates only the target folder below it.
    out_dir = argv[1];
    make_dir(out_dir);
    cartridges(argv[2], argv[4]);
    states();
    database(argv[2]);
    pictures(argv[4]);
    text_files(argv[3]);
    // Reached only if no step above ended the program, so the line also tells that the whole set
    // was written.
    std::printf("make_seeds: %d inputs in %s\n", written, out_dir.c_str());
    return 0;
}
