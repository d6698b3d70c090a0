// One amplifier operation on the line at a time, and nothing dropped.
//
// A transaction waits with user-interface events running, so a click or a
// typed gain can ask for a second operation while one is on the line. Such a
// request waits here and runs when the current one ends, in the order it was
// made. Several gain or volume requests in a row collapse into one: the
// latest state goes out once.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace zent::link {

class OperationQueue {
public:
    // What a request sends. A `Gain` (the mixer values of every output) or
    // `Volume` request stands for the whole state of its kind, so a later one
    // replaces it; `Other` requests all run.
    enum class Kind : std::uint8_t { Other, Gain, Volume };

    // Runs `op` now when the line is free, after the current operation and
    // every request before it otherwise. A Gain or Volume request that finds
    // one of its kind waiting with no other operation behind it takes that
    // one's place.
    void run(std::function<void()> op, Kind kind = Kind::Other);

    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] std::size_t waiting() const { return pending_.size(); }

    // Called with true when an operation starts on a free line and with false
    // once the last waiting request has run.
    void on_busy_changed(std::function<void(bool)> f) { busy_changed_ = std::move(f); }

private:
    struct Request {
        Kind kind;
        std::function<void()> op;
    };
    // The waiting request of `kind` that a new one of that kind replaces.
    Request* waiting_of(Kind kind);
    void set_busy(bool busy);

    std::deque<Request> pending_;
    bool busy_ = false;
    std::function<void(bool)> busy_changed_;
};

}  // namespace zent::link
