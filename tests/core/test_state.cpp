#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <minizip/unzip.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/HighScore.h"
#include "core/Database.h"
#include "core/Logger.h"
#include "core/Maria.h"
#include "core/Memory.h"
#include "core/Riot.h"
#include "core/SaveKey.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_all;
using test_files::write_all;
using test_files::break_crc;

const std::string RAM_ROM = std::string(TEST_ROM_DIR) + "/state_ram.a78";  // type 3
const std::string ROM_ROM = std::string(TEST_ROM_DIR) + "/state_rom.a78";  // type 1

std::vector<std::string> list_dir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) {
                names.push_back(e->d_name);
            }
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The single entry of an archive: its name and bytes.
struct ZipEntry {
    long count = -1;
    std::string name;
    std::vector<uint8_t> bytes;
};

ZipEntry read_zip(const std::string& path) {
    ZipEntry z;
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return z;
    unz_global_info global;
    if (unzGetGlobalInfo(zip, &global) == UNZ_OK) z.count = long(global.number_entry);
    unz_file_info info;
    char name[256] = {};
    if (unzGoToFirstFile(zip) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) ==
            UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        z.name = name;
        z.bytes.resize(info.uncompressed_size);
        int got = unzReadCurrentFile(zip, z.bytes.data(), unsigned(z.bytes.size()));
        z.bytes.resize(got > 0 ? size_t(got) : 0);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return z;
}

// Everything of the machine that a load may change.
struct Machine {
    uint8_t a, x, y, p, s;
    uint16_t pc;
    uint8_t bank;
    uint32_t line_cycles;
    bool active;
    std::vector<uint8_t> memory, read_only;

    static Machine now() {
        Machine m;
        m.a = Cpu6502::a;
        m.x = Cpu6502::x;
        m.y = Cpu6502::y;
        m.p = Cpu6502::p;
        m.s = Cpu6502::s;
        m.pc = Cpu6502::pc;
        m.bank = Cartridge::bank;
        m.line_cycles = Zenthorix::line_cycles;
        m.active = Zenthorix::active;
        m.memory.assign(Memory::ram_array, Memory::ram_array + Memory::MEMORY_SIZE);
        m.read_only.assign(Memory::read_only, Memory::read_only + Memory::MEMORY_SIZE);
        return m;
    }
};

// The first address where two memory images differ, or -1.
long first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    auto mismatch = std::mismatch(a.begin(), a.end(), b.begin());
    return mismatch.first == a.end() ? -1 : long(mismatch.first - a.begin());
}

// What a state restores: registers, bank and the mapped memory.
void expect_restored(const Machine& want) {
    Machine got = Machine::now();
    EXPECT_EQ(int(got.a), int(want.a));
    EXPECT_EQ(int(got.x), int(want.x));
    EXPECT_EQ(int(got.y), int(want.y));
    EXPECT_EQ(int(got.p), int(want.p));
    EXPECT_EQ(int(got.s), int(want.s));
    EXPECT_EQ(got.pc, want.pc);
    EXPECT_EQ(int(got.bank), int(want.bank));
    EXPECT_EQ(first_difference(got.memory, want.memory), -1);
    EXPECT_EQ(first_difference(got.read_only, want.read_only), -1);
}

// A failed load leaves even what a state does not hold.
void expect_untouched(const Machine& want) {
    expect_restored(want);
    EXPECT_EQ(Zenthorix::line_cycles, want.line_cycles);
    EXPECT_EQ(Zenthorix::active, want.active);
}

void run_frames(int n) {
    ConsoleInput input{};
    for (int i = 0; i < n; ++i) Zenthorix::execute_frame(input);
}

