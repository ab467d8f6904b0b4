// Writes a 128-byte .a78 header in front of a raw 6502 image.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: mka78 [--title T] [--type-hi N] [--type-lo N] [--controller1 N]\n"
                 "             [--controller2 N] [--region N] [--save-device N] [--claim-size N]\n"
                 "             IN.bin OUT.a78\n");
}

// Base 0 lets strtol take decimal, 0x hexadecimal and 0-prefixed octal, so "0x10" is 16 and "010"
// is 8. Empty text and trailing characters, as in "12k", are refused.
bool parse_number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 0);
    return end != text && *end == '\0';
}

}  // namespace

// Options and the two file names may come in any order. The image is read whole and closed before
// the output is created, so a missing input leaves an existing output untouched.
int main(int argc, char** argv) {
    std::string title = "Zenthorix";
    long type_hi = 0, type_lo = 0, controller1 = 1, controller2 = 1, region = 0, save_device = 0, claim = -1;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        long* target = nullptr;
        if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
            continue;
        }
        if (arg == "--type-hi") target = &type_hi;
        else if (arg == "--type-lo") target = &type_lo;
        else if (arg == "--controller1") target = &controller1;
        else if (arg == "--controller2") target = &controller2;
        else if (arg == "--region") target = &region;
        else if (arg == "--save-device") target = &save_device;
        else if (arg == "--claim-size") target = &claim;
        if (target) {
            // The bounds test comes first, so argv is not advanced past its last argument.
            if (i + 1 >= argc || !parse_number(argv[++i], *target)) {
                usage();
                return 1;
            }
            continue;
        }
        // A lone "-" passes as a file name; an unknown option, or --title with nothing after it,
        // ends here.
        if (arg.size() > 1 && arg[0] == '-') {
            usage();
            return 1;
        }
        files.push_back(argv[i]);
    }
    if (files.size() != 2) {
        usage();
        return 1;
    }

    FILE* in = std::fopen(files[0], "rb");
    if (!in) {
        std::fprintf(stderr, "mka78: cannot open %s\n", files[0]);
        return 1;
    }
    std::vector<unsigned char> rom;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) rom.insert(rom.end(), chunk, chunk + got);
    std::fclose(in);

    // Starts zeroed, so fields left unset and the rest of a short title read as 0.
    unsigned char header[128] = {};
    header[0] = 1;
    std::memcpy(header + 1, "ATARI7800", 9);
    // The title field is bytes 17 to 48: a longer title is cut at 32 bytes, with no terminator.
    std::memcpy(header + 17, title.data(), title.size() < 32 ? title.size() : 32);
    // A claim of 0 or more replaces the real size in the header alone; the whole image is still
    // written.
    unsigned long size = claim >= 0 ? static_cast<unsigned long>(claim) : rom.size();
    // The size is stored high byte first: 32768 becomes 0, 0, 0x80, 0.
    header[49] = (size >> 24) & 0xFF;
    header[50] = (size >> 16) & 0xFF;
    header[51] = (size >> 8) & 0xFF;
    header[52] = size & 0xFF;
    // The one-byte fields keep the low 8 bits of their option, so 0x1FF is stored as 0xFF.
    header[53] = type_hi & 0xFF;
    header[54] = type_lo & 0xFF;
    header[55] = controller1 & 0xFF;
    header[56] = controller2 & 0xFF;
    header[57] = region & 0xFF;
    // The save-device byte exists from header version 2 on.
    if (save_device) {
        header[0] = 2;
        header[58] = save_device & 0xFF;
    }
    // The 28 characters fill bytes 100 to 127, leaving no room for a terminator.
    std::memcpy(header + 100, "ACTUAL CART DATA STARTS HERE", 28);

    FILE* out = std::fopen(files[1], "wb");
    if (!out) {
        std::fprintf(stderr, "mka78: cannot create %s\n", files[1]);
        return 1;
    }
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
              std::fwrite(rom.data(), 1, rom.size(), out) == rom.size();
    // fclose stands first so that it runs even after a failed write, and because buffered data may
    // fail only when it is flushed there.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "mka78: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
