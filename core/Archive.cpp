#include "core/Archive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Logger.h"

namespace Archive {

namespace {

const char* const MODULE = "Archive";
constexpr uLong NAME_BUFFER_SIZE = 128;

void report(const std::string& message) { Logger::error(message, MODULE); }

void report_result(int result) { report("Result: " + std::to_string(result)); }

}  // namespace

uint32_t uncompressed_size(const std::string& filename) {
    if (filename.empty()) {
        report("Zip filename is invalid.");
        return 0;
    }
    unzFile zip = unzOpen(filename.c_str());
    if (!zip) {
        report("Filename " + filename + " is not a valid zip file.");
        return 0;
    }
    int result = unzGoToFirstFile(zip);
    if (result != UNZ_OK) {
        report("Failed to find the first file within the zip file.");
        report_result(result);
        unzClose(zip);
        return 0;
    }
    // The 64-bit record: the plain one holds sizes in a long, which cuts them to 32 bits
    // on the handheld before we could saturate them.
    unz_file_info64 info;
    char name[NAME_BUFFER_SIZE];
    result = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK) {
        report("Failed to retrieve the current zipped file info.");
        report_result(result);
        unzClose(zip);
        return 0;
    }
    unzClose(zip);
    // Saturate rather than wrap: a wrapped size would pass for a small entry.
    if (info.uncompressed_size > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return uint32_t(info.uncompressed_size);
}

bool extract_first(const std::string& filename, uint8_t* buffer, uint32_t size) {
    if (filename.empty()) {
        report("Zip filename is invalid.");
        return false;
    }
    if (!buffer) {
        report("Data parameter is invalid.");
        return false;
    }
    unzFile zip = unzOpen(filename.c_str());
    if (!zip) {
        report("Filename " + filename + " is not a valid zip file.");
        return false;
    }
    int result = unzGoToFirstFile(zip);
    if (result != UNZ_OK) {
        report("Failed to find the first file within the zip file " + filename + ".");
        report_result(result);
        unzClose(zip);
        return false;
    }
    result = unzOpenCurrentFile(zip);
    if (result != UNZ_OK) {
        report("Failed to open the first file within the zip file " + filename + ".");
        report_result(result);
        unzClose(zip);
        return false;
    }
    int got = unzReadCurrentFile(zip, buffer, size);
    bool ok = got >= 0 && uint32_t(got) == size;
    // Closing a wholly read entry checks its CRC: bytes that fail it are no data to load.
    const int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) {
        ok = false;
        got = closed;
    }
    if (!ok) {
        report("Failed to read first file data within the zip file " + filename + ".");
        report_result(got);
    }
    unzClose(zip);
    return ok;
}

bool compress(const std::string& filename, const std::string& entry_name, const uint8_t* data,
              uint32_t size) {
    if (filename.empty()) {
        report("Zip filename is invalid.");
        return false;
    }
    if (entry_name.empty()) {
        report("Filename is invalid.");
        return false;
    }
    if (!data) {
        report("Data parameter is invalid.");
        return false;
    }
    // Built beside the target and put in its place only when complete, so a failure
    // never costs the archive that was there before.
    bool written = false;
    const bool replaced = replace_file(filename, [&](const std::string& temporary) {
        zipFile zip = zipOpen(temporary.c_str(), APPEND_STATUS_CREATE);
        if (!zip) {
            report("Failed to create the zip file " + filename + ".");
            return false;
        }
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        info.dosDate = 1;
        int result = zipOpenNewFileInZip(zip, entry_name.c_str(), &info, nullptr, 0, nullptr, 0,
                                         nullptr, Z_DEFLATED, 9);
        if (result != ZIP_OK) {
            report("Failed to open a new file within the zip file " + filename + ".");
            report_result(result);
            zipClose(zip, "Failed to compress.");
            return false;
        }
        result = zipWriteInFileInZip(zip, data, size);
        if (result != ZIP_OK) {
            report("Failed to write data to the zip file " + filename + ".");
            zipCloseFileInZip(zip);
            zipClose(zip, "Failed to compress.");
            return false;
        }
        // The entry's sizes and the central directory are written by these two.
        result = zipCloseFileInZip(zip);
        const int closed = zipClose(zip, "Comment");
        if (result != ZIP_OK || closed != ZIP_OK) {
            report("Failed to write data to the zip file " + filename + ".");
            return false;
        }
        written = true;
        return true;
    });
    if (!replaced && written) report("Failed to create the zip file " + filename + ".");
    return replaced;
}

namespace {

// Flushes a file's data, or a folder's entries, to the card.
bool sync_path(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool replace_file(const std::string& path, const std::function<bool(const std::string& temporary)>& write) {
    if (path.empty()) return false;
    const std::string temporary = path + ".tmp";
    // The data must be on the card before the name points at it: a folder written first
    // would leave a name for blocks never filled.
    if (!write(temporary) || !sync_path(temporary, 0) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return sync_path(folder_of(path), O_DIRECTORY);
}

// O_NONBLOCK keeps a FIFO from stalling the open; it is cleared again before reading.
int open_regular(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

ReadStatus read_whole(const std::string& path, uint32_t max_size, WholeFile& file) {
    delete[] file.bytes;
    file.bytes = nullptr;
    file.size = file.expected = 0;
    file.zipped = false;

    int fd = open_regular(path);
    if (fd < 0) return ReadStatus::OPEN_FAILED;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ReadStatus::NO_END;
    }
    if (st.st_size < 0) {
        ::close(fd);
        return ReadStatus::NO_SIZE;
    }

    uint32_t zipped = uncompressed_size(path);
    if (zipped != 0) {
        ::close(fd);
        file.zipped = true;
        file.expected = zipped;
        if (zipped > max_size) return ReadStatus::TOO_LARGE;
        file.bytes = new (std::nothrow) uint8_t[zipped];
        if (!file.bytes || !extract_first(path, file.bytes, zipped)) return ReadStatus::READ_FAILED;
        file.size = zipped;
        return ReadStatus::OK;
    }

    if (uint64_t(st.st_size) > max_size) {
        ::close(fd);
        file.expected = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
        return ReadStatus::TOO_LARGE;
    }
    file.expected = uint32_t(st.st_size);
    // At least one byte, so an empty file still has a buffer to point at.
    file.bytes = new (std::nothrow) uint8_t[file.expected ? file.expected : 1];
    if (!file.bytes) {
        ::close(fd);
        return ReadStatus::READ_FAILED;
    }
    uint32_t got = 0;
    while (got < file.expected) {
        ssize_t n = ::read(fd, file.bytes + got, file.expected - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadStatus::READ_FAILED;
        }
        if (n == 0) break;  // the file shrank: keep what arrived
        got += uint32_t(n);
    }
    ::close(fd);
    file.size = got;
    return ReadStatus::OK;
}

}  // namespace Archive
