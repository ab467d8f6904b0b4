#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/text_file.h"

namespace {

std::vector<std::string> lines_of(const std::string& bytes, size_t size = 16) {
    std::string path = ::testing::TempDir() + "text_file_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "r");
    std::vector<std::string> lines;
    std::vector<char> line(size);
    while (read_text_line(f, line.data(), size)) lines.emplace_back(line.data());
    std::fclose(f);
    std::remove(path.c_str());
    return lines;
}

}  // namespace

TEST(TextFile, LinesAreCutAtLineEndsAndLengthWithoutLosingTheNext) {
    using L = std::vector<std::string>;
    EXPECT_EQ(lines_of("a=1\nb=2\r\nc=3"), (L{"a=1", "b=2", "c=3"}));
    // Longer than the buffer: the rest of the line is dropped, the next line kept.
    EXPECT_EQ(lines_of("0123456789abcdefXYZ\nnext\n"), (L{"0123456789abcde", "next"}));
    // A NUL ends the text of its line but not the line itself.
    EXPECT_EQ(lines_of(std::string("ab\0cd\nnext\n", 11)), (L{"ab", "next"}));
    EXPECT_EQ(lines_of(std::string("\0x=1\ny=2\n", 9)), (L{"", "y=2"}));
}
