// The PC's side of the line for the simulator's tests: opens the port by its
// path in raw mode and exchanges bytes with plain POSIX reads and writes.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace zent::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Generous: the machine running the tests may be loaded.
constexpr auto kReplyWithin = 5s;
// How long to listen before concluding that no reply comes.
constexpr auto kSilence = 400ms;

// A frame as the tool builds it: length, address low/high, code, payload,
// checksum (sum of all bytes before it, modulo 256).
inline Bytes frame(std::uint8_t code, const Bytes& payload = {}, int address = 0) {
    Bytes f{static_cast<std::uint8_t>(payload.size() + 5), static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>((address >> 8) & 0xFF), code};
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (auto b : f) sum += b;
    f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return f;
}

inline std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

class SerialPeer {
public:
    explicit SerialPeer(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) throw std::runtime_error("cannot open " + path);
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~SerialPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    void send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            if (n < 0) throw std::runtime_error("write to the port failed");
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until `count` bytes have come or the time is up; returns what came.
    // `hung_up` is set when the device went away.
    Bytes receive(std::size_t count, std::chrono::milliseconds within = kReplyWithin) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r <= 0) continue;
            std::uint8_t buf[256];
            const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) {
                if (got.empty()) first_byte_at = std::chrono::steady_clock::now();
                got.insert(got.end(), buf, buf + n);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                hung_up = true;
                break;
            }
        }
        return got;
    }

    // Sends a frame and returns the reply of `count` bytes (fewer when it did
    // not come in time).
    Bytes exchange(const Bytes& f, std::size_t count, std::chrono::milliseconds within = kReplyWithin) {
        send(f);
        return receive(count, within);
    }

    // Sends a frame and returns whatever arrives while listening for a while.
    Bytes unanswered(const Bytes& f) {
        send(f);
        return receive(64, kSilence);
    }

    [[nodiscard]] int fd() const { return fd_; }

    bool hung_up = false;
    std::chrono::steady_clock::time_point first_byte_at{};

private:
    int fd_ = -1;
};

}  // namespace zent::test
