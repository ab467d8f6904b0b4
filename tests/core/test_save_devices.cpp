// The High Score Cartridge and the SaveKey, driven by our own programs through the
// whole machine; each "run" starts the way the program does, from the files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Bios.h"
#include "core/Bridge.h"
#include "core/Database.h"
#include "core/HighScore.h"
#include "core/Logger.h"
#include "core/Memory.h"
#include "core/SaveKey.h"
#include "core/Zenthorix.h"
#include "tests/support/files.h"

namespace {

using test_files::exists;
using test_files::read_all;
using test_files::write_all;

const std::string HSC_ROM = std::string(TEST_ROM_DIR) + "/hsc.a78";
const std::string SAVEKEY_ROM = std::string(TEST_ROM_DIR) + "/savekey.a78";
const std::string TORN_ROM = std::string(TEST_ROM_DIR) + "/savekey_torn.a78";

class SaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_devices_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        saved_database = Database::filename;
        Database::filename = dir + "/no.dat";
        Bios::enabled = false;
        Logger::clear();
    }
    void TearDown() override {
        Zenthorix::close();
        HighScore::setting = SaveKey::setting = HighScore::DEVICE_AUTO;
        HighScore::open("", "");
        SaveKey::open("");
        Database::filename = saved_database;
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::string ram_file() const { return dir + "/hsc.ram"; }
    std::string rom_file() const { return dir + "/hsc.rom"; }
    std::string key_file() const { return dir + "/savekey.bin"; }

    // The program starting: the devices from their files, then the game.
    void start(const std::string& rom) {
        HighScore::open(ram_file(), rom_file());
        SaveKey::open(key_file());
        ASSERT_EQ(bridge_load_cartridge(rom.c_str()), 0);
    }
    static void run_frames(int n) {
        ConsoleInput input{};
        for (int i = 0; i < n; ++i) Zenthorix::execute_frame(input);
    }
    static uint8_t at(uint16_t address) { return Memory::ram_array[address]; }
    static std::vector<uint8_t> bytes(uint16_t address, uint16_t n) {
        return std::vector<uint8_t>(Memory::ram_array + address, Memory::ram_array + address + n);
    }

    std::string dir;
    std::string saved_database;
};

const std::vector<uint8_t> SCORES = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                                     0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78};

// What the HSC program writes on its first run: "ZEN", the run count, the scores.
std::vector<uint8_t> score_table(uint8_t runs) {
    std::vector<uint8_t> t = {'Z', 'E', 'N', runs};
    t.insert(t.end(), SCORES.begin(), SCORES.end());
    return t;
}

// No file can be made in the folder any more, even by root; false when it cannot be had.
bool lock_folder(const std::string& d, bool on) {
    ::chmod(d.c_str(), on ? 0555 : 0755);
    const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int attr = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &attr) == 0) {
        attr = on ? attr | FS_IMMUTABLE_FL : attr & ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &attr);
    }
    ::close(fd);
    const std::string probe = d + "/probe";
    const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (made < 0) return true;
    ::close(made);
    ::unlink(probe.c_str());
    return !on;
}

// The SaveKey program's 100 bytes.
uint8_t pattern(uint32_t i) { return uint8_t(i * 37 + 11); }

}  // namespace

TEST_F(SaveDeviceTest, HighScoreTableOutlivesTheProgram) {
    start(HSC_ROM);  // its header asks for the cartridge
    run_frames(2);
    EXPECT_EQ(at(0x1880), 1) << "identification bytes";
    EXPECT_EQ(at(0x1881), 1) << "a fresh device has no table";
    EXPECT_EQ(at(0x1882), 0xC6) << "the ROM page is read-only";
    EXPECT_FALSE(exists(ram_file())) << "written only when the game leaves";
    ASSERT_TRUE(HighScore::save());
    std::vector<uint8_t> file = read_all(ram_file());
    ASSERT_EQ(file.size(), HighScore::RAM_SIZE);
    const std::vector<uint8_t> first = score_table(1);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), file.begin()));
    // The rest of a new device reads 0xFF.
    EXPECT_TRUE(std::all_of(file.begin() + long(first.size()), file.end(), [](uint8_t b) { return b == 0xFF; }));

    // The next run of the program finds the table and counts itself in it.
    Zenthorix::close();
    start(HSC_ROM);
    run_frames(2);
    EXPECT_EQ(at(0x1881), 2);
    EXPECT_EQ(at(0x1883), 2);
    EXPECT_EQ(bytes(0x1890, 16), SCORES);
    ASSERT_TRUE(HighScore::save());
    EXPECT_EQ(read_all(ram_file())[3], 2);
}

TEST_F(SaveDeviceTest, HighScoreRamSurvivesAResetButIsNoPartOfAState) {
    start(HSC_ROM);
    run_frames(2);
    const std::string state = dir + "/s.sta";
    ASSERT_TRUE(Zenthorix::save_state(state, false));  // the table at count 1
    // The reset button: the program runs again and finds the table it wrote.
    Zenthorix::reset();
    run_frames(2);
    EXPECT_EQ(at(0x1881), 2);
    EXPECT_EQ(at(0x1883), 2);
    // The state brings back the game, not the device's RAM of that moment.
    ASSERT_TRUE(Zenthorix::load_state(state));
    EXPECT_EQ(at(0x1881), 1);
    EXPECT_EQ(at(0x1003), 2);
    EXPECT_EQ(at(0x3900), 0xC6);
    EXPECT_EQ(Memory::read_only[0x3900], 1);
}

