// The simulator's end of a pseudo-terminal, and the symbolic link through
// which the tool finds it.
#pragma once

#include <string>

namespace zent::ampsim {

class PtyDevice {
public:
    // Opens a new pseudo-terminal with its device in raw mode. Throws
    // std::runtime_error with a readable message when that fails.
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    [[nodiscard]] int master() const { return master_; }
    [[nodiscard]] const std::string& device() const { return device_; }

    // Closes both ends: the tool's open descriptor sees a hang-up.
    void close();

    // Becomes readable whenever some program closes the device; -1 when the
    // system cannot tell.
    [[nodiscard]] int close_watch() const { return watch_; }
    // Called when `close_watch` is readable: takes the events and lifts the
    // exclusive use that a serial library may have claimed (TIOCEXCL). A
    // program that ends without lifting it would otherwise lock everybody
    // but root out of the device for as long as the simulator holds it open.
    void after_close();

private:
    int master_ = -1;
    // A descriptor of the device side held open for the simulator's whole
    // life: without it, reading the master fails with EIO whenever the tool
    // has closed the port between two transactions.
    int slave_ = -1;
    std::string device_;
    int watch_ = -1;
};

// Makes `path` a symbolic link to `target`. An existing symbolic link is
// replaced; anything else at `path` is left alone and reported as an error.
void make_link(const std::string& path, const std::string& target);

// Removes `path` only when it is still a symbolic link to `target`, so a link
// that another simulator has taken over since is kept.
void remove_link(const std::string& path, const std::string& target);

}  // namespace zent::ampsim