// Sizes of the current layout: signature 16, version word 2, digest 32, registers 7,
// the JAM flag 1, bank and RAM bank 2, low memory 16384; then 16384 of cartridge RAM
// for type 3; last the line clock and sample fraction (4 + 4) and MARIA's DMA state
// and walk (1 + 1 + 2 + 1 + 1 + 1 + 1), from version 3 on the TV standard (1), and from
// version 4 on the port registers (4) and the SaveKey's transfer (3 lines, 4 counters,
// 1 flag, 2 + 2 addresses, 1 offset, 8 + 64 page buffer).
constexpr uint32_t PORT_ROWS_SIZE = 4 + 3 + 4 + 1 + 2 + 2 + 1 + 8 + 64;
constexpr uint32_t NEW_SIZE = 16 + 2 + 32 + 7 + 1 + 2 + 0x4000 + 8 + 8 + 1 + PORT_ROWS_SIZE;
constexpr uint32_t NEW_SIZE_WITH_RAM = NEW_SIZE + 0x4000;

// A state of the first layout, made from the running machine as the program that
// wrote that layout did: signature, 1 0 0 0 0, digest, A X Y P S PC, bank, memory
// 0x0000-0x3FFF, and 0x4000-0x7FFF for type 3.
std::vector<uint8_t> first_layout_state() {
    std::vector<uint8_t> v(Zenthorix::STATE_SIZE);
    std::memcpy(v.data(), "ZEN-THORIX STATE", 16);
    v[16] = 1;
    std::memcpy(v.data() + 21, Cartridge::digest.data(), 32);
    const uint8_t regs[] = {Cpu6502::a, Cpu6502::x, Cpu6502::y, Cpu6502::p, Cpu6502::s,
                            uint8_t(Cpu6502::pc), uint8_t(Cpu6502::pc >> 8), Cartridge::bank};
    std::memcpy(v.data() + 53, regs, sizeof regs);
    std::memcpy(v.data() + 61, Memory::ram_array, 0x4000);
    if (Cartridge::type == CART_BANKED_RAM) {
        v.resize(Zenthorix::STATE_SIZE_WITH_RAM);
        std::memcpy(v.data() + Zenthorix::STATE_SIZE, Memory::ram_array + 0x4000, 0x4000);
    }
    return v;
}

// An image with the signature, a valid layout and the given digest.
std::vector<uint8_t> forged_state(uint32_t size, const std::string& digest) {
    std::vector<uint8_t> v(size, 0x33);
    std::memcpy(v.data(), "ZEN-THORIX STATE", 16);
    std::fill(v.begin() + 21, v.begin() + 53, 0);
    std::memcpy(v.data() + 21, digest.data(), std::min<size_t>(digest.size(), 32));
    return v;
}

// Sets or clears the immutable attribute, which holds even for root.
bool set_immutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int attr = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0;
    if (ok) {
        attr = on ? attr | FS_IMMUTABLE_FL : attr & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &attr) == 0;
    }
    ::close(fd);
    return ok;
}

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_state_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        saved_database = Database::filename;
        Database::filename = dir + "/no.dat";
        Bios::enabled = false;
        Bios::release();
        Logger::clear();
    }
    void TearDown() override {
        Bios::enabled = false;
        Bios::release();
        Database::filename = saved_database;
        for (const std::string& d : locked) {
            set_immutable(d, false);
            ::chmod(d.c_str(), 0755);
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // A game that has run a while: registers, banks and RAM all moved.
    void start(const std::string& rom, int frames) {
        ASSERT_EQ(bridge_load_cartridge(rom.c_str()), 0);
        run_frames(frames);
    }

    // True when no file can be made in `d` any more.
    bool lock(const std::string& d) {
        locked.push_back(d);
        ::chmod(d.c_str(), 0555);
        if (::geteuid() == 0) set_immutable(d, true);
        std::string probe = d + "/probe";
        FILE* f = std::fopen(probe.c_str(), "wb");
        if (!f) return true;
        std::fclose(f);
        std::remove(probe.c_str());
        return false;
    }

    void expect_error(const std::string& message) {
        EXPECT_EQ(Logger::last_error(), message);
        EXPECT_EQ(Logger::last_module(), "Zenthorix");
    }

    std::string dir;
    std::string saved_database;
    std::vector<std::string> locked;
};

}  // namespace