TEST_F(SaveDeviceTest, HighScoreSettingOverridesTheHeader) {
    HighScore::setting = HighScore::DEVICE_OFF;
    start(HSC_ROM);
    run_frames(2);
    EXPECT_EQ(at(0x1880), 0);
    EXPECT_EQ(at(0x1881), 3);
    EXPECT_TRUE(HighScore::save());
    EXPECT_FALSE(exists(ram_file()));

    // Switched on for a game whose header does not ask: the SaveKey program.
    Zenthorix::close();
    HighScore::setting = HighScore::DEVICE_ON;
    start(SAVEKEY_ROM);
    EXPECT_EQ(at(0x3900), 0xC6);
    EXPECT_EQ(at(0x3904), 0xFE);
}

TEST_F(SaveDeviceTest, HighScoreRomImageAndBadFiles) {
    // The user's own image of the ROM is the page.
    std::vector<uint8_t> rom(HighScore::ROM_SIZE);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 7);
    write_all(rom_file(), rom);
    start(HSC_ROM);
    EXPECT_EQ(bytes(0x3000, HighScore::ROM_SIZE), rom);

    // A ROM file of the wrong size is refused for our own page; a RAM file of the
    // wrong size is left alone: the device runs fresh and never writes over it.
    Zenthorix::close();
    rom.pop_back();
    write_all(rom_file(), rom);
    const std::vector<uint8_t> odd(100, 0x42);
    write_all(ram_file(), odd);
    start(HSC_ROM);
    EXPECT_EQ(at(0x3900), 0xC6);
    EXPECT_EQ(at(0x3000), 0xFF);
    run_frames(2);
    EXPECT_EQ(at(0x1881), 1);
    EXPECT_TRUE(HighScore::save());
    EXPECT_EQ(read_all(ram_file()), odd);
}

TEST_F(SaveDeviceTest, HighScoreFailedWriteKeepsTheFileAndTriesAgain) {
    start(HSC_ROM);
    run_frames(2);
    ASSERT_TRUE(HighScore::save());
    const std::vector<uint8_t> before = read_all(ram_file());
    // The next run changes the table, but the folder cannot take the new file.
    Zenthorix::close();
    start(HSC_ROM);
    run_frames(2);
    const bool locked = lock_folder(dir, true);
    if (locked) {
        EXPECT_FALSE(HighScore::save());
        EXPECT_EQ(read_all(ram_file()), before);
    }
    lock_folder(dir, false);
    ASSERT_TRUE(HighScore::save());
    EXPECT_EQ(read_all(ram_file())[3], 2);
    if (!locked) GTEST_SKIP() << "the folder could not be made read-only";
}

TEST_F(SaveDeviceTest, SaveKeyKeepsBytesAcrossPagesAndRuns) {
    start(SAVEKEY_ROM);  // its header asks for the SaveKey
    run_frames(10);
    ASSERT_EQ(at(0x18F2), 0x5A) << "the program did not finish";
    EXPECT_EQ(at(0x18F0), 0) << "a new EEPROM holds 0xFF";
    EXPECT_EQ(at(0x18F1), 1) << "read back";
    EXPECT_EQ(at(0x18F3), 0) << "every byte acknowledged";
    EXPECT_EQ(at(0x18F4), 1) << "another device address is not";
    const std::vector<uint8_t> file = read_all(key_file());
    ASSERT_EQ(file.size(), SaveKey::SIZE);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(file[0x6020 + i], pattern(i)) << i;
    EXPECT_EQ(file[0x601F], 0xFF);
    EXPECT_EQ(file[0x6084], 0xFF);
    // Four bytes from $60FE wrap at the end of their page to its start.
    EXPECT_EQ(file[0x60FE], 0x11);
    EXPECT_EQ(file[0x60FF], 0x22);
    EXPECT_EQ(file[0x60C0], 0x33);
    EXPECT_EQ(file[0x60C1], 0x44);
    EXPECT_EQ(file[0x6100], 0xFF);

    // The next run reads them at once.
    Zenthorix::close();
    start(SAVEKEY_ROM);
    run_frames(10);
    EXPECT_EQ(at(0x18F0), 1);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(at(uint16_t(0x1900 + i)), pattern(i)) << i;
}

TEST_F(SaveDeviceTest, TornPageWriteLeavesTheFileAsItWas) {
    std::vector<uint8_t> old(SaveKey::SIZE);
    for (size_t i = 0; i < old.size(); ++i) old[i] = uint8_t(i ^ 0x5A);
    write_all(key_file(), old);
    start(TORN_ROM);
    run_frames(2);
    ASSERT_EQ(at(0x18F2), 0x5A);
    EXPECT_EQ(read_all(key_file()), old);
    EXPECT_EQ(bytes(0x1900, 8), std::vector<uint8_t>(old.begin() + 0x6020, old.begin() + 0x6028));
}

TEST_F(SaveDeviceTest, SaveKeyOnlyWhereAskedFor) {
    // Switched off, port 2's lines are the joystick's: nothing answers.
    SaveKey::setting = HighScore::DEVICE_OFF;
    start(SAVEKEY_ROM);
    run_frames(10);
    ASSERT_EQ(at(0x18F2), 0x5A);
    EXPECT_EQ(at(0x18F1), 0);
    EXPECT_FALSE(exists(key_file()));
    // On for the HSC program, whose header does not ask for it.
    Zenthorix::close();
    SaveKey::setting = HighScore::DEVICE_ON;
    start(HSC_ROM);
    EXPECT_TRUE(SaveKey::attached);
    Zenthorix::close();
    SaveKey::setting = HighScore::DEVICE_AUTO;
    start(HSC_ROM);
    EXPECT_FALSE(SaveKey::attached);
}
