// The simulated amplifier: its state and its answer to each frame.
//
// Frame from the PC, L bytes:
//   [0] L   [1] address low   [2] address high   [3] code   [4..L-2] payload
//   [L-1] checksum = sum of bytes 0..L-2 modulo 256
// Replies start with their own length and carry no checksum.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace zent::ampsim {

using Bytes = std::vector<std::uint8_t>;

// Shortest and longest frame the PC ever builds; a length byte outside this
// range cannot start a frame.
constexpr std::size_t kMinFrame = 5;
constexpr std::size_t kMaxFrame = 40;

std::uint8_t checksum(const std::uint8_t* data, std::size_t n);

// Fault behaviour chosen on the command line.
struct Faults {
    std::optional<long> no_ack_after;  // acknowledge only the first N writes
    std::optional<long> bad_ack_at;    // the N-th write (from 1) gets a wrong acknowledge
    bool silent = false;               // never answer
};

enum class SlotKind { Biquad, Mixer, Delay };

struct SlotKey {
    SlotKind kind;
    int dsp;
    int slot;
    friend bool operator<(const SlotKey& a, const SlotKey& b) {
        return std::tie(a.kind, a.dsp, a.slot) < std::tie(b.kind, b.dsp, b.slot);
    }
};

// Values as received: 32-bit two's complement with 23 fractional bits.
using SlotMemory = std::map<SlotKey, std::vector<std::int32_t>>;

constexpr int kPresets = 7;
constexpr int kBypass = 8;

struct AmpState {
    bool power = true;
    bool mute = false;
    int volume = 0;  // tenths of a dB
    std::uint8_t lock_byte = 0;
    int address = 0;
    bool master = true;
    std::uint8_t ir_p1 = 3, ir_p2 = 0;  // both remote inputs enabled
    std::uint8_t release_major = 1, release_minor = 0;
    std::uint8_t product = 2;
    int recalled = 0;  // last preset recalled, 8 = bypass, 0 = none since start
    SlotMemory working;
    std::array<SlotMemory, kPresets> presets;
};

class Amplifier {
public:
    Amplifier(AmpState initial, Faults faults)
        : state_(std::move(initial)), faults_(faults), initial_address_(state_.address) {}

    // True when a complete frame with a right checksum is addressed to us.
    [[nodiscard]] bool addressed_to_me(const Bytes& frame) const;

    // Carries out one valid frame addressed to us; returns the reply to send,
    // or nothing when the amplifier stays silent.
    std::optional<Bytes> handle(const Bytes& frame);

    [[nodiscard]] const AmpState& state() const { return state_; }
    // The address it was started with, which names it in the state file even
    // after the tool has given it another one.
    [[nodiscard]] int initial_address() const { return initial_address_; }

    // The state as text, one item per line (see the README section on the
    // simulator for the layout).
    [[nodiscard]] std::string state_text() const;

private:
    std::optional<Bytes> handle_write(const Bytes& frame);
    void recall(int preset);

    AmpState state_;
    Faults faults_;
    long writes_seen_ = 0;
    int initial_address_ = 0;
};

}  // namespace zent::ampsim