TEST_F(StateTest, RoundTripRestoresAFreshRun) {
    struct Case {
        const char* rom_name;
        const std::string* rom;
        bool compress;
        uint32_t size;
    } cases[] = {
        {"ram plain", &RAM_ROM, false, NEW_SIZE_WITH_RAM},
        {"ram zipped", &RAM_ROM, true, NEW_SIZE_WITH_RAM},
        {"rom plain", &ROM_ROM, false, NEW_SIZE},
        {"rom zipped", &ROM_ROM, true, NEW_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rom_name);
        const std::string path = dir + "/round.sta";
        start(*c.rom, 7);
        const Machine saved = Machine::now();
        const uint32_t saved_clock = Zenthorix::line_cycles, saved_samples = Zenthorix::sample_clocks;
        ASSERT_TRUE(Zenthorix::save_state(path, c.compress));
        if (c.compress) {
            ZipEntry z = read_zip(path);
            EXPECT_EQ(z.count, 1);
            EXPECT_EQ(z.name, "Save.sav");
            EXPECT_EQ(z.bytes.size(), c.size);
        } else {
            EXPECT_EQ(read_all(path).size(), c.size);
        }

        // A fresh run of the same game, at another point and in another bank.
        start(*c.rom, 2);
        Cartridge::select_bank(uint8_t((saved.bank + 3) & 7));
        ASSERT_NE(first_difference(Machine::now().memory, saved.memory), -1);

        ASSERT_TRUE(Zenthorix::load_state(path));
        expect_restored(saved);
        EXPECT_TRUE(Zenthorix::active);
        // The frame's time as it was saved, not the reset's.
        EXPECT_EQ(Zenthorix::line_cycles, saved_clock);
        EXPECT_EQ(Zenthorix::sample_clocks, saved_samples);
        EXPECT_EQ(Logger::last_info(), "Loading game state from file " + path + ".");

        // It runs on from the restored point: the counter keeps counting and
        // the window shows the bank last selected.
        const uint16_t count = uint16_t(saved.memory[0x40] | saved.memory[0x41] << 8);
        run_frames(1);
        EXPECT_NE(uint16_t(Memory::ram_array[0x40] | Memory::ram_array[0x41] << 8), count);
        EXPECT_TRUE(std::equal(Memory::ram_array + 0x8000, Memory::ram_array + 0xC000,
                               Cartridge::data + Cartridge::bank * Cartridge::BANK_SIZE));
    }
}

TEST_F(StateTest, ImageLayout) {
    start(RAM_ROM, 3);
    Cpu6502::a = 0x11;
    Cpu6502::x = 0x22;
    Cpu6502::y = 0x33;
    Cpu6502::p = 0xA5;
    Cpu6502::s = 0xF7;
    Cpu6502::pc = 0x1234;
    Cartridge::select_bank(5);
    const std::string plain = dir + "/plain.sta";
    const std::string zipped = dir + "/zipped.sta";
    ASSERT_TRUE(Zenthorix::save_state(plain, false));
    EXPECT_EQ(Logger::last_info(), "Saving game state to file " + plain + ".");
    ASSERT_TRUE(Zenthorix::save_state(zipped, true));

    std::vector<uint8_t> image = read_all(plain);
    ASSERT_EQ(image.size(), NEW_SIZE_WITH_RAM);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 16), "ZEN-THORIX STATE");
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 16, image.begin() + 18), (std::vector<uint8_t>{4, 0}));
    EXPECT_EQ(std::string(image.begin() + 18, image.begin() + 50), Cartridge::digest);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 50, image.begin() + 60),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xA5, 0xF7, 0x34, 0x12, 0, 5, 0}));
    EXPECT_TRUE(std::equal(image.begin() + 60, image.begin() + 60 + 0x4000, Memory::ram_array));
    EXPECT_TRUE(std::equal(image.begin() + 60 + 0x4000, image.begin() + 60 + 0x8000, Memory::ram_array + 0x4000));
    // Last, the line clock, little-endian, and the rest of the frame's time.
    const uint32_t clock = Zenthorix::line_cycles;
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 60 + 0x8000, image.begin() + 64 + 0x8000),
              (std::vector<uint8_t>{uint8_t(clock), uint8_t(clock >> 8), uint8_t(clock >> 16), uint8_t(clock >> 24)}));
    EXPECT_EQ(image.end() - (image.begin() + 64 + 0x8000), 13 + PORT_ROWS_SIZE);
    EXPECT_EQ(*(image.end() - PORT_ROWS_SIZE - 1), 0);  // NTSC
    EXPECT_EQ(read_zip(zipped).bytes, image);  // the same image, only deflated

    // A state of the first layout loads as it always did; its bytes 16-20 are
    // not examined.
    const Machine saved = Machine::now();
    std::vector<uint8_t> old = first_layout_state();
    ASSERT_EQ(old.size(), Zenthorix::STATE_SIZE_WITH_RAM);
    std::fill(old.begin() + 16, old.begin() + 21, 0xEE);
    write_all(plain, old);
    start(RAM_ROM, 1);
    ASSERT_TRUE(Zenthorix::load_state(plain));
    expect_restored(saved);
}

