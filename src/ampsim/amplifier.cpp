/*
 * Simulates the amplifier's end of the serial protocol. addressed_to_me accepts a frame only when
 * its first byte equals its length, its last byte is the checksum, and bytes 1–2 hold this
 * amplifier's address. handle then checks the code against its required length, updates AmpState
 * and builds the reply; coefficient writes go through handle_write into working memory or a
 * preset's slot memory, and recall copies a preset into working memory. Fault settings can
 * withhold or spoil replies, and state_text dumps the whole state for comparison.
 */
#include "ampsim/amplifier.h"

#include <cstdio>

namespace zent::ampsim {

namespace {

// Command codes (frame offset 3) and the frame length each one must have.
enum Code : std::uint8_t {
    kBiquad = 60,
    kBiquadPreset = 61,
    kRecallPreset = 62,
    kReadAddress = 66,
    kSetAddress = 67,
    kReadRelease = 68,
    kMixer = 69,
    kMixerPreset = 70,
    kDelay = 71,
    kDelayPreset = 72,
    kReadLock = 74,
    kSaveLock = 75,
    kSetVolume = 112,
    kMute = 116,
    kPower = 117,
    kMasterSlave = 118,
    kInfrared = 136,
    kStatus = 200,
};

// Lengths count the whole frame: length byte, two address bytes, code, parameters and checksum, so
// the 5-byte reads carry no parameters.
std::optional<std::size_t> expected_length(std::uint8_t code) {
    switch (code) {
    case kBiquad: return 27;
    case kBiquadPreset: return 28;
    case kMixer: return 11;
    case kMixerPreset: return 12;
    case kDelay: return 19;
    case kDelayPreset: return 20;
    case kRecallPreset: return 6;
    case kSaveLock: return 6;
    case kMute: return 6;
    case kPower: return 6;
    case kMasterSlave: return 6;
    case kSetAddress: return 7;
    case kSetVolume: return 7;
    case kInfrared: return 7;
    case kReadAddress:
    case kReadRelease:
    case kReadLock:
    case kStatus: return 5;
    default: return std::nullopt;
    }
}

// Acknowledges go out as two-byte replies, the length 2 followed by one of these bytes.
constexpr std::uint8_t kAck = 0xAA;
constexpr std::uint8_t kBadAck = 0x55;

// Status reply, 25 bytes: [1] power, [2..3] volume low/high, [4] mute,
// [23] product code; the other positions are 0.
Bytes status_reply(const AmpState& s) {
    // As in every reply, byte 0 holds the reply's own length.
    Bytes r(25, 0);
    r[0] = 25;
    r[1] = s.power ? 1 : 0;
    r[2] = static_cast<std::uint8_t>(s.volume & 0xFF);
    r[3] = static_cast<std::uint8_t>((s.volume >> 8) & 0xFF);
    r[4] = s.mute ? 1 : 0;
    r[23] = s.product;
    return r;
}

// Four bytes, most significant first, read as a signed value: FF FF FF FE gives -2.
std::int32_t be32(const std::uint8_t* p) {
    const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    return static_cast<std::int32_t>(u);
}

const char* kind_name(SlotKind k) {
    switch (k) {
    case SlotKind::Biquad: return "bq";
    case SlotKind::Mixer: return "mix";
    case SlotKind::Delay: return "delay";
    }
    return "?";
}

// One line per stored slot, for example "work bq 0 3" followed by each value as eight hex digits,
// with -1 printed as FFFFFFFF.
void append_memory(std::string& out, const std::string& name, const SlotMemory& mem) {
    char buf[32];
    for (const auto& [key, values] : mem) {
        out += name;
        out += ' ';
        out += kind_name(key.kind);
        std::snprintf(buf, sizeof buf, " %d %d", key.dsp, key.slot);
        out += buf;
        for (std::int32_t v : values) {
            std::snprintf(buf, sizeof buf, " %08X", static_cast<std::uint32_t>(v));
            out += buf;
        }
        out += '\n';
    }
}

}  // namespace

// Sum of the bytes modulo 256: the mute-on frame 6 0 0 116 1 sums to 123, its last byte.
std::uint8_t checksum(const std::uint8_t* data, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += data[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

bool Amplifier::addressed_to_me(const Bytes& frame) const {
    // The checksum covers every byte but the last; the address is read low byte first.
    if (frame.size() < kMinFrame || frame[0] != frame.size()) return false;
    if (checksum(frame.data(), frame.size() - 1) != frame.back()) return false;
    const int address = frame[1] | (frame[2] << 8);
    return address == state_.address;
}

std::optional<Bytes> Amplifier::handle(const Bytes& frame) {
    // Call only with a frame addressed_to_me has accepted, since frame[3] is read before the
    // length is compared.
    const std::uint8_t code = frame[3];
    const auto length = expected_length(code);
    // An unknown code, or a known one of the wrong length, gets no answer.
    if (!length || *length != frame.size()) return std::nullopt;

    // Parameters sit at offsets 4 and 5 only when the checksum comes after them: a 6-byte frame
    // has p1 and no p2, and a 5-byte frame has neither, so both read as 0.
    const std::uint8_t p1 = frame.size() > 5 ? frame[4] : 0;
    const std::uint8_t p2 = frame.size() > 6 ? frame[5] : 0;
    std::optional<Bytes> reply;
    switch (code) {
    case kBiquad:
    case kBiquadPreset:
    case kMixer:
    case kMixerPreset:
    case kDelay:
    case kDelayPreset:
        reply = handle_write(frame);
        break;
    case kStatus:
        reply = status_reply(state_);
        break;
    case kReadLock:
        reply = Bytes{3, state_.lock_byte, 0};
        break;
    case kReadAddress:
        reply = Bytes{3, static_cast<std::uint8_t>(state_.address & 0xFF),
                      static_cast<std::uint8_t>((state_.address >> 8) & 0xFF)};
        break;
    case kReadRelease:
        reply = Bytes{3, state_.release_major, state_.release_minor};
        break;
    case kSetVolume:
        // Low byte first: p1 0x10 and p2 0x01 give 272.
        state_.volume = p1 | (p2 << 8);
        reply = Bytes{2, kAck};
        break;
    case kRecallPreset:
        // A preset number outside 1 to kBypass changes nothing and gets no answer.
        if (p1 < 1 || p1 > kBypass) return std::nullopt;
        recall(p1);
        reply = Bytes{2, kAck};
        break;
    case kSaveLock:
        state_.lock_byte = p1;
        reply = Bytes{2, kAck};
        break;
    case kMasterSlave:
        state_.master = p1 != 0;
        reply = Bytes{2, kAck};
        break;
    case kInfrared:
        state_.ir_p1 = p1;
        state_.ir_p2 = p2;
        reply = Bytes{2, kAck};
        break;
    case kSetAddress:
        // The acknowledge of an address change leaves from the new address.
        state_.address = p1 | (p2 << 8);
        reply = Bytes{2, kAck};
        break;
    // Mute and power change state but leave the reply empty, so no answer is sent.
    case kMute:
        state_.mute = p1 != 0;
        break;
    case kPower:
        state_.power = p1 != 0;
        break;
    default:
        break;
    }
    // The state change has already happened; a silent amplifier only withholds the reply.
    if (faults_.silent) return std::nullopt;
    return reply;
}

// Write frames; P = 1 for the preset forms, which carry the preset number at
// offset 4 and move everything after it by one:
//   [4+P] DSP   [5+P] slot   [6+P..] values, 4 bytes each, most significant first
//   biquad: -a1 -a2 b0 b1 b2   mixer: one value   delay: three values
std::optional<Bytes> Amplifier::handle_write(const Bytes& frame) {
    const std::uint8_t code = frame[3];
    const bool to_preset = code == kBiquadPreset || code == kMixerPreset || code == kDelayPreset;
    const std::size_t p = to_preset ? 1 : 0;

    // Every write of the right length counts, refused ones included, starting at 1; a write beyond
    // no_ack_after or at bad_ack_at is never stored.
    const long n = ++writes_seen_;
    if (faults_.no_ack_after && n > *faults_.no_ack_after) return std::nullopt;
    if (faults_.bad_ack_at && n == *faults_.bad_ack_at) return Bytes{2, kBadAck};

    const int preset = to_preset ? frame[4] : 0;
    const int dsp = frame[4 + p];
    const int slot = frame[5 + p];
    // A write the amplifier cannot place is refused by not acknowledging it.
    if (dsp > 1 || (to_preset && (preset < 1 || preset > kPresets))) return std::nullopt;

    // Biquads carry five values, mixers one and delays three.
    SlotKind kind = SlotKind::Biquad;
    std::size_t count = 5;
    if (code == kMixer || code == kMixerPreset) {
        kind = SlotKind::Mixer;
        count = 1;
    } else if (code == kDelay || code == kDelayPreset) {
        kind = SlotKind::Delay;
        count = 3;
    }
    std::vector<std::int32_t> values(count);
    // Values start at offset 6 + P: a biquad is 6 + 5 × 4 + the checksum = 27 bytes, a mixer 11
    // and a delay 19, one more each for the preset forms.
    for (std::size_t i = 0; i < count; ++i) values[i] = be32(&frame[6 + p + 4 * i]);

    SlotMemory& memory = to_preset ? state_.presets[static_cast<std::size_t>(preset - 1)] : state_.working;
    // A later write to the same kind, DSP and slot replaces the earlier values.
    memory[SlotKey{kind, dsp, slot}] = std::move(values);
    return Bytes{2, kAck};
}

// Recalling a preset loads every slot stored in it into working memory;
// bypass (8) leaves the working memory as it is.
void Amplifier::recall(int preset) {
    // The recalled number is recorded even for bypass.
    state_.recalled = preset;
    // Any number above kPresets leaves working memory untouched.
    if (preset > kPresets) return;
    // Slots the preset does not hold keep their working values.
    for (const auto& [key, values] : state_.presets[static_cast<std::size_t>(preset - 1)])
        state_.working[key] = values;
}

std::string Amplifier::state_text() const {
    const AmpState& s = state_;
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "power %d\nmute %d\nvolume %d\nlock %d\naddress %d\nmaster %d\nir %d %d\n"
                  "release %d %d\nproduct %d\nrecalled %d\n",
                  s.power ? 1 : 0, s.mute ? 1 : 0, s.volume, s.lock_byte, s.address, s.master ? 1 : 0,
                  s.ir_p1, s.ir_p2, s.release_major, s.release_minor, s.product, s.recalled);
    std::string out = buf;
    append_memory(out, "work", s.working);
    // Presets are listed in order, named from preset1 upwards, after the working memory.
    for (int i = 0; i < kPresets; ++i)
        append_memory(out, "preset" + std::to_string(i + 1), s.presets[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace zent::ampsim
