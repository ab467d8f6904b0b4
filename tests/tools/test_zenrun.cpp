/*
 * Runs the zenrun program as a child process and checks what a caller sees of it: the exit status,
 * the "key: value" lines it prints and the files it writes. A test passes an argument string to
 * zenrun(), checks the status, then compares the parsed values or the bytes slurp() reads back.
 * Output paths come from a TempFiles local to the test, so the tests share no state and need no
 * order among themselves.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string ZENRUN = std::string(TEST_BINARY_DIR) + "/tools/zenrun";

// One finished run: `status` is -1 when the shell did not exit normally, `out` is standard output
// and standard error together, and `values` holds the lines that could be split into key and
// value.
struct Result {
    int status;
    std::string out;
    std::map<std::string, std::string> values;
};

// The arguments go through the shell, which splits them at spaces, so a path with a space in it
// would have to arrive quoted.
Result zenrun(const std::string& args) {
    Result r;
    FILE* p = popen((ZENRUN + " " + args + " 2>&1").c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    // The output is read to its end first, as a child facing a full pipe would never finish.
    // pclose then waits for the exit, so the files are complete when a test opens them.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first ": ", so "tv: pal" becomes values["tv"] = "pal". A repeated key
        // keeps its last value, and a line without the separator stays in `out` alone.
        size_t colon = line.find(": ");
        if (colon != std::string::npos) r.values[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return r;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<char> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// Output files of one test, removed when it ends.
struct TempFiles {
    std::vector<std::string> paths;
    // Names a file without creating it; the process id keeps test programs running at the same
    // time apart. The same name gives the same path again. It returns a copy because a later
    // push_back may move the stored strings.
    std::string operator()(const std::string& name) {
        paths.push_back(::testing::TempDir() + "zenrun_" + std::to_string(getpid()) + "_" + name);
        return paths.back();
    }
    // Runs on an early return from a failed ASSERT too; removing a path that is missing or listed
    // twice just fails.
    ~TempFiles() {
        for (const std::string& path : paths) std::remove(path.c_str());
    }
};

}  // namespace

TEST(Zenrun, PrintsTheMachineAfterTheLastFrame) {
    Result r = zenrun("--frames 30 " + std::string(DEFAULT_CART));
    ASSERT_EQ(r.status, 0) << r.out;
    // Presence is tested with count() because operator[] would insert an empty value for a missing
    // key.
    for (const char* key : {"digest", "type", "pokey", "frames", "frame_md5", "a", "x", "y", "p", "s",
                            "pc", "tia_md5", "pokey_md5", "fps"})
        EXPECT_EQ(r.values.count(key), 1u) << key;
    EXPECT_EQ(r.values["frames"], "30");
    EXPECT_EQ(r.values["digest"].size(), 32u);
    EXPECT_EQ(r.values["pc"].size(), 4u);
}

TEST(Zenrun, BadArgumentsAndFilesFailWithOneLine) {
    // One fault per entry, such as a frame count that is no number, a press range that ends before
    // it starts, or no cartridge at all.
    for (const std::string& args :
         {std::string("--frames x ") + DEFAULT_CART, std::string("--bogus ") + DEFAULT_CART,
          std::string("--press J1_NOSE@1-2 ") + DEFAULT_CART, std::string("--press J1_UP@5-2 ") + DEFAULT_CART,
          std::string(""), std::string("/no/such/cartridge.a78"),
          std::string("--load-state /no/such/state.sta ") + DEFAULT_CART,
          std::string("--tv secam ") + DEFAULT_CART}) {
        Result r = zenrun(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
}

TEST(Zenrun, StateSavedAtAFrameLoadsBackExactly) {
    TempFiles temp;
    const std::string state = temp("state.sta"), ram1 = temp("ram1.bin"), ram2 = temp("ram2.bin");
    // The state is saved at frame 100, the last one run, so the registers printed at the end are
    // the ones to find again after the load.
    Result saved = zenrun("--frames 100 --save-state " + state + "@100 --ram " + ram1 + " " + DEFAULT_CART);
    ASSERT_EQ(saved.status, 0) << saved.out;
    // No frame after the load: the registers are the restored ones.
    Result loaded = zenrun("--frames 0 --load-state " + state + " --ram " + ram2 + " " + DEFAULT_CART);
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    for (const char* key : {"a", "x", "y", "p", "s", "pc", "digest"})
        EXPECT_EQ(saved.values[key], loaded.values[key]) << key;
    std::vector<char> before = slurp(ram1), after = slurp(ram2);
    ASSERT_EQ(before.size(), 65536u);
    ASSERT_EQ(after.size(), 65536u);
    // Compares the first 16 KB of the two 64 KB dumps; the size checks above keep both ranges in
    // bounds.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 0x4000, after.begin()));
}

TEST(Zenrun, WritesPictureSoundAndMemory) {
    TempFiles temp;
    const std::string png = temp("frame.png"), wav = temp("sound.wav"), ram = temp("ram.bin");
    Result r = zenrun("--frames 3 --png " + png + " --wav " + wav + " --ram " + ram + " " + DEFAULT_CART);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<char> p = slurp(png), w = slurp(wav);
    ASSERT_GT(p.size(), 24u);
    EXPECT_EQ(std::string(p.begin() + 1, p.begin() + 4), "PNG");
    // PNG numbers are big-endian. Each char goes through uint8_t first, since a signed one would
    // extend its sign: 223 is 0xDF, a negative char.
    auto be32 = [&](size_t i) {
        return (uint32_t(uint8_t(p[i])) << 24) | (uint32_t(uint8_t(p[i + 1])) << 16) |
               (uint32_t(uint8_t(p[i + 2])) << 8) | uint8_t(p[i + 3]);
    };
    // The width sits at byte 16, after the 8-byte signature and the header chunk's 4-byte length
    // and 4-byte type; the height follows at 20.
    EXPECT_EQ(be32(16), 320u);  // the visible area: 320 x 223
    EXPECT_EQ(be32(20), 223u);
    // 8-bit stereo; two samples per 456 clocks of three frames of 263 x 454: 1571.
    EXPECT_EQ(w.size(), 44u + 3 * 263 * 454 / 228 * 2);
    EXPECT_EQ(slurp(ram).size(), 65536u);
}

// The TV standard: the cartridge's own (line_count's header says PAL), or forced.
TEST(Zenrun, RunsTheTvStandardAskedFor) {
    TempFiles temp;
    const std::string lines = std::string(TEST_ROM_DIR) + "/line_count.a78";
    const struct {
        std::string args;
        const char* tv;
        uint32_t lines, rows;  // a frame's lines, the picture's rows
    } cases[] = {
        {lines, "pal", 313, 260},
        {"--tv ntsc " + lines, "ntsc", 263, 223},
        {"--tv auto " + std::string(DEFAULT_CART), "ntsc", 263, 223},
        {"--tv pal " + std::string(DEFAULT_CART), "pal", 313, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Each case gets the same two paths, so a run overwrites the files of the one before.
        const std::string png = temp("tv.png"), wav = temp("tv.wav");
        Result r = zenrun("--frames 3 --png " + png + " --wav " + wav + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.values["tv"], c.tv);
        std::vector<char> p = slurp(png), w = slurp(wav);
        ASSERT_GT(p.size(), 24u);
        // The low two bytes of the height are enough here: 260 is stored as 1, 4.
        EXPECT_EQ(uint8_t(p[22]) << 8 | uint8_t(p[23]), int(c.rows));  // the whole visible area
        // Two samples per 456 clocks of three frames of 454-clock lines; the rate in the header.
        ASSERT_GT(w.size(), 28u);
        // For 313 lines: 3 * 313 * 454 / 228 is 1869 after rounding down, times 2 channels plus
        // the 44-byte header, 3782 bytes.
        EXPECT_EQ(w.size(), 44u + 3 * c.lines * 454 / 228 * 2);
        const uint32_t rate = uint8_t(w[24]) | uint8_t(w[25]) << 8 | uint8_t(w[26]) << 16;
        EXPECT_EQ(rate, c.lines == 313 ? 31113u : 31400u);
    }
}

// The runner names no device files: a game that asks for them still finds a fresh
// High Score Cartridge and a fresh SaveKey, and nothing is written.
TEST(Zenrun, SaveDevicesWithoutFiles) {
    TempFiles temp;
    const std::string hsc_ram = temp("hsc.bin"), key_ram = temp("key.bin");
    Result r = zenrun("--frames 3 --ram " + hsc_ram + " " + TEST_ROM_DIR + "/hsc.a78");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<char> m = slurp(hsc_ram);
    ASSERT_EQ(m.size(), 65536u);
    EXPECT_EQ(m[0x1880], 1) << "identification bytes";
    EXPECT_EQ(m[0x1881], 1) << "a fresh table";
    // The cast matters: where char is signed, this byte would read as -1 and not equal 0xFF.
    EXPECT_EQ(uint8_t(m[0x1014]), 0xFF) << "a fresh device's RAM";
    r = zenrun("--frames 10 --ram " + key_ram + " " + TEST_ROM_DIR + "/savekey.a78");
    ASSERT_EQ(r.status, 0) << r.out;
    m = slurp(key_ram);
    ASSERT_EQ(m.size(), 65536u);
    EXPECT_EQ(uint8_t(m[0x18F2]), 0x5A);
    EXPECT_EQ(m[0x18F0], 0) << "a new EEPROM";
    EXPECT_EQ(m[0x18F1], 1);
}