TEST_F(StateTest, OtherTypesAcceptALongStateAndIgnoreItsTail) {
    start(ROM_ROM, 4);
    const Machine saved = Machine::now();
    const std::string path = dir + "/long.sta";
    std::vector<uint8_t> image = first_layout_state();
    image.resize(Zenthorix::STATE_SIZE_WITH_RAM, 0x5A);
    write_all(path, image);
    start(ROM_ROM, 1);
    ASSERT_TRUE(Zenthorix::load_state(path));
    expect_restored(saved);  // 0x4000-0x7FFF stays unmapped, not 0x5A
}

TEST_F(StateTest, RefusedStatesLeaveTheRunningGameAlone) {
    // Another game's genuine state.
    const std::string other = dir + "/other.sta";
    start(ROM_ROM, 2);
    const std::string other_digest = Cartridge::digest;
    ASSERT_TRUE(Zenthorix::save_state(other, true));

    start(RAM_ROM, 5);
    const std::string digest = Cartridge::digest;
    ASSERT_NE(digest, other_digest);
    const std::string own = dir + "/own.sta";
    ASSERT_TRUE(Zenthorix::save_state(own, false));
    const std::vector<uint8_t> current = read_all(own);
    const std::vector<uint8_t> full = first_layout_state();
    const std::vector<uint8_t> low_only(full.begin(), full.begin() + Zenthorix::STATE_SIZE);

    // An archive whose entry claims 16445 bytes but holds fewer.
    const std::string cut_zip = dir + "/cut.zip";
    {
        std::vector<uint8_t> part(low_only.begin(), low_only.begin() + 16000);
        ASSERT_TRUE(Archive::compress(cut_zip, "Save.sav", part.data(), uint32_t(part.size())));
        std::vector<uint8_t> z = read_all(cut_zip);
        int patched = 0;
        for (size_t i = 0; i + 30 < z.size(); ++i) {
            uint32_t sig = z[i] | z[i + 1] << 8 | z[i + 2] << 16 | uint32_t(z[i + 3]) << 24;
            size_t at = sig == 0x04034b50 ? i + 22 : sig == 0x02014b50 ? i + 24 : 0;
            if (!at) continue;
            z[at] = uint8_t(Zenthorix::STATE_SIZE);
            z[at + 1] = uint8_t(Zenthorix::STATE_SIZE >> 8);
            z[at + 2] = z[at + 3] = 0;
            ++patched;
        }
        ASSERT_EQ(patched, 2);
        write_all(cut_zip, z);
        ASSERT_EQ(Archive::uncompressed_size(cut_zip), Zenthorix::STATE_SIZE);
    }

    // An archive whose bytes fail their CRC.
    const std::string crc_zip = dir + "/crc.zip";
    ASSERT_TRUE(Archive::compress(crc_zip, "Save.sav", full.data(), uint32_t(full.size())));
    break_crc(crc_zip);

    std::vector<uint8_t> unsigned_state = full;
    unsigned_state[0] = 'z';
    std::vector<uint8_t> long_state = full;
    long_state.resize(Zenthorix::STATE_SIZE + 1);
    // The current layout checks its size against the cartridge's fields.
    std::vector<uint8_t> current_short(current.begin(), current.end() - 1);
    std::vector<uint8_t> current_long = current;
    current_long.push_back(0);
    std::vector<uint8_t> current_unsigned = current;
    current_unsigned[15] = 'e';

    const std::string bad_size = "Save state file has an invalid size.";
    const std::string not_state = "File is not a valid Zenthorix save state.";
    struct Case {
        const char* name;
        std::vector<uint8_t> plain;  // written as the file...
        bool zipped;                 // ...or as the one entry of an archive
        std::string path;            // overrides both when set
        std::string message;
    } cases[] = {
        {"empty path", {}, false, "-", "Filename is invalid."},
        {"missing file", {}, false, dir + "/missing.sta",
         "Failed to open the file " + dir + "/missing.sta for reading."},
        {"empty file", {}, false, "", bad_size},
        {"one byte too many, refused before the signature", long_state, false, "", bad_size},
        {"short type 3 state", low_only, false, "", bad_size},
        {"short type 3 state zipped", low_only, true, "", bad_size},
        {"wrong entry size zipped", long_state, true, "", bad_size},
        {"entry shorter than it claims", {}, false, cut_zip, "Failed to read the file data."},
        {"entry failing its CRC", {}, false, crc_zip, "Failed to read the file data."},
        {"no signature", unsigned_state, false, "", not_state},
        {"no signature zipped", unsigned_state, true, "", not_state},
        {"current layout, one byte short", current_short, false, "", bad_size},
        {"current layout, one byte long", current_long, true, "", bad_size},
        {"current layout, no signature", current_unsigned, false, "", not_state},
        {"another game's state", {}, false, other,
         "Load state digest [" + other_digest + "] does not match loaded cartridge digest [" +
             digest + "]."},
        {"digest cut by a NUL", forged_state(Zenthorix::STATE_SIZE_WITH_RAM, digest.substr(0, 10)),
         false, "",
         "Load state digest [" + digest.substr(0, 10) +
             "] does not match loaded cartridge digest [" + digest + "]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        if (path == "-") {
            path.clear();
        } else if (path.empty()) {
            path = dir + "/case.sta";
            std::remove(path.c_str());
            if (c.zipped) {
                ASSERT_TRUE(Archive::compress(path, "Save.sav", c.plain.data(),
                                              uint32_t(c.plain.size())));
            } else {
                write_all(path, c.plain);
            }
        }
        const Machine before = Machine::now();
        Logger::clear();
        EXPECT_FALSE(Zenthorix::load_state(path));
        expect_error(c.message);
        expect_untouched(before);
        EXPECT_EQ(Cartridge::digest, digest);
    }

    // And the game's own state still loads after all that.
    EXPECT_TRUE(Zenthorix::load_state(own));
}

