// The simulator's event loop: reads frames from the pseudo-terminal at the
// pace of a real serial line, lets the amplifier answer them and writes the
// answers back no faster than the line allows.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ampsim/amplifier.h"
#include "ampsim/pty_device.h"

namespace zent::ampsim {

struct SimOptions {
    std::string link;
    long baud = 115200;
    std::string record;  // empty: no record
    std::string state;   // empty: no state file
    bool split = false;
    std::optional<long> hangup_after;
};

class Simulator {
public:
    using Clock = std::chrono::steady_clock;

    // One or more amplifiers sharing the line, each answering its own address.
    Simulator(SimOptions options, std::vector<Amplifier> amps, PtyDevice& pty);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Runs until `stop` becomes non-zero (set by the signal handler).
    // SIGTERM, SIGINT and SIGHUP must be blocked by the caller; they are let
    // through only while the loop waits. Throws std::runtime_error on a
    // failure of the device.
    void run(const volatile int& stop);

    void write_state() const;

private:
    struct RxByte {
        std::uint8_t value;
        Clock::time_point arrival;  // when its stop bit would have arrived
    };
    struct TxByte {
        std::uint8_t value;
        Clock::time_point due;  // when it may be handed to the device
    };

    void receive(Clock::time_point now);
    Clock::time_point take_frames(Clock::time_point now);
    void queue_reply(const Bytes& reply, Clock::time_point start);
    bool flush_due(Clock::time_point now);
    void record(const Bytes& frame);
    void wait_for_stop(const volatile int& stop);

    SimOptions options_;
    std::vector<Amplifier> amps_;
    PtyDevice& pty_;
    Clock::duration byte_time_;
    std::deque<RxByte> rx_;
    std::deque<TxByte> tx_;
    Clock::time_point rx_free_{};  // the incoming line is busy until then
    Clock::time_point tx_free_{};  // the outgoing line is busy until then
    long frames_ = 0;
    std::FILE* record_ = nullptr;
    int state_fd_ = -1;
};

}  // namespace zent::ampsim
