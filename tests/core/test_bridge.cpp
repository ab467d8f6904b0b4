/*
 * Drives the emulator through the bridge calls that load cartridges and save or load states, which
 * return 0 on success and 1 on failure. A load reads the image, lets a database record with the
 * same digest override the header, and then resets the console. A failed load leaves the running
 * game as it was. The emulator's state is global, so the tests compare snapshots taken before and
 * after a call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Archive.h"
#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Cartridge.h"
#include "core/Cpu6502.h"
#include "core/Database.h"
#include "core/Hash.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::read_all;

const std::string RAM_BIN = std::string(TEST_ROM_DIR) + "/state_ram.bin";  // headerless
const std::string ROM_A78 = std::string(TEST_ROM_DIR) + "/state_rom.a78";  // header: type 1

void run_frames(int n) {
    ConsoleInput input{};
    for (int i = 0; i < n; ++i) Zenthorix::execute_frame(input);
}

// A copy of the CPU registers at one moment. Equal copies show that a failed load left the CPU
// alone, or that a state load brought it back to the saved point.
struct Registers {
    uint8_t a, x, y, p, s;
    uint16_t pc;
    bool operator==(const Registers& o) const {
        return a == o.a && x == o.x && y == o.y && p == o.p && s == o.s && pc == o.pc;
    }
    static Registers now() {
        return {Cpu6502::a, Cpu6502::x, Cpu6502::y, Cpu6502::p, Cpu6502::s, Cpu6502::pc};
    }
};

std::vector<uint8_t> memory_now() {
    return std::vector<uint8_t>(Memory::ram_array, Memory::ram_array + Memory::MEMORY_SIZE);
}

// Database::filename is redirected into the test's own directory and put back afterwards. No
// database exists there until write_database makes one, so a test that writes none runs without
// records.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_bridge_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        saved_database = Database::filename;
        Database::filename = dir + "/zenthorix.dat";
        Bios::enabled = false;
        Logger::clear();
    }
    void TearDown() override {
        Database::filename = saved_database;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Mode w replaces an earlier database. A failed assertion returns from this helper only, and
    // the calling test goes on.
    void write_database(const std::string& text) {
        FILE* f = std::fopen(Database::filename.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    std::string dir;
    std::string saved_database;
};

std::string record(const std::string& digest, const std::string& title, int type) {
    return "[" + digest + "]\ntitle=" + title + "\ntype=" + std::to_string(type) +
           "\npokey=0\ncontroller1=1\ncontroller2=1\nregion=0\nflags=0\n";
}

}  // namespace

TEST_F(BridgeTest, DatabaseRunsBetweenLoadAndReset) {
    const std::vector<uint8_t> bin = read_all(RAM_BIN);
    ASSERT_EQ(bin.size(), 131072u);
    const std::string bin_digest = Hash::md5_hex(bin.data(), uint32_t(bin.size()));
    const std::vector<uint8_t> a78 = read_all(ROM_A78);
    // The digest skips the 128-byte header and covers the ROM data alone. A record keyed to a
    // digest of the whole file would not match.
    const std::string a78_digest = Hash::md5_hex(a78.data() + 128, uint32_t(a78.size() - 128));

    struct Case {
        const char* name;
        const std::string* path;
        const std::vector<uint8_t>* bytes;  // loaded from this buffer when set
        std::string database;               // "" means no database file
        uint8_t type;
        std::string title;
    } cases[] = {
        // Headerless: only the database knows it has banks and RAM. Reset first
        // and it would be mapped as a flat 128K image, which maps nothing.
        {"headerless by path", &RAM_BIN, nullptr, record(bin_digest, "State RAM", 3), 3,
         "State RAM"},
        {"headerless by buffer", &RAM_BIN, &bin, record(bin_digest, "State RAM", 3), 3,
         "State RAM"},
        {"the record wins over the header", &ROM_A78, nullptr,
         record(a78_digest, "Has RAM", 3), 3, "Has RAM"},
        {"digest not in the database", &ROM_A78, nullptr, record(bin_digest, "X", 3), 1,
         "state_rom"},
        {"no database file", &ROM_A78, nullptr, "", 1, "state_rom"},
        {"no database file, buffer", &ROM_A78, &a78, "", 1, "state_rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(Database::filename.c_str());
        if (!c.database.empty()) write_database(c.database);
        // Cleared so that the check for active below proves that this load ran a reset.
        Zenthorix::active = false;
        Cartridge::type = CART_LINEAR;  // nothing left over from the case before
        int result = c.bytes ? bridge_load_cartridge_buffer(c.bytes->data(),
                                                            uint32_t(c.bytes->size()))
                             : bridge_load_cartridge(c.path->c_str());
        ASSERT_EQ(result, 0);
        EXPECT_EQ(int(Cartridge::type), int(c.type));
        EXPECT_EQ(Cartridge::title, c.title);
        // The reset has run with that type: bank 7 on top, the CPU at its vector.
        EXPECT_TRUE(Zenthorix::active);
        // Banks are 16K, so bank 7 begins at 7 * 0x4000 = 0x1C000 in the data and fills 0xC000 to
        // 0xFFFF.
        EXPECT_TRUE(std::equal(Memory::ram_array + 0xC000, Memory::ram_array + 0x10000,
                               Cartridge::data + 0x1C000));
        // The vector is stored low byte first, and the shift binds tighter than the or: bytes 0x00
        // and 0xC0 would give 0xC000.
        EXPECT_EQ(Cpu6502::pc, Memory::ram_array[0xFFFC] | Memory::ram_array[0xFFFD] << 8);
        // Writable memory at 0x4000 shows that the reset used the record's type and not the one
        // set before the load.
        EXPECT_EQ(int(Memory::read_only[0x4000]), c.type == CART_BANKED_RAM ? 0 : 1);
    }
}

TEST_F(BridgeTest, FailedLoadDoesNotReset) {
    ASSERT_EQ(bridge_load_cartridge(ROM_A78.c_str()), 0);
    // These frames move the console on from its reset state, so an unwanted reset would show in
    // the snapshots.
    run_frames(3);
    // Just as long as a header, with no ROM data behind it.
    const uint8_t too_short[128] = {};
    struct Case {
        const char* name;
        const char* path;  // or the short buffer when null
        bool buffer;
    } cases[] = {
        {"missing file", "/nonexistent/game.a78", false},
        {"null path", nullptr, false},
        {"128-byte buffer", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Registers registers = Registers::now();
        const std::vector<uint8_t> memory = memory_now();
        const uint32_t line = Zenthorix::line_cycles;
        int result = c.buffer ? bridge_load_cartridge_buffer(too_short, sizeof too_short)
                              : bridge_load_cartridge(c.path);
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(Registers::now() == registers);
        EXPECT_TRUE(memory_now() == memory);
        EXPECT_EQ(Zenthorix::line_cycles, line);
        EXPECT_TRUE(Zenthorix::active);
    }
    EXPECT_EQ(bridge_load_cartridge_buffer(nullptr, 0), 1);
}

TEST_F(BridgeTest, StatesGoThroughZipArchives) {
    ASSERT_EQ(bridge_load_cartridge(ROM_A78.c_str()), 0);
    run_frames(4);
    const Registers registers = Registers::now();
    const std::string path = dir + "/sav_game_0.sta";
    ASSERT_EQ(bridge_save_state(path.c_str()), 0);
    EXPECT_EQ(Archive::uncompressed_size(path), Zenthorix::state_size());

    // Runs past the saved point, so the load has to bring the registers back.
    run_frames(2);
    ASSERT_EQ(bridge_load_state(path.c_str()), 0);
    EXPECT_TRUE(Registers::now() == registers);

    EXPECT_EQ(bridge_save_state(nullptr), 1);
    EXPECT_EQ(bridge_load_state(nullptr), 1);
    EXPECT_EQ(bridge_load_state((dir + "/missing.sta").c_str()), 1);

    // Another game's state is refused.
    write_database(record(Hash::md5_hex(read_all(RAM_BIN).data(), 131072), "State RAM", 3));
    ASSERT_EQ(bridge_load_cartridge(RAM_BIN.c_str()), 0);
    EXPECT_EQ(bridge_load_state(path.c_str()), 1);
}