TEST_F(StateTest, StateDigestNamesTheCartridgeItWasSavedFrom) {
    start(ROM_ROM, 2);
    const std::string zipped = dir + "/zipped.sta", plain = dir + "/plain.sta", junk = dir + "/junk.sta";
    ASSERT_TRUE(Zenthorix::save_state(zipped, true));
    ASSERT_TRUE(Zenthorix::save_state(plain, false));
    write_all(junk, std::vector<uint8_t>(Zenthorix::STATE_SIZE, 'x'));
    EXPECT_EQ(Zenthorix::state_digest(zipped), Cartridge::digest);
    EXPECT_EQ(Zenthorix::state_digest(plain), Cartridge::digest);
    EXPECT_EQ(Zenthorix::state_digest(junk), "") << "no signature";
    EXPECT_EQ(Zenthorix::state_digest(dir + "/missing.sta"), "");
    EXPECT_EQ(Zenthorix::state_digest(""), "");
}

TEST_F(StateTest, NoCartridgeNoLoad) {
    start(RAM_ROM, 1);
    const std::string path = dir + "/state.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    const std::string digest = Cartridge::digest;
    Cartridge::release();  // the digest is kept, but nothing is loaded
    const Machine before = Machine::now();
    EXPECT_FALSE(Zenthorix::load_state(path));
    expect_error("Load state digest [" + digest +
                 "] does not match loaded cartridge digest [].");
    expect_untouched(before);
}

