/*
 * Gives end-to-end tests shell and file helpers, a zip writer, two image readers that fill the
 * same RGB Picture, and a Session that owns a folder, an X server and the program under test. A
 * test makes a Session, alters its folder, calls start(), which brings up the display when needed,
 * then focus(), which finds the window that grab() captures. Key presses go to whatever holds the
 * focus, so they too belong after focus(). Failures come back as return values, not exceptions
 * thrown by the helpers themselves.
 */
#pragma once
// Runs the real program in a private copy of the ready-to-run folder on a
// virtual X display and drives it with xdotool.
#include <minizip/zip.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

inline int run(const std::string& command) {
    int status = std::system(command.c_str());
    // -1
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty result can mean that the pipe failed to open or that the command printed nothing.
// Trailing line ends are cut so the text can be pasted into another command.
inline std::string capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A zip archive of the given entries, deflated; its folder is made if missing.
inline bool write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Once one step fails, ok short-circuits every later zip call in the loop.
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands left of && so that the archive is closed even after a failed entry.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Rows are packed with no padding: with width 640, pixel (2, 1) starts at byte (640 + 2) * 3 =
    // 1926. Coordinates are not checked against the size.
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline bool read_png(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A window captured with xwd, as RGB.
inline bool read_xwd(const std::string& path, Picture& picture) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> d;
    int c;
    while ((c = std::fgetc(f)) != EOF) d.push_back(uint8_t(c));
    std::fclose(f);
    // Reads the i-th big-endian 32-bit header word. Past the end it gives 0, so a file too short
    // to hold word 1 fails the version test below.
    auto word = [&](size_t i) -> uint32_t {
        if (i * 4 + 4 > d.size()) return 0;
        return uint32_t(d[i * 4]) << 24 | uint32_t(d[i * 4 + 1]) << 16 | uint32_t(d[i * 4 + 2]) << 8 |
               d[i * 4 + 3];
    };
    uint32_t header_size = word(0), width = word(4), height = word(5), byte_order = word(7);
    uint32_t bits = word(11), line = word(12), masks[3] = {word(14), word(15), word(16)};
    uint32_t ncolors = word(19);
    // Pixels follow the header and a colour table of 12 bytes an entry: a 110-byte header with 256
    // entries puts them at 110 + 3072 = 3182.
    size_t offset = header_size + size_t(ncolors) * 12;
    if (word(1) != 7 || (bits != 16 && bits != 32) || offset + size_t(line) * height > d.size())
        return false;
    picture.width = int(width);
    picture.height = int(height);
    picture.rgb.assign(size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by the stored line length, which may include padding beyond width
            // pixels.
            const uint8_t* p = &d[offset + size_t(y) * line + x * (bits / 8)];
            // A nonzero byte_order means most significant byte first: bytes 12 34 (hex) become
            // 0x1234, otherwise 0x3412.
            uint32_t v = 0;
            for (uint32_t b = 0; b < bits / 8; ++b)
                v |= uint32_t(p[b]) << (byte_order ? 8 * (bits / 8 - 1 - b) : 8 * b);
            for (int k = 0; k < 3; ++k) {
                // shift is the mask's lowest set bit and top its run of ones. Mask 0xF800 gives
                // shift 11 and top 5, so a field of 16 scales to 16 * 255 / 31 = 131 and 31 to
                // 255.
                uint32_t m = masks[k], shift = 0, top = 0;
                // An empty mask would keep the shift loop from finding a bit; the component stays
                // 0.
                if (!m) continue;
                while (!((m >> shift) & 1)) ++shift;
                while ((m >> (shift + top)) & 1) ++top;
                uint32_t value = (v & m) >> shift;
                picture.rgb[(size_t(y) * width + x) * 3 + k] = uint8_t(value * 255 / ((1u << top) - 1));
            }
        }
    }
    return true;
}

