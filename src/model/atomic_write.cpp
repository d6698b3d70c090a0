/*
 * Whole-file reads and crash-safe replacement of files. write_file_atomically writes a hidden
 * temporary file in the target's folder, syncs it, renames it over the target and syncs the
 * folder, and reports failure as text instead of throwing. Both readers take 64 KiB chunks and
 * give up once the limit is passed; read_input_file also refuses folders and says why.
 */
#include "model/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace zent {

namespace {
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

std::string write_file_atomically(const std::string& path, std::string_view data) {
    namespace fs = std::filesystem;
    // A name that is a symbolic link is saved into the file it names: renaming
    // over the link itself would replace the link by a file of its own.
    fs::path target(path);
    std::error_code ec;
    // Only a symbolic link is resolved; if resolving fails, the link's own path is kept.
    if (fs::is_symlink(target, ec)) {
        if (const fs::path real = fs::weakly_canonical(target, ec); !ec) target = real;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The temporary file sits in the target's folder so the rename stays on one file system;
    // mkstemp replaces XXXXXX with a unique suffix.
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();

    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return errno_text("cannot create a file in the target folder");
    // A file that is replaced keeps its permissions; a new one is readable by all.
    struct stat old {};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    std::string error;
    const char* p = data.data();
    std::size_t left = data.size();
    // write may store fewer bytes than asked, so the loop resumes where it stopped; EINTR retries
    // without advancing.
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
    if (::close(fd) != 0 && error.empty()) error = errno_text("cannot close");
    if (error.empty() && std::rename(tmpl.c_str(), target.c_str()) != 0) error = errno_text("cannot replace the file");
    // On any failure the temporary file is removed, and the target is untouched because the rename
    // did not happen.
    if (!error.empty()) {
        std::remove(tmpl.c_str());
        return error;
    }
    // Make the rename itself durable.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
        ::fsync(dfd);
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
        // Checked after each chunk, so at most one chunk beyond max_bytes is read.
        if (out.size() > max_bytes) return std::nullopt;
    }
    // End of file also ends the loop, so only badbit marks a read error.
    if (in.bad()) return std::nullopt;
    return out;
}

FileBytes read_input_file(const std::string& path, std::size_t max_bytes) {
    FileBytes r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    struct stat st {};
    // Opening a folder read-only succeeds, so it is refused here with a plain reason.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        r.error = "it is a folder";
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
            // The limit is shown in whole megabytes: 16 << 20 shows as 16.
            r.error = "it is larger than " + std::to_string(max_bytes >> 20) + " MB";
            break;
        }
    }
    ::close(fd);
    return r;
}

}  // namespace zent