TEST_F(StateTest, LoadWithBiosMapsTheCartridge) {
    start(RAM_ROM, 6);
    const Machine saved = Machine::now();
    const std::string path = dir + "/bios.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, true));

    // A 4K BIOS that would sit at 0xF000 over the cartridge's fixed bank.
    const std::string bios = dir + "/7800.rom";
    write_all(bios, std::vector<uint8_t>(4096, 0x02));
    ASSERT_TRUE(Bios::load_file(bios));
    Bios::enabled = true;
    ASSERT_EQ(bridge_load_cartridge(RAM_ROM.c_str()), 0);
    ASSERT_EQ(Memory::ram_array[0xF000], 0x02);

    ASSERT_TRUE(Zenthorix::load_state(path));
    expect_restored(saved);
    const uint16_t count = uint16_t(Memory::ram_array[0x40] | Memory::ram_array[0x41] << 8);
    run_frames(1);
    EXPECT_NE(uint16_t(Memory::ram_array[0x40] | Memory::ram_array[0x41] << 8), count);
}

TEST_F(StateTest, SaveFailuresKeepThePreviousState) {
    start(RAM_ROM, 3);
    EXPECT_FALSE(Zenthorix::save_state("", false));
    expect_error("Filename is invalid.");

    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "zipped" : "plain");
        const std::string missing = dir + "/nowhere/state.sta";
        EXPECT_FALSE(Zenthorix::save_state(missing, compress));
        expect_error(compress ? "Failed to compress the save state data to the file " + missing + "."
                              : "Failed to open the file " + missing + " for writing.");
    }

    // A folder that takes no new file, holding an older state.
    const std::string locked_dir = dir + "/locked";
    ASSERT_EQ(::mkdir(locked_dir.c_str(), 0755), 0);
    const std::string old_path = locked_dir + "/sav_game_1.sta";
    ASSERT_TRUE(Zenthorix::save_state(old_path, true));
    const std::vector<uint8_t> old_bytes = read_all(old_path);
    run_frames(2);
    if (!lock(locked_dir)) GTEST_SKIP() << "cannot make a read-only folder here";
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "zipped" : "plain");
        EXPECT_FALSE(Zenthorix::save_state(old_path, compress));
        expect_error(compress
                         ? "Failed to compress the save state data to the file " + old_path + "."
                         : "Failed to open the file " + old_path + " for writing.");
        EXPECT_EQ(read_all(old_path), old_bytes);
        EXPECT_EQ(list_dir(locked_dir), std::vector<std::string>{"sav_game_1.sta"});
    }
}

TEST_F(StateTest, WriteCutShortKeepsThePreviousState) {
    start(RAM_ROM, 3);
    const std::string path = dir + "/sav_game_2.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    const std::vector<uint8_t> old_bytes = read_all(path);
    run_frames(2);

    // A file-size limit makes every write past 64 bytes fail, as a full disk would.
    rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool plain = Zenthorix::save_state(path, false);
    std::string plain_error = Logger::last_error();
    bool zipped = Zenthorix::save_state(path, true);
    std::string zipped_error = Logger::last_error();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(plain);
    EXPECT_EQ(plain_error, "Failed to write the save state data to the file " + path + ".");
    EXPECT_FALSE(zipped);
    EXPECT_EQ(zipped_error, "Failed to compress the save state data to the file " + path + ".");
    EXPECT_EQ(read_all(path), old_bytes);
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"sav_game_2.sta"});
}

namespace {

// A 128K SuperGame image with two RAM banks (header byte 54 = 0x22): banks 0-6
// of markers, bank_probe.s on top. The probe leaves $22 in RAM bank 1 (on show)
// and $11 in bank 0.
std::vector<uint8_t> banked_ram_image() {
    std::vector<uint8_t> image(128, 0);
    image[0] = 3;
    std::memcpy(&image[1], "ATARI7800", 9);
    image[50] = 0x02;  // 0x20000 bytes
    image[54] = 0x22;
    for (uint8_t b = 0; b < 7; ++b) image.insert(image.end(), 0x4000, uint8_t(0xA0 + b));
    const std::vector<uint8_t> probe = test_files::read_rom("bank_probe.bin");
    image.insert(image.end(), probe.begin(), probe.end());
    return image;
}

}  // namespace

