#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Cartridge.h"
#include "core/Database.h"

namespace {

const std::string DIGEST = "0123456789abcdef0123456789abcdef";
const std::string OTHER = "fedcba9876543210fedcba9876543210";

// What a lookup that changes nothing leaves behind.
struct Fields {
    std::string title;
    uint8_t type, pokey, controller1, controller2, region;
    uint32_t flags;
};

const Fields SENTINEL = {"untouched", 77, 0, 88, 99, 111, 0xDEADBEEF};

void set_fields(const Fields& f) {
    Cartridge::title = f.title;
    Cartridge::type = f.type;
    Cartridge::pokey = f.pokey;
    Cartridge::controller1 = f.controller1;
    Cartridge::controller2 = f.controller2;
    Cartridge::region = f.region;
    Cartridge::flags = f.flags;
}

void expect_fields(const Fields& f) {
    EXPECT_EQ(Cartridge::title, f.title);
    EXPECT_EQ(int(Cartridge::type), int(f.type));
    EXPECT_EQ(int(Cartridge::pokey), int(f.pokey));
    EXPECT_EQ(int(Cartridge::controller1), int(f.controller1));
    EXPECT_EQ(int(Cartridge::controller2), int(f.controller2));
    EXPECT_EQ(int(Cartridge::region), int(f.region));
    EXPECT_EQ(Cartridge::flags, f.flags);
}

// The seven field lines of a record, one value each, under free names.
std::string fields(const std::string& title, const std::string& type, const std::string& pokey,
                   const std::string& c1, const std::string& c2, const std::string& region,
                   const std::string& flags, const std::string& eol = "\n") {
    return "title=" + title + eol + "type=" + type + eol + "pokey=" + pokey + eol +
           "controller1=" + c1 + eol + "controller2=" + c2 + eol + "region=" + region + eol +
           "flags=" + flags + eol;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zen_db_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        saved_filename = Database::filename;
        Database::filename = dir + "/zenthorix.dat";
        set_fields(SENTINEL);
    }
    void TearDown() override {
        Database::filename = saved_filename;
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    void write_file(const std::string& text) {
        FILE* f = std::fopen(Database::filename.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    std::string dir;
    std::string saved_filename;
};

}  // namespace

TEST_F(DatabaseTest, MatchingRecordSetsAllSevenFields) {
    write_file("; comment line\n\n[" + OTHER + "]\n" + fields("Other", "1", "0", "0", "0", "0", "0") +
               "[" + DIGEST + "] Some game (a comment after the digest)\n" +
               fields("Some Game", "3", "1", "1", "2", "1", "3") + "[" + DIGEST.substr(0, 31) +
               "]\n");
    EXPECT_TRUE(Database::lookup(DIGEST));
    // flags 3 is the DMA and WSYNC timing bits together.
    expect_fields({"Some Game", 3, 1, 1, 2, 1, Cartridge::FLAG_DMA_CHARGED |
                                                   Cartridge::FLAG_WSYNC_RUNS_ON});
}

TEST_F(DatabaseTest, NonMatchingFilesChangeNothingButReadFine) {
    std::string upper = DIGEST;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"digits in upper case", "[" + upper + "]\n" + fields("X", "1", "1", "1", "1", "1", "1")},
        {"another digest", "[" + OTHER + "]\n" + fields("X", "1", "1", "1", "1", "1", "1")},
        {"digest at the first position", DIGEST + "]\n" + fields("X", "1", "1", "1", "1", "1", "1")},
        {"header is the last line", "[" + DIGEST},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_fields(SENTINEL);
        write_file(c.text);
        EXPECT_TRUE(Database::lookup(DIGEST));
        expect_fields(SENTINEL);
    }
}

TEST_F(DatabaseTest, MissingFileIsTheOnlyFalse) {
    EXPECT_FALSE(Database::lookup(DIGEST));
    expect_fields(SENTINEL);
}

TEST_F(DatabaseTest, ValueIsTheTextAfterTheLastEquals) {
    write_file("[" + DIGEST + "]\nname=A=B\n" +
               "no equals sign here\n"  // the whole line is the type: no digits, so 0
               "=1\n"
               "c1=  +7\n"
               "c2=300\n"    // low 8 bits of 300
               "region=-1\n"
               "flags=0x80\n");  // hexadecimal reads as its leading 0
    EXPECT_TRUE(Database::lookup(DIGEST));
    expect_fields({"B", 0, 1, 7, 300 & 0xFF, 0xFF, 0});
}

