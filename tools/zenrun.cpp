// Headless runner: loads a cartridge exactly as the program does, runs frames
// with scripted controls and prints what the machine ended in.
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Hash.h"
#include "core/Logger.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Palette.h"
#include "core/Pokey.h"
#include "core/Region.h"
#include "core/Tia.h"
#include "core/Zenthorix.h"

namespace {

// Frames count from 1 and both ends are included, so first equal to last holds the control for one
// frame. parse() guarantees 1 <= first <= last and a control index that is valid for ConsoleInput.
struct Press {
    int control;
    long first, last;
};

// An empty string means the option was not given, and main() tests for that before each optional
// step. save_frame has meaning only when save_state is set.
struct Options {
    long frames = 60;
    std::string bios, pal_bios, png, wav, ram, save_state, load_state, cartridge;
    long save_frame = 0;
    uint8_t tv = Region::TV_AUTO;
    std::vector<Press> presses;
};

// Being noreturn lets callers use it as a guard and carry on below as if the condition held, with
// no return of their own.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "zenrun: %s\n", message.c_str());
    std::exit(1);
}

// Succeeds only if the whole text is consumed: "12" passes, "12x" stops at the x and fails. strtol
// accepts a minus sign, so callers check the range themselves. value is overwritten even when the
// result is false.
bool parse_long(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0';
}

// Underscores stand for spaces, so a name with several words can be typed without shell quoting.
// The match is otherwise exact, including case, and -1 means no such control.
int control_index(std::string name) {
    for (char& c : name)
        if (c == '_') c = ' ';
    for (int i = 0; i < CONSOLE_INPUT_SIZE; ++i)
        if (name == CONSOLE_CONTROL_NAMES[i]) return i;
    return -1;
}

Options parse(int argc, char** argv) {
    Options o;
    // Takes i by reference and steps it onto the value, so the main loop does not read that value
    // again as an option or cartridge.
    auto value_of = [&](int& i) -> std::string {
        if (i + 1 >= argc) fail(std::string("missing value after ") + argv[i]);
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames") {
            // Zero is allowed: the frame loop is then skipped and the report shows the machine as
            // loading left it.
            if (!parse_long(value_of(i), o.frames) || o.frames < 0) fail("bad frame count");
        } else if (arg == "--bios") {
            o.bios = value_of(i);
        } else if (arg == "--pal-bios") {
            o.pal_bios = value_of(i);
        } else if (arg == "--press") {
            std::string arg_value = value_of(i);
            // The dash is searched for from the '@' onwards, so a dash inside the control name is
            // not taken for the range separator. For "X@10-20", at is 1 and dash is 4, giving the
            // pieces "X", "10" and "20".
            size_t at = arg_value.find('@'), dash = arg_value.find('-', at == std::string::npos ? 0 : at);
            Press p{};
            if (at == std::string::npos || dash == std::string::npos) fail("bad --press " + arg_value);
            p.control = control_index(arg_value.substr(0, at));
            if (p.control < 0) fail("unknown control " + arg_value.substr(0, at));
            if (!parse_long(arg_value.substr(at + 1, dash - at - 1), p.first) ||
                !parse_long(arg_value.substr(dash + 1), p.last) || p.first < 1 || p.last < p.first)
                fail("bad frame range in --press " + arg_value);
            o.presses.push_back(p);
        } else if (arg == "--png") {
            o.png = value_of(i);
        } else if (arg == "--wav") {
            o.wav = value_of(i);
        } else if (arg == "--ram") {
            o.ram = value_of(i);
        } else if (arg == "--save-state") {
            std::string arg_value = value_of(i);
            // Splitting at the last '@' lets the file name contain one: "a@b@30" means file "a@b"
            // after frame 30.
            size_t at = arg_value.rfind('@');
            if (at == std::string::npos || at == 0 || !parse_long(arg_value.substr(at + 1), o.save_frame) ||
                o.save_frame < 1)
                fail("bad --save-state " + arg_value + " (want FILE@FRAME)");
            o.save_state = arg_value.substr(0, at);
        } else if (arg == "--load-state") {
            o.load_state = value_of(i);
        } else if (arg == "--tv") {
            const std::string tv = value_of(i);
            if (tv == "auto") o.tv = Region::TV_AUTO;
            else if (tv == "ntsc") o.tv = Region::TV_NTSC;
            else if (tv == "pal") o.tv = Region::TV_PAL;
            else fail("bad --tv " + tv + " (want auto, ntsc or pal)");
        } else if (arg.size() > 1 && arg[0] == '-') {
            fail("unknown option " + arg);
        } else if (o.cartridge.empty()) {
            o.cartridge = arg;
        } else {
            fail("more than one cartridge given");
        }
    }
    if (o.cartridge.empty())
        fail("usage: zenrun [--frames N] [--bios FILE] [--pal-bios FILE] [--press CONTROL@FIRST-LAST]... [--png FILE] "
             "[--wav FILE] [--ram FILE] [--save-state FILE@FRAME] [--load-state FILE] [--tv auto|ntsc|pal] "
             "CARTRIDGE");
    return o;
}

