/*
 * Opens a pseudo-terminal and keeps both the master and a device-side descriptor, puts the device
 * in raw mode and makes the master non-blocking. An inotify watch on the device path turns every
 * close of the device by another program into a readable descriptor, after which after_close
 * drains the events and lifts exclusive use. make_link and remove_link manage the symbolic link
 * that names the device.
 */
#include "ampsim/pty_device.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zent::ampsim {

namespace {

std::runtime_error sys_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PtyDevice::PtyDevice() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw sys_error("cannot open a pseudo-terminal");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        const auto err = sys_error("cannot unlock the pseudo-terminal");
        // A throwing constructor runs no destructor, so the descriptors opened so far are closed
        // here.
        close();
        throw err;
    }
    device_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        const auto err = sys_error("cannot open " + device_);
        close();
        throw err;
    }
    // Raw from the start: with the default line discipline the device would
    // echo the tool's frames back to it and translate CR and LF bytes.
    termios t{};
    if (::tcgetattr(slave_, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    // Non-blocking, so reading and writing the master stop at EAGAIN instead of stalling the event
    // loop.
    const int flags = ::fcntl(master_, F_GETFL);
    ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);

    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A watch that cannot be set up is not fatal: watch_ becomes -1 and close_watch reports that
    // closes cannot be seen.
    if (watch_ >= 0 && ::inotify_add_watch(watch_, device_.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
}

void PtyDevice::after_close() {
    alignas(inotify_event) char buf[4096];
    // The watch is non-blocking, so this reads until no event is left and read returns -1.
    while (::read(watch_, buf, sizeof buf) > 0) {
    }
    if (slave_ >= 0) ::ioctl(slave_, TIOCNXCL);
}

PtyDevice::~PtyDevice() { close(); }

void PtyDevice::close() {
    if (watch_ >= 0) ::close(watch_);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    watch_ = slave_ = master_ = -1;
}

void make_link(const std::string& path, const std::string& target) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        throw std::runtime_error("refusing to replace " + path + ": it exists and is not a symbolic link");
    // Made beside the final name and renamed over it, so the name always
    // points somewhere valid.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) throw sys_error("cannot create the link " + path);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const auto err = sys_error("cannot create the link " + path);
        ::unlink(tmp.c_str());
        throw err;
    }
}

void remove_link(const std::string& path, const std::string& target) {
    char buf[4096];
    // readlink adds no terminating zero; only the n bytes it returned are compared with the
    // target.
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return;
    if (std::string(buf, static_cast<std::size_t>(n)) == target) ::unlink(path.c_str());
}

}  // namespace zent::ampsim