TEST_F(StateTest, BankedRamRoundTrip) {
    const std::vector<uint8_t> image = banked_ram_image();
    ASSERT_EQ(bridge_load_cartridge_buffer(image.data(), uint32_t(image.size())), 0);
    ASSERT_EQ(Cartridge::type, CART_BANKED_RAM_PAIR);
    run_frames(2);
    ASSERT_EQ(Memory::ram_array[0x1A00], 0x5A);
    Memory::write(0x8000, 0x23);  // ROM bank 3, RAM bank 1
    const Machine saved = Machine::now();
    const std::string path = dir + "/banked.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, true));
    // Both RAM banks travel: the fields list grows by 32K for this board.
    EXPECT_EQ(Zenthorix::state_size(), NEW_SIZE + 0x8000);

    ASSERT_EQ(bridge_load_cartridge_buffer(image.data(), uint32_t(image.size())), 0);
    ASSERT_EQ(Memory::ram_array[0x4000], 0);
    ASSERT_TRUE(Zenthorix::load_state(path));
    expect_restored(saved);
    EXPECT_EQ(Cartridge::ram_bank, 1);
    EXPECT_EQ(Memory::ram_array[0x4000], 0x22);
    EXPECT_EQ(Memory::ram_array[0x8000], 0xA3);
    Memory::write(0x8000, 0x00);
    EXPECT_EQ(Memory::ram_array[0x4000], 0x11);
}

TEST_F(StateTest, BanksetRoundTrip) {
    // Two 64K halves: bankset_dma.s on top of the CPU's, MARIA's banks filled with
    // 0xFF, 0x55, 0xAA, 0x00; MARIA draws the byte at 0x9000 of its half on row 33.
    std::vector<uint8_t> image(128, 0);
    image[0] = 3;
    std::memcpy(&image[1], "ATARI7800", 9);
    image[50] = 0x02;  // 0x20000 bytes
    image[53] = 0x20;
    image[54] = 0x02;
    for (uint8_t b = 0; b < 3; ++b) image.insert(image.end(), 0x4000, uint8_t(0xA0 + b));
    const std::vector<uint8_t> program = test_files::read_rom("bankset_dma.bin");
    image.insert(image.end(), program.begin(), program.end());
    for (uint8_t b : {0xFF, 0x55, 0xAA, 0x00}) image.insert(image.end(), 0x4000, b);

    ASSERT_EQ(bridge_load_cartridge_buffer(image.data(), uint32_t(image.size())), 0);
    ASSERT_EQ(Cartridge::type, CART_BANKSET);
    run_frames(1);
    Memory::write(0x8000, 2);
    const Machine saved = Machine::now();
    const std::string path = dir + "/bankset.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, false));

    ASSERT_EQ(bridge_load_cartridge_buffer(image.data(), uint32_t(image.size())), 0);
    ASSERT_EQ(Cartridge::bank, 0);
    ASSERT_TRUE(Zenthorix::load_state(path));
    expect_restored(saved);
    run_frames(1);
    // 0xAA: four pixels of colour 2, P0C2 = 0x82, from MARIA's bank 2.
    for (uint32_t x = 20; x < 28; ++x) EXPECT_EQ(Maria::frame_buffer[33 * Maria::FRAME_WIDTH + x], 0x82) << x;
    EXPECT_EQ(Memory::ram_array[0x1901], 0xA2);
}

namespace {

// The console's side of the SaveKey's bus, written as a program would: a line is
// pulled low by its direction bit.
void bus_lines(bool scl_high, bool sda_high) {
    Memory::write(Riot::CTLSWA, uint8_t((scl_high ? 0 : 0x08) | (sda_high ? 0 : 0x04)));
}
void bus_start() {
    bus_lines(true, true);
    bus_lines(true, false);
    bus_lines(false, false);
}
void bus_stop() {
    bus_lines(false, false);
    bus_lines(true, false);
    bus_lines(true, true);
}
// A byte and its acknowledge clock; true when the EEPROM acknowledged.
bool bus_send(uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
        const bool high = (byte >> bit) & 1;
        bus_lines(false, high);
        bus_lines(true, high);
        bus_lines(false, high);
    }
    bus_lines(false, true);
    bus_lines(true, true);
    const bool acked = !(Memory::read(Riot::SWCHA) & 0x04);
    bus_lines(false, true);
    return acked;
}

}  // namespace

