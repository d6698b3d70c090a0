#include "files/atomic_write.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zent::files {

namespace {
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// What a file of this type is, in words, when it is not a regular file.
const char* not_a_file(mode_t mode) {
    if (S_ISREG(mode)) return nullptr;
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// True for the names mkstemp makes from prefix + "XXXXXX".
bool is_temporary_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool older_than(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the temporary files that saves of the same target left behind when
// they were killed part way: regular files of this user, named as this tool
// names them, last written before the running save began and not locked. A
// save running in parallel holds a lock on its file and keeps it.
void remove_leftovers(int dfd, const std::string& prefix, const struct timespec& started) {
    const int scan_fd = ::dup(dfd);
    if (scan_fd < 0) return;
    DIR* d = ::fdopendir(scan_fd);
    if (d == nullptr) {
        ::close(scan_fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!is_temporary_name(e->d_name, prefix)) continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || !older_than(st.st_mtim, started)) continue;
        const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}
}  // namespace

std::string write_file_atomically(const std::string& path, std::string_view data) {
    namespace fs = std::filesystem;
    // Only a regular file, or a new name in an existing folder, is saved to.
    // A name that is a symbolic link to a regular file is saved into the file
    // it names: renaming over the link itself would replace the link by a file
    // of its own. Devices, pipes, folders and links that lead nowhere are left
    // as they are.
    fs::path target(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (::stat(target.c_str(), &st) != 0)
                return errno == ELOOP ? "it is a symbolic link that leads round in a loop"
                                      : "it is a symbolic link to nothing (" + std::string(std::strerror(errno)) + ")";
            std::error_code ec;
            const fs::path real = fs::canonical(target, ec);
            if (ec) return "cannot follow the symbolic link: " + ec.message();
            target = real;
        }
        if (const char* what = not_a_file(st.st_mode)) return std::string("it is ") + what + ", not a file";
    } else if (errno != ENOENT) {
        return errno_text("cannot look at the file");
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = "." + target.filename().string() + ".";
    std::string tmpl = (dir / (prefix + "XXXXXX")).string();

    // Leftovers of earlier saves are older than this moment.
    struct timespec started {};
    ::clock_gettime(CLOCK_REALTIME, &started);
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return errno_text("cannot create a file in the target folder");
    // Held until the file is renamed: a locked file belongs to a save that is running.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // A file that is replaced keeps its permissions; a new one is readable by all.
    struct stat old {};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    std::string error;
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0 && error.empty()) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno_text("cannot write");
        } else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    if (error.empty() && ::fsync(fd) != 0) error = errno_text("cannot flush to disk");
    // Renamed while still open and locked, so no other save takes it for a leftover.
    if (error.empty() && std::rename(tmpl.c_str(), target.c_str()) != 0) error = errno_text("cannot replace the file");
    ::close(fd);
    if (!error.empty()) {
        std::remove(tmpl.c_str());
        return error;
    }
    // Make the rename itself durable.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        remove_leftovers(dfd, prefix, started);
        ::close(dfd);
    }
    return {};
}

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out;
    char buf[65536];
    while (in) {
        in.read(buf, sizeof buf);
        out.append(buf, static_cast<std::size_t>(in.gcount()));
        if (out.size() > max_bytes) return std::nullopt;
    }
    if (in.bad()) return std::nullopt;
    return out;
}

FileBytes read_input_file(const std::string& path, std::size_t max_bytes) {
    FileBytes r;
    // Opened without blocking: a pipe with no writer would otherwise hold
    // the open for ever. Only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = std::strerror(errno);
        ::close(fd);
        return r;
    }
    if (const char* what = not_a_file(st.st_mode)) {
        ::close(fd);
        r.error = std::string("it is ") + what + ", not a file";
        return r;
    }
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.error = std::strerror(errno);
            break;
        }
        if (n == 0) {
            r.bytes = std::move(out);
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > max_bytes) {
            r.error = "it is larger than " + std::to_string(max_bytes >> 20) + " MB";
            break;
        }
    }
    ::close(fd);
    return r;
}

}  // namespace zent::files
