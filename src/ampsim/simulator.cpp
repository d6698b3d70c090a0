#include "ampsim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace zent::ampsim {

namespace {

using namespace std::chrono_literals;

// Bits on the wire per byte: start bit, 8 data bits, stop bit.
constexpr long kBitsPerByte = 10;
// Pause between the two pieces of a reply under --split.
constexpr auto kSplitPause = 50ms;
// A partial frame is given up after this much silence on the line, so that a
// stray length byte cannot swallow the frames that follow it.
constexpr auto kIdleGap = 100ms;
// Reply bytes handed to the device together at most.
constexpr std::size_t kTxGroup = 8;

std::runtime_error sys_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

sigset_t wait_mask() {
    sigset_t mask;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    ::sigdelset(&mask, SIGTERM);
    ::sigdelset(&mask, SIGINT);
    ::sigdelset(&mask, SIGHUP);
    return mask;
}

}  // namespace

Simulator::Simulator(SimOptions options, std::vector<Amplifier> amps, PtyDevice& pty)
    : options_(std::move(options)),
      amps_(std::move(amps)),
      pty_(pty),
      byte_time_(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL /
                                                                                      options_.baud))) {
    if (!options_.record.empty()) {
        record_ = std::fopen(options_.record.c_str(), "a");
        if (record_ == nullptr) throw sys_error("cannot open the record file " + options_.record);
    }
    if (!options_.state.empty()) {
        state_fd_ = ::open(options_.state.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (state_fd_ < 0) throw sys_error("cannot open the state file " + options_.state);
    }
}

Simulator::~Simulator() {
    if (record_ != nullptr) std::fclose(record_);
    if (state_fd_ >= 0) ::close(state_fd_);
}

void Simulator::run(const volatile int& stop) {
    const sigset_t mask = wait_mask();
    while (stop == 0) {
        const bool blocked = !flush_due(Clock::now());

        if (options_.hangup_after && frames_ >= *options_.hangup_after && tx_.empty() && !rx_.empty()) {
            // The device disappears as the next frame comes in: the tool sees
            // its port fail or its frame go unanswered.
            // The link goes first, so whoever sees the hang-up finds it gone.
            remove_link(options_.link, pty_.device());
            pty_.close();
            wait_for_stop(stop);
            return;
        }

        auto next = take_frames(Clock::now());
        if (!blocked && !tx_.empty()) {
            if (tx_.front().due <= Clock::now()) continue;
            next = std::min(next, tx_.front().due);
        }

        timespec ts{};
        timespec* timeout = nullptr;
        if (next != Clock::time_point::max()) {
            const auto wait = std::max(Clock::duration::zero(), next - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout = &ts;
        }
        pollfd p[2] = {{pty_.master(), static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                       {pty_.close_watch(), POLLIN, 0}};
        const int r = ::ppoll(p, pty_.close_watch() >= 0 ? 2 : 1, timeout, &mask);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw sys_error("waiting on the device");
        }
        if (r > 0 && (p[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) receive(Clock::now());
        if (r > 0 && (p[1].revents & POLLIN) != 0) pty_.after_close();
    }
}

// Reads what has come in and gives each byte the time at which its stop bit
// would have arrived: bytes follow each other at one byte time, starting when
// they were read or when the line became free, whichever is later.
void Simulator::receive(Clock::time_point now) {
    std::uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
        if (n > 0) {
            auto t = std::max(now, rx_free_);
            for (ssize_t i = 0; i < n; ++i) {
                t += byte_time_;
                rx_.push_back(RxByte{buf[i], t});
            }
            rx_free_ = t;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw sys_error("reading the device");
        return;
    }
}

// Takes every complete frame whose last byte has arrived. A byte that cannot
// begin a valid frame (impossible length, wrong checksum, or a partial frame
// followed by silence) is skipped and the search goes on from the next one.
// Returns when the incoming bytes next need a look.
Simulator::Clock::time_point Simulator::take_frames(Clock::time_point now) {
    while (!rx_.empty()) {
        if (options_.hangup_after && frames_ >= *options_.hangup_after) break;
        const std::size_t length = rx_.front().value;
        if (length < kMinFrame || length > kMaxFrame) {
            rx_.pop_front();
            continue;
        }
        if (rx_.size() < length) {
            const auto give_up = rx_.back().arrival + std::max<Clock::duration>(kIdleGap, 20 * byte_time_);
            if (now < give_up) return give_up;
            rx_.pop_front();
            continue;
        }
        const auto complete = rx_[length - 1].arrival;
        if (complete > now) return complete;

        Bytes frame(length);
        for (std::size_t i = 0; i < length; ++i) frame[i] = rx_[i].value;
        if (checksum(frame.data(), length - 1) != frame.back()) {
            rx_.pop_front();
            continue;
        }
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(length));
        // A sound frame for an amplifier that is not on the line is passed
        // over whole; only frames that reach an amplifier are recorded.
        const auto amp = std::find_if(amps_.begin(), amps_.end(),
                                      [&frame](const Amplifier& a) { return a.addressed_to_me(frame); });
        if (amp == amps_.end()) continue;

        ++frames_;
        record(frame);
        const auto reply = amp->handle(frame);
        write_state();
        // The amplifier starts its answer when the frame's last byte is in,
        // not when this loop got round to it: the time spent waking up and
        // on the record and state files is the simulator's, not the line's.
        if (reply) queue_reply(*reply, complete);
    }
    return Clock::time_point::max();
}

// Schedules a reply that starts at `start`, or once the outgoing line is
// free: byte i may leave once the line has had time to carry bytes 0..i, so
// the tool never receives faster than the wire allows. Bytes are handed over
// in small groups, each when its last byte is due, as a UART with a receive
// FIFO delivers them; that keeps the wake-ups per reply few.
void Simulator::queue_reply(const Bytes& reply, Clock::time_point start) {
    auto t = std::max(start, tx_free_);
    const std::size_t half = options_.split ? std::max<std::size_t>(1, reply.size() / 2) : reply.size();
    std::size_t group_start = tx_.size();
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (i == half) t += kSplitPause;
        t += byte_time_;
        tx_.push_back(TxByte{reply[i], t});
        const bool group_ends = i + 1 == reply.size() || i + 1 == half || tx_.size() - group_start == kTxGroup;
        if (group_ends) {
            for (std::size_t j = group_start; j < tx_.size(); ++j) tx_[j].due = t;
            group_start = tx_.size();
        }
    }
    tx_free_ = t;
}

// Writes every byte that is due. Returns false when the device cannot take
// more just now.
bool Simulator::flush_due(Clock::time_point now) {
    std::uint8_t buf[256];
    while (!tx_.empty() && tx_.front().due <= now) {
        std::size_t n = 0;
        while (n < tx_.size() && n < sizeof buf && tx_[n].due <= now) buf[n] = tx_[n].value, ++n;
        const ssize_t w = ::write(pty_.master(), buf, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            throw sys_error("writing the device");
        }
        tx_.erase(tx_.begin(), tx_.begin() + w);
    }
    return true;
}

// One frame a line: upper-case hex, one space between bytes.
void Simulator::record(const Bytes& frame) {
    if (record_ == nullptr) return;
    for (std::size_t i = 0; i < frame.size(); ++i) std::fprintf(record_, i == 0 ? "%02X" : " %02X", frame[i]);
    std::fputc('\n', record_);
    std::fflush(record_);
}

// The state file is rewritten in place: replacing it by rename would make
// the file system flush it to disk on every frame. A reader that reads after
// the reply to its frame has come always sees the whole state.
void Simulator::write_state() const {
    if (state_fd_ < 0) return;
    // One amplifier: its state alone. Several: a block each, headed by the
    // address it was started with.
    std::string text;
    if (amps_.size() == 1) {
        text = amps_.front().state_text();
    } else {
        for (const Amplifier& a : amps_) text += "amplifier " + std::to_string(a.initial_address()) + "\n" + a.state_text();
    }
    if (::pwrite(state_fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) ||
        ::ftruncate(state_fd_, static_cast<off_t>(text.size())) != 0)
        throw sys_error("cannot write the state file " + options_.state);
}

void Simulator::wait_for_stop(const volatile int& stop) {
    const sigset_t mask = wait_mask();
    while (stop == 0) ::sigsuspend(&mask);
}

}  // namespace zent::ampsim