// The joystick modes, the driven lines and a SaveKey transfer under way come back
// with a state; a state of the layout before them loads with the ports at power-on.
TEST_F(StateTest, PortsAndSaveKeyTransfer) {
    SaveKey::setting = HighScore::DEVICE_ON;
    SaveKey::open(dir + "/savekey.bin");
    start(ROM_ROM, 2);
    ASSERT_TRUE(SaveKey::attached);
    Memory::write(Riot::CTLSWB, 0x14);
    Memory::write(Riot::SWCHB, 0x10);  // port 1 in two-button mode
    Memory::write(Riot::SWCHA, 0x50);
    bus_start();
    for (uint8_t b : {0xA0, 0x12, 0x34, 0xAB}) ASSERT_TRUE(bus_send(b));
    const std::string path = dir + "/ports.sta";
    ASSERT_TRUE(Zenthorix::save_state(path, false));
    ASSERT_TRUE(bus_send(0xCD));
    bus_stop();
    EXPECT_EQ(SaveKey::memory[0x1234], 0xAB);
    EXPECT_EQ(SaveKey::memory[0x1235], 0xCD);

    // Loaded into a fresh start, the write goes on from its second byte.
    start(ROM_ROM, 1);
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_EQ(Riot::ctlswb, 0x14);
    EXPECT_EQ(Riot::swchb_output, 0x10);
    EXPECT_EQ(Riot::swcha_output, 0x50);
    ConsoleInput fire{};
    fire[INPUT_J1_FIRE1] = fire[INPUT_J2_FIRE1] = 1;
    Riot::update_ports(fire);
    EXPECT_EQ(Memory::ram_array[Riot::INPT0 + 4], 0x80);  // two-button: INPT4 stays high
    EXPECT_EQ(Memory::ram_array[Riot::INPT0 + 5], 0x00);
    ASSERT_TRUE(bus_send(0x77));
    bus_stop();
    EXPECT_EQ(SaveKey::memory[0x1234], 0xAB);
    EXPECT_EQ(SaveKey::memory[0x1235], 0x77);
    EXPECT_EQ(read_all(dir + "/savekey.bin")[0x1235], 0x77);

    // The same state in the layout before: no port or SaveKey rows, version 3.
    std::vector<uint8_t> old = read_all(path);
    old.resize(old.size() - PORT_ROWS_SIZE);
    old[16] = 3;
    write_all(path, old);
    start(ROM_ROM, 1);
    Memory::write(Riot::CTLSWB, 0x14);
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_EQ(Riot::ctlswb, 0);
    EXPECT_EQ(Riot::swcha_output, 0);
    EXPECT_EQ(Memory::ram_array[Riot::CTLSWB], 0);
    EXPECT_EQ(SaveKey::bus.phase, SaveKey::IDLE);
    Riot::update_ports(fire);
    EXPECT_EQ(Memory::ram_array[Riot::INPT0 + 4], 0x00);

    // A state whose transfer bytes are all 0xFF leaves the transfer inside the chip.
    std::vector<uint8_t> wild = read_all(path);
    wild[16] = 4;
    wild.insert(wild.end(), PORT_ROWS_SIZE, 0xFF);
    write_all(path, wild);
    ASSERT_TRUE(Zenthorix::load_state(path));
    EXPECT_EQ(SaveKey::bus.phase, SaveKey::IDLE);
    EXPECT_LT(SaveKey::bus.pointer, SaveKey::SIZE);
    EXPECT_LT(SaveKey::bus.offset, SaveKey::PAGE_SIZE);
    EXPECT_LE(SaveKey::bus.page + SaveKey::PAGE_SIZE, SaveKey::SIZE);
    Memory::write(Riot::SWCHA, 0);  // the outputs low again, as the bus needs them
    bus_start();
    EXPECT_TRUE(bus_send(0xA1));
    bus_stop();

    SaveKey::setting = HighScore::DEVICE_AUTO;
    SaveKey::open("");
}