TEST_F(DatabaseTest, PokeyWords) {
    struct Case {
        const char* value;
        uint8_t pokey;
    } cases[] = {
        {"1", 1},      {"true", 1},  {"TRUE", 1}, {"True", 1},  {"yes", 0},   {"true ", 0},
        {"tRUE", 0},   {"0", 0},     {" 1", 1},   {"1abc", 1},  {"", 0},
        // A number names where the chips sit: 2 is the one at 0x0450, 6 two of them.
        {"2", 2},      {"6", 6},     {"15", 15},  {"16", 0},    {"-1", 0},    {"257", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pokey=") + c.value);
        set_fields(SENTINEL);
        Cartridge::pokey = c.pokey ? 0 : 1;
        Cartridge::pokey_irq = 0xFF;
        write_file("[" + DIGEST + "]\n" + fields("T", "0", c.value, "0", "0", "0", "0"));
        EXPECT_TRUE(Database::lookup(DIGEST));
        EXPECT_EQ(int(Cartridge::pokey), int(c.pokey));
        EXPECT_EQ(int(Cartridge::pokey_irq), int(c.pokey));
    }
}

TEST_F(DatabaseTest, CarriageReturnLineEnds) {
    write_file("[" + DIGEST + "]\r\n" + fields("Game", "4", "true", "1", "1", "0", "3", "\r\n"));
    EXPECT_TRUE(Database::lookup(DIGEST));
    // Only line feeds are removed: the title keeps its CR, numbers stop at it,
    // and "true\r" is not one of the true words.
    expect_fields({"Game\r", 4, 0, 1, 1, 0, 3});
}

TEST_F(DatabaseTest, FirstOfTwoRecordsWins) {
    write_file("[" + DIGEST + "]\n" + fields("First", "1", "0", "1", "1", "0", "1") + "[" + DIGEST +
               "]\n" + fields("Second", "2", "1", "2", "2", "1", "2"));
    EXPECT_TRUE(Database::lookup(DIGEST));
    expect_fields({"First", 1, 0, 1, 1, 0, 1});
}

TEST_F(DatabaseTest, LineStartingWithNulIsSkipped) {
    // The NUL stands where the unexamined first character goes, with the digest
    // right behind it: read as text the line is empty and does not match.
    std::string text = std::string(1, '\0') + DIGEST + "\n" +
                       fields("Hidden", "1", "1", "1", "1", "1", "1") + "[" + DIGEST + "]\n" +
                       fields("Real", "6", "0", "2", "3", "4", "128");
    write_file(text);
    EXPECT_TRUE(Database::lookup(DIGEST));
    expect_fields({"Real", 6, 0, 2, 3, 4, 128});
}

TEST_F(DatabaseTest, RecordCutShortLeavesTheMissingFields) {
    write_file("[" + DIGEST + "]\ntitle=Short\ntype=1\npokey=1");
    EXPECT_TRUE(Database::lookup(DIGEST));
    Fields want = SENTINEL;
    want.title = "Short";
    want.type = 1;
    want.pokey = 1;
    expect_fields(want);
}

// The database that ships. Digests are the MD5s of the headerless dumps in the
// No-Intro list; the expected boards follow from the MAME software list's slot of
// the same dump: a78_sg is a SuperGame board showing its second-to-last bank at
// 0x4000 (type 4), a78_sg_ram type 3, a78_sg9 type 2, a78_pokey linear with the
// chip at 0x4000, a78_act 6, a78_abs 5; PAL entries region 1, light guns code 2.
TEST_F(DatabaseTest, ShippedRecords) {
    Database::filename = std::string(ASSETS_DIR) + "/zenthorix.dat";
    const struct {
        const char* digest;
        Fields want;
    } cases[] = {
        {"c3672482ca93f70eafd9134b936c3feb", {"Ikari Warriors (NTSC)", 4, 0, 1, 1, 0, 0}},  // 128K
        {"427cb05d0a1abb068998e2760d77f4fb", {"Water Ski (NTSC)", 4, 0, 1, 1, 0, 0}},       // 64K
        {"5e0a1e832bbcea6facb832fde23a440a", {"Karateka (PAL)", 4, 0, 1, 1, 1, 0}},         // 64K, PAL
        {"543484c00ba233736bcaba2da20eeea9", {"Double Dragon (NTSC)", 6, 0, 1, 1, 0, 0}},
        {"2251a6a0f3aec84cc0aff66fc9fa91e8", {"F-18 Hornet (NTSC)", 5, 0, 1, 1, 0, 0}},
        {"8fc3a695eaea3984912d98ed4a543376", {"Ballblazer (NTSC)", 0, 1, 1, 1, 0, 0}},
        {"cbb0746192540a13b4c7775c7ce2021f", {"Summer Games (NTSC)", 3, 0, 1, 1, 0, 0}},
        {"877dcc97a775ed55081864b2dbf5f1e2", {"Alien Brigade (NTSC)", 2, 0, 2, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.title);
        set_fields(SENTINEL);
        ASSERT_TRUE(Database::lookup(c.digest));
        expect_fields(c.want);
    }
}