class Session {
public:
    // Copies the ready-to-run folder, then lets the caller change it before start().
    Session() {
        static int counter = 0;
        // The process id separates test processes running side by side, the counter separates
        // sessions within one process.
        dir_ = std::string(TEST_BINARY_DIR) + "/e2e_" + std::to_string(getpid()) + "_" +
               std::to_string(counter++);
        // An old folder is removed first, because cp -r into an existing one would nest the copy
        // inside it.
        run("rm -rf '" + dir_ + "' && cp -r '" + std::string(TEST_BINARY_DIR) + "/run' '" + dir_ + "'");
    }
    ~Session() {
        // The program goes before its display, and the folder it runs in goes last.
        stop();
        if (xvfb_pid_ > 0) {
            kill(xvfb_pid_, SIGTERM);
            waitpid(xvfb_pid_, nullptr, 0);
        }
        run("rm -rf '" + dir_ + "'");
    }

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Xvfb picks a free display itself and reports its number through a pipe.
    bool start_display() {
        int fds[2];
        if (pipe(fds) != 0) return false;
        xvfb_pid_ = fork();
        if (xvfb_pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -noreset: a server that resets when its last client leaves refuses the
            // program if it connects just then.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x16",
                   "-nolisten", "tcp", "-noreset", (char*)nullptr);
            _exit(127);
        }
        // The parent must drop its own write end, or the read below would never see end of file if
        // Xvfb exits without reporting a number.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        display_ = std::atoi(number.c_str());
        return true;
    }

    // Starts the program in the copied folder; standard output goes to out.txt.
    bool start() {
        if (xvfb_pid_ <= 0 && !start_display()) return false;
        program_pid_ = fork();
        if (program_pid_ == 0) {
            // Comes before the freopen calls and execl, whose relative paths then resolve inside
            // the copy.
            if (chdir(dir_.c_str()) != 0) _exit(127);
            setenv("DISPLAY", (":" + std::to_string(display_)).c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!freopen("out.txt", "w", stdout)) _exit(127);
            if (!freopen("err.txt", "w", stderr)) _exit(127);
            execl("./zenthorix", "zenthorix", (char*)nullptr);
            _exit(127);
        }
        // True means only that the fork worked. If execl fails, the child ends with status 127,
        // which wait_exit() reports.
        return program_pid_ > 0;
    }

    // Waits for the program's window and gives it the keyboard focus.
    bool focus() {
        std::string env = "DISPLAY=:" + std::to_string(display_) + " ";
        // Up to 100 tries 100 ms apart, about ten seconds plus the searches; a program that has
        // already ended stops the wait early.
        for (int i = 0; i < 100; ++i) {
            window_ = capture(env + "xdotool search --name '^Zenthorix$' 2>/dev/null | head -1");
            if (!window_.empty()) break;
            if (finished()) return false;
            pause_ms(100);
        }
        if (window_.empty()) return false;
        return run(env + "xdotool windowfocus " + window_ + " >/dev/null 2>&1") == 0;
    }

    void xdotool(const std::string& args) {
        run("DISPLAY=:" + std::to_string(display_) + " xdotool " + args + " >/dev/null 2>&1");
    }
    // A press long enough for the program to see it, then a pause for it to act.
    void key(const std::string& name, int hold_ms = 80, int after_ms = 250) {
        xdotool("keydown " + name);
        pause_ms(hold_ms);
        xdotool("keyup " + name);
        pause_ms(after_ms);
    }
    void keys(const std::string& name, int times) {
        for (int i = 0; i < times; ++i) key(name);
    }

    // Checks without blocking and reaps the program once, keeping its status for wait_exit(). Also
    // true when nothing was started or stop() has run. Death by a signal is stored as -1.
    bool finished() {
        if (program_pid_ <= 0) return true;
        int status;
        pid_t r = waitpid(program_pid_, &status, WNOHANG);
        if (r == program_pid_) {
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            program_pid_ = -1;
            return true;
        }
        return false;
    }
    // Waits up to timeout_ms for the program to end; returns its status or -2.
    int wait_exit(int timeout_ms) {
        // Polls in 50 ms steps: a timeout of 120 checks at 0, 50 and 100, then gives -2. A timeout
        // of 0 gives -2 without checking.
        for (int waited = 0; waited < timeout_ms; waited += 50) {
            if (finished()) return exit_status_;
            pause_ms(50);
        }
        return -2;
    }
    void send_signal(int number) {
        // The guard matters because kill() with pid -1 would signal every process the user may
        // signal.
        if (program_pid_ > 0) kill(program_pid_, number);
    }
    void stop() {
        if (program_pid_ > 0) {
            kill(program_pid_, SIGKILL);
            waitpid(program_pid_, nullptr, 0);
            program_pid_ = -1;
        }
    }
    // The program's window as it is on the display now.
    bool grab(Picture& picture) {
        // Needs the window id that focus() stored.
        std::string file = dir_ + "/grab.xwd";
        run("DISPLAY=:" + std::to_string(display_) + " xwd -silent -id " + window_ + " -out '" +
            file + "'");
        return read_xwd(file, picture);
    }
    std::string output() const { return capture("cat '" + dir_ + "/out.txt'"); }

private:
    int display_ = 0;
    std::string dir_;
    std::string window_;
    pid_t xvfb_pid_ = -1;
    // Above 0 only while there is a child not yet reaped; reset to -1 afterwards so a reused pid
    // is never waited for or signalled.
    pid_t program_pid_ = -1;
    int exit_status_ = -1;
};

}  // namespace e2e
