#pragma once
// Stands in for the C library's fsync and rename in one test program, to see in what
// order a save reaches the card, and to make a sync fail. Include from ONE source file
// of a test program: it defines the two functions. The real work is done by the system
// calls, so the recorder works however the C library is linked.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ostream>
#include <cstdio>
#include <string>
#include <vector>

namespace sync_recorder {

struct Call {
    std::string what;  // "fsync" or "rename"
    std::string path;  // the synced file or folder, or the renamed file
    std::string to;    // where it was renamed to
    bool operator==(const Call& o) const { return what == o.what && path == o.path && to == o.to; }
};

inline std::vector<Call> calls;
inline bool recording = false;
inline int fail_fsync_of = -1;  // the fsync with this index (counted from 0 while recording) fails
inline int fsyncs = 0;

inline void start() {
    calls.clear();
    recording = true;
    fail_fsync_of = -1;
    fsyncs = 0;
}
inline void stop() { recording = false; }

inline std::string absolute(const char* path) {
    char resolved[PATH_MAX];
    if (path[0] == '/') return path;
    return getcwd(resolved, sizeof resolved) ? std::string(resolved) + "/" + path : path;
}

inline void PrintTo(const Call& c, std::ostream* os) { *os << c.what << "(" << c.path << (c.to.empty() ? "" : " -> " + c.to) << ")"; }

}  // namespace sync_recorder

extern "C" int fsync(int fd) {
    using namespace sync_recorder;
    if (recording) {
        char link[64], target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        calls.push_back({"fsync", n > 0 ? std::string(target, size_t(n)) : "?", ""});
        if (fsyncs++ == fail_fsync_of) {
            errno = EIO;
            return -1;
        }
    }
    return int(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    using namespace sync_recorder;
    if (recording) calls.push_back({"rename", absolute(from), absolute(to)});
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}
