// Runs the amplifier simulator (build/bin/zentdsp-ampsim) for one test.
//
//     zent::test::AmpSim amp({"--baud", "9600", "--no-ack-after", "3"});
//     ... open amp.port() like a serial port and talk to it ...
//     amp.recorded();       // frames received, "05 00 00 C8 CD" per frame
//     amp.state();          // what the amplifier holds now
//
// The simulator gets a link, a record file and a state file inside a fresh
// temporary folder; the constructor returns once it has printed its "ready"
// line, and the destructor stops it (SIGTERM, then waits for it). The record
// and the state are written before a reply leaves, so once the tool has read
// a reply they include the frame it answered.
//
// A test target that uses it needs the simulator's path and must build it
// first:
//     target_compile_definitions(my_tests PRIVATE ZENT_AMPSIM_PATH="$<TARGET_FILE:zentdsp-ampsim>")
//     add_dependencies(my_tests zentdsp-ampsim)
// Errors are reported as std::runtime_error; the API does not depend on gtest.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/temp_dir.h"

#ifndef ZENT_AMPSIM_PATH
#error "ZENT_AMPSIM_PATH must name the simulator: see the comment at the top of ampsim_fixture.h"
#endif

namespace zent::test {

// The amplifier's state as the simulator last wrote it.
struct AmpSimState {
    // Single settings: "power", "mute", "volume", "lock", "address", "master",
    // "ir" (p1 p2), "release" (two bytes), "product", "recalled" (0 = none).
    std::map<std::string, std::vector<long>> settings;
    // Slot values by "MEMORY KIND DSP SLOT", MEMORY "work" or "preset1".."preset7",
    // KIND "bq" (-a1 -a2 b0 b1 b2), "mix" (one value) or "delay" (three values).
    std::map<std::string, std::vector<double>> slots;

    [[nodiscard]] long setting(const std::string& name, std::size_t index = 0) const {
        const auto it = settings.find(name);
        if (it == settings.end() || index >= it->second.size())
            throw std::runtime_error("simulator state has no setting " + name);
        return it->second[index];
    }
    // Empty when the slot was never written.
    [[nodiscard]] std::vector<double> slot(const std::string& memory, const std::string& kind, int dsp,
                                           int slot_number) const {
        const auto it = slots.find(memory + " " + kind + " " + std::to_string(dsp) + " " + std::to_string(slot_number));
        return it == slots.end() ? std::vector<double>{} : it->second;
    }
};

class AmpSim {
public:
    using Options = std::vector<std::string>;

    // `link` defaults to "ttyAMP" in the fixture's own temporary folder.
    explicit AmpSim(const Options& options = {}, const std::string& link = {},
                    std::chrono::milliseconds ready_within = std::chrono::seconds(30)) {
        link_ = link.empty() ? dir_.file("ttyAMP") : link;
        record_ = dir_.file("record.txt");
        state_ = dir_.file("state.txt");
        std::vector<std::string> args{ZENT_AMPSIM_PATH, "--link", link_, "--record", record_, "--state", state_};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(out[0]);
            ::close(out[1]);
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            // Only async-signal-safe calls until exec. The simulator goes when
            // the test process goes, even if it dies without cleaning up.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            // Descriptors the test holds (serial ports among them) stay with the test.
            ::syscall(SYS_close_range, 3U, ~0U, 0U);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
        try {
            wait_ready(ready_within);
        } catch (...) {
            stop();
            throw;
        }
    }

    ~AmpSim() { stop(); }
    AmpSim(const AmpSim&) = delete;
    AmpSim& operator=(const AmpSim&) = delete;

    // The path to open as the serial port (a symbolic link to the device).
    [[nodiscard]] const std::string& port() const { return link_; }
    // The pseudo-terminal's device itself, e.g. /dev/pts/3.
    [[nodiscard]] const std::string& device() const { return device_; }
    [[nodiscard]] const std::string& record_path() const { return record_; }
    [[nodiscard]] const TempDir& folder() const { return dir_; }

    // Frames received so far, one string per frame.
    [[nodiscard]] std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(record_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // With several amplifiers on the line, `amplifier` picks the block of the
    // one started at that address; -1 reads a file of one amplifier.
    [[nodiscard]] AmpSimState state(long amplifier = -1) const {
        AmpSimState s;
        std::istringstream in(read_file(state_));
        bool mine = amplifier < 0;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first == "amplifier") {
                long address = -1;
                words >> address;
                mine = address == amplifier;
                continue;
            }
            if (!mine) continue;
            if (first == "work" || first.rfind("preset", 0) == 0) {
                std::string kind;
                int dsp = 0, slot = 0;
                words >> kind >> dsp >> slot;
                std::vector<double> values;
                for (std::string hex; words >> hex;)
                    values.push_back(static_cast<std::int32_t>(std::stoul(hex, nullptr, 16)) / 8388608.0);
                s.slots[first + " " + kind + " " + std::to_string(dsp) + " " + std::to_string(slot)] = values;
            } else {
                std::vector<long> values;
                for (long v; words >> v;) values.push_back(v);
                s.settings[first] = values;
            }
        }
        return s;
    }

    // Stops the simulator (SIGTERM) and returns its exit status, or -1 when it
    // had to be killed. Safe to call more than once.
    int stop() {
        if (out_ >= 0) {
            ::close(out_);
            out_ = -1;
        }
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        bool exited = true;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            exited = ::poll(&p, 1, 10000) > 0;
            ::close(pidfd);
        }
        if (!exited) ::kill(pid_, SIGKILL);
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        status_ = exited && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        pid_ = -1;
        return status_;
    }

private:
    void wait_ready(std::chrono::milliseconds within) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + within;
        std::string text;
        for (;;) {
            const auto newline = text.find('\n');
            if (newline != std::string::npos) {
                const std::string line = text.substr(0, newline);
                if (line.rfind("ready ", 0) != 0) throw std::runtime_error("zentdsp-ampsim said: " + line);
                device_ = line.substr(6);
                return;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) throw std::runtime_error("zentdsp-ampsim was not ready in time");
            pollfd p{out_, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("zentdsp-ampsim ended before it was ready");
            text.append(buf, static_cast<std::size_t>(n));
        }
    }

    TempDir dir_;
    std::string link_, record_, state_, device_;
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

}  // namespace zent::test
