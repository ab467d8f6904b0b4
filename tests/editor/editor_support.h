#pragma once
// Temporary folders, files and document views shared by the editor tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "editor/editor_buffer.h"

namespace editor_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> document_lines() {
    std::vector<std::string> out;
    for (int i = 0; i < editor_buffer().line_count; ++i) out.emplace_back(editor_line_text(i));
    return out;
}

// One letter per line: S for a soft break, H for a hard one.
inline std::string document_breaks() {
    std::string out;
    for (int i = 0; i < editor_buffer().line_count; ++i) out += editor_buffer().lines[size_t(i)].soft_break ? 'S' : 'H';
    return out;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zen_editor_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::snprintf(app_state.home_dir, sizeof app_state.home_dir, "%s", dir.c_str());
        std::snprintf(app_state.game_name, sizeof app_state.game_name, "default");
        app_state.comment_present = 0;
        editor_clipboard().clear();
        editor_buffer().tab_expansion = false;
        editor_clear("");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the bytes as a document file and opens it.
    std::string load(const std::string& bytes, const char* name = "doc.txt") {
        const std::string path = (dir / name).string();
        write_file(path, bytes);
        EXPECT_EQ(editor_load_file(path.c_str()), 0);
        return path;
    }

    fs::path dir;
};

}  // namespace editor_test