// Call it right after a core call fails, while the logger's last error still belongs to that
// failure. It adds nothing to the message when no error was logged.
std::string core_reason() {
    return Logger::last_error().empty() ? std::string() : " (" + Logger::last_error() + ")";
}

bool write_png(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any png call below
    // ends in this cleanup. info is tested first because png may be null, and png_jmpbuf needs a
    // real struct.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    const Rect& visible = Region::visible_area;
    const Rect& display = Region::display_area;
    // The edges of the rectangle are inclusive, hence the + 1: left 0 and right 319 would make 320
    // pixels.
    uint32_t width = visible.right - visible.left + 1;
    uint32_t height = visible.bottom - visible.top + 1;
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width * 3);
    for (uint32_t y = 0; y < height; ++y) {
        // Row 0 of the frame buffer is display.top, so visible rows are rebased: with display.top
        // 16 and visible.top 26, the first image row comes from buffer row 10. Columns need no
        // such shift.
        const uint8_t* src = Maria::frame_buffer + (visible.top - display.top + y) * Maria::FRAME_WIDTH;
        for (uint32_t x = 0; x < width; ++x) {
            // Each frame buffer byte is an index into the palette, which holds three bytes per
            // colour.
            std::memcpy(&row[x * 3], &Palette::table[src[visible.left + x] * 3], 3);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a late write error, such as a full disk, shows up only
    // here.
    return std::fclose(file) == 0;
}

// Emits the low byte first whatever the host's byte order: 0x0102 in 2 bytes becomes 02 01.
void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

bool write_wav(const std::string& path, const std::vector<uint8_t>& stereo) {
    const uint32_t rate = Region::sample_rate;  // the chips sample on their own clock
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk,
    // 8 for the data chunk header, then the samples.
    put_le(out, 36 + uint32_t(stereo.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(out, 16, 4);
    put_le(out, 1, 2);         // PCM
    put_le(out, 2, 2);         // stereo
    put_le(out, rate, 4);
    put_le(out, rate * 2, 4);  // bytes per second
    put_le(out, 2, 2);         // block align
    put_le(out, 8, 2);         // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put_le(out, uint32_t(stereo.size()), 4);
    out.insert(out.end(), stereo.begin(), stereo.end());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose stands first so that the file is closed even after a short write.
    return (std::fclose(file) == 0) && ok;
}

bool write_ram(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(Memory::ram_array, 1, Memory::MEMORY_SIZE, file) == Memory::MEMORY_SIZE;
    return (std::fclose(file) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);

    if (!o.bios.empty()) {
        if (!Bios::load_file(o.bios)) fail("cannot load BIOS " + o.bios + core_reason());
        Bios::enabled = true;
    }
    if (!o.pal_bios.empty()) {
        if (!Bios::load_pal_file(o.pal_bios)) fail("cannot load BIOS " + o.pal_bios + core_reason());
        Bios::enabled = true;
    }
    Region::setting = o.tv;
    if (bridge_load_cartridge(o.cartridge.c_str()) != 0)
        fail("cannot load cartridge " + o.cartridge + core_reason());
    // A state is loaded on top of the cartridge, so that must already be in place. Frame numbers
    // for --press and --save-state still count from 1 in this run.
    if (!o.load_state.empty() && bridge_load_state(o.load_state.c_str()) != 0)
        fail("cannot load state " + o.load_state + core_reason());

    std::vector<uint8_t> sound;
    if (!o.wav.empty()) sound.reserve(size_t(o.frames) * Region::tia_samples_per_frame * 2);

    // FrameBuffer is made once at the end, from what each row was last made of.
    Maria::keep_frame_buffer(false);
    ConsoleInput input{};
    auto start = std::chrono::steady_clock::now();
    for (long frame = 1; frame <= o.frames; ++frame) {
        // Controls are rebuilt from nothing each frame, which releases a press once its range
        // ends. Overlapping ranges for one control simply set it again.
        input.fill(0);
        for (const Press& p : o.presses)
            if (frame >= p.first && frame <= p.last) input[p.control] = 1;
        Zenthorix::execute_frame(input);
        if (!o.wav.empty()) {
            for (uint32_t i = 0; i < Region::tia_samples_per_frame; ++i) {
                // Samples are interleaved, TIA on the left and POKEY on the right. Without a POKEY
                // the right channel gets a constant, keeping two bytes per sample as the WAV
                // header declares.
                sound.push_back(Tia::buffer[i]);
                sound.push_back(Cartridge::pokey ? Pokey::buffer[i] : 8);
            }
        }
        // Runs after execute_frame, so the state holds the machine as it stands at the end of that
        // frame.
        if (!o.save_state.empty() && frame == o.save_frame &&
            bridge_save_state(o.save_state.c_str()) != 0)
            fail("cannot save state " + o.save_state + core_reason());
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Must come before the frame hash and write_png, which both read Maria::frame_buffer.
    Maria::update_frame_buffer();
    std::printf("digest: %s\n", Cartridge::digest.c_str());
    std::printf("type: %u\n", Cartridge::type);
    std::printf("pokey: %u\n", Cartridge::pokey);
    std::printf("frames: %ld\n", o.frames);
    // The rows of the standard's DMA lines, all that MARIA writes.
    const uint32_t rows = Region::display_area.bottom - Region::display_area.top;
    std::printf("tv: %s\n", Region::standard == Region::PAL ? "pal" : "ntsc");
    std::printf("frame_md5: %s\n", Hash::md5_hex(Maria::frame_buffer, rows * Maria::FRAME_WIDTH).c_str());
    std::printf("a: %02x\nx: %02x\ny: %02x\np: %02x\ns: %02x\npc: %04x\n", Cpu6502::a, Cpu6502::x,
                Cpu6502::y, Cpu6502::p, Cpu6502::s, Cpu6502::pc);
    // These two hashes cover one frame's worth of samples from the chip buffers, not the sound
    // collected for the WAV.
    std::printf("tia_md5: %s\n", Hash::md5_hex(Tia::buffer, Region::tia_samples_per_frame).c_str());
    std::printf("pokey_md5: %s\n", Hash::md5_hex(Pokey::buffer, Region::pokey_samples_per_frame).c_str());
    std::printf("fps: %.1f\n", seconds > 0 ? double(o.frames) / seconds : 0.0);

    // Files are written after the report, so a failed write still leaves the results printed, but
    // the exit status is 1.
    if (!o.png.empty() && !write_png(o.png)) fail("cannot write " + o.png);
    if (!o.wav.empty() && !write_wav(o.wav, sound)) fail("cannot write " + o.wav);
    if (!o.ram.empty() && !write_ram(o.ram)) fail("cannot write " + o.ram);
    return 0;
}
