// The amplifier simulator over a real pseudo-terminal, as the tool sees it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "ampsim/serial_peer.h"
#include "support/ampsim_fixture.h"
#include "support/run_program.h"

namespace zent::test {
namespace {

// Every acknowledged command in these tests comes back as two bytes: the length 2, then this byte.
constexpr std::uint8_t kAck = 0xAA;

// Four bytes, most significant first, of x with 23 fractional bits.
void put_value(Bytes& out, double x) {
    // The value is scaled by 2^23 and rounded. The cast through a signed 32-bit integer gives
    // negatives their two's complement bytes: -1.0 becomes -8388608, sent as FF 80 00 00, while
    // 0.5 becomes 00 40 00 00.
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lrint(x * 8388608.0)));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A write frame: code 60/69/71 to working memory, 61/70/72 to preset `preset`.
Bytes write_frame(std::uint8_t code, int preset, int dsp, int slot, const std::vector<double>& values) {
    Bytes payload;
    // Only a preset write carries the preset number; a working-memory frame starts its payload
    // with the DSP.
    if (preset > 0) payload.push_back(static_cast<std::uint8_t>(preset));
    payload.push_back(static_cast<std::uint8_t>(dsp));
    payload.push_back(static_cast<std::uint8_t>(slot));
    for (double v : values) put_value(payload, v);
    return frame(code, payload);
}

// Preset 0 means working memory and code 60; any positive preset uses code 61 and adds the preset
// byte.
Bytes biquad(int dsp, int slot, const std::vector<double>& values, int preset = 0) {
    return write_frame(preset > 0 ? 61 : 60, preset, dsp, slot, values);
}

// A status request with no payload, sent to the default address and answered with 25 bytes.
const Bytes kStatus = frame(200);

TEST(AmpSim, StatusReplyCarriesPowerVolumeMuteAndProduct) {
    for (const char* product : {"2", "3", "5"}) {
        SCOPED_TRACE(product);
        AmpSim amp({"--product", product});
        SerialPeer pc(amp.port());
        // As the checks below read the reply: byte 0 is its length, byte 1 power, bytes 2 and 3
        // volume, byte 4 mute and byte 23 the product.
        Bytes reply = pc.exchange(kStatus, 25);
        ASSERT_EQ(reply.size(), 25u);
        EXPECT_EQ(reply[0], 25);
        EXPECT_NE(reply[1], 0) << "power is on at start";
        EXPECT_EQ(reply[4], 0) << "not muted at start";
        EXPECT_EQ(reply[23], std::stoi(product));

        // Volume 999 goes out as E7 03; mute and power are not answered.
        EXPECT_EQ(pc.exchange(frame(112, {0xE7, 0x03}), 2), (Bytes{2, kAck}));
        // Mute on and power off get no reply, so they are checked with unanswered() for an empty
        // result.
        EXPECT_TRUE(pc.unanswered(frame(116, {1})).empty());
        EXPECT_TRUE(pc.unanswered(frame(117, {0})).empty());
        reply = pc.exchange(kStatus, 25);
        ASSERT_EQ(reply.size(), 25u);
        EXPECT_EQ(reply[1], 0);
        EXPECT_EQ(reply[2], 0xE7);
        EXPECT_EQ(reply[3], 0x03);
        EXPECT_NE(reply[4], 0);
    }
}

TEST(AmpSim, CommandsGetRepliesOfTheirLengthAndChangeTheState) {
    struct Case {
        const char* what;
        Bytes sent;
        Bytes reply;  // empty: no reply
        const char* setting;
        std::vector<long> after;
    };
    // The cases run in order against one simulator, so each meets the state the earlier ones left.
    // The lock byte saved as 0x82 is read back, the refused recall of 9 leaves 8 recalled, and
    // once the address is 37 a frame to the default address goes unanswered. Volume bytes come low
    // first: 2C 01 is 0x012C, which is 300.
    const std::vector<Case> cases{
        {"read lock byte", frame(74), {3, 0, 0}, "lock", {0}},
        {"save lock byte", frame(75, {0x82}), {2, kAck}, "lock", {0x82}},
        {"read lock byte again", frame(74), {3, 0x82, 0}, "lock", {0x82}},
        {"read address", frame(66), {3, 0, 0}, "address", {0}},
        {"read release", frame(68), {3, 1, 0}, "release", {1, 0}},
        {"slave", frame(118, {0}), {2, kAck}, "master", {0}},
        {"master", frame(118, {1}), {2, kAck}, "master", {1}},
        {"infrared", frame(136, {1, 0}), {2, kAck}, "ir", {1, 0}},
        {"volume", frame(112, {0x2C, 0x01}), {2, kAck}, "volume", {300}},
        {"mute on", frame(116, {1}), {}, "mute", {1}},
        {"power off", frame(117, {0}), {}, "power", {0}},
        {"unknown code", frame(201), {}, "power", {0}},
        {"known code, wrong length", frame(200, {0}), {}, "power", {0}},
        {"recall preset 2", frame(62, {2}), {2, kAck}, "recalled", {2}},
        {"recall bypass", frame(62, {8}), {2, kAck}, "recalled", {8}},
        {"recall preset 9 is refused", frame(62, {9}), {}, "recalled", {8}},
        {"set address 37", frame(67, {0x25, 0}), {2, kAck}, "address", {37}},
        {"old address no longer answered", frame(66), {}, "address", {37}},
        {"new address answered", frame(66, {}, 37), {3, 37, 0}, "address", {37}},
    };
    AmpSim amp;
    SerialPeer pc(amp.port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty expected reply means the frame must go unanswered; otherwise exactly that many
        // bytes are read.
        const Bytes got = c.reply.empty() ? pc.unanswered(c.sent) : pc.exchange(c.sent, c.reply.size());
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(hex(got), hex(c.reply));
        EXPECT_EQ(amp.state().settings.at(c.setting), c.after);
    }
}

TEST(AmpSim, WritesAreAcknowledgedRecordedAndStored) {
    AmpSim amp;
    SerialPeer pc(amp.port());
    // Mixer -1.0 to DSP 1 slot 143, the frame the tool sends for an inverted polarity.
    const Bytes mixer{0x0B, 0x00, 0x00, 0x45, 0x01, 0x8F, 0xFF, 0x80, 0x00, 0x00, 0x5F};
    // Every value here is a multiple of 2^-23, 100/128 and 3/128 included, so it passes through
    // the 23-fraction-bit encoding unchanged and comes back as an equal double.
    const Bytes pass = biquad(0, 106, {0, 0, 1, 0, 0});
    const Bytes bq = biquad(1, 85, {1.5, -0.5, 0.25, -2, 255.5});
    const Bytes delay = write_frame(71, 0, 0, 250, {100.0 / 128, 0, 3.0 / 128});
    for (const Bytes& f : {mixer, pass, bq, delay}) EXPECT_EQ(pc.exchange(f, 2), (Bytes{2, kAck})) << hex(f);

    // The simulator records each frame's bytes, in order, as hex text.
    EXPECT_EQ(amp.recorded(), (std::vector<std::string>{"0B 00 00 45 01 8F FF 80 00 00 5F", hex(pass), hex(bq), hex(delay)}));
    // The second frame is 27 bytes long, hence its first byte 1B: 2 payload bytes for DSP and
    // slot, 20 for five four-byte values and 5 more for the frame itself. Its value 1.0 appears as
    // 00 80 00 00.
    EXPECT_EQ(amp.recorded()[1],
              "1B 00 00 3C 00 6A 00 00 00 00 00 00 00 00 00 80 00 00 00 00 00 00 00 00 00 00 41");
    const AmpSimState s = amp.state();
    EXPECT_EQ(s.slot("work", "mix", 1, 143), (std::vector<double>{-1.0}));
    EXPECT_EQ(s.slot("work", "bq", 0, 106), (std::vector<double>{0, 0, 1, 0, 0}));
    EXPECT_EQ(s.slot("work", "bq", 1, 85), (std::vector<double>{1.5, -0.5, 0.25, -2, 255.5}));
    EXPECT_EQ(s.slot("work", "delay", 0, 250), (std::vector<double>{100.0 / 128, 0, 3.0 / 128}));
    EXPECT_TRUE(s.slot("work", "bq", 0, 85).empty()) << "a slot of the other DSP is untouched";
}

TEST(AmpSim, IgnoresWhatIsNotForItAndResynchronises) {
    AmpSim amp({"--address", "7"});
    SerialPeer pc(amp.port());
    const Bytes mine = frame(200, {}, 7);
    // The last byte is the low byte of the sum of the others: 5 + 7 + 0 + 200 = 212, which is
    // 0xD4.
    ASSERT_EQ(hex(mine), "05 07 00 C8 D4");

    Bytes bad_sum = mine;
    // Flipping the lowest bit spoils only the checksum.
    bad_sum.back() ^= 1;
    EXPECT_TRUE(pc.unanswered(bad_sum).empty()) << "wrong checksum";
    EXPECT_TRUE(pc.unanswered(frame(200, {}, 0)).empty()) << "other address";
    // Address 263 differs from 7 only in its high byte.
    EXPECT_TRUE(pc.unanswered(frame(200, {}, 7 + 256)).empty()) << "other high address byte";

    struct Case {
        const char* what;
        Bytes garbage;
    };
    // Each piece of garbage is sent directly ahead of a good status frame in one write. The
    // 25-byte reply shows the simulator dropped the garbage and still found the frame behind it.
    const std::vector<Case> cases{
        {"impossible lengths", {0x00, 0x01, 0xFF, 0x03}},
        {"a frame with a wrong checksum", {0x05, 0x07, 0x00, 0xC8, 0x00}},
        {"a stray length byte that would swallow the frame", {0x20}},
        {"a frame for another amplifier", frame(74, {}, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes both = c.garbage;
        both.insert(both.end(), mine.begin(), mine.end());
        const Bytes reply = pc.exchange(both, 25);
        ASSERT_EQ(reply.size(), 25u);
        EXPECT_EQ(reply[0], 25);
        EXPECT_EQ(amp.recorded().back(), "05 07 00 C8 D4");
    }
    // Only sound frames addressed to this amplifier are recorded.
    EXPECT_EQ(amp.recorded().size(), cases.size());
}

TEST(AmpSim, PresetWriteThenRecallCopiesIntoWorkingMemory) {
    AmpSim amp;
    SerialPeer pc(amp.port());
    const std::vector<double> work{0, 0, 1, 0, 0};
    const std::vector<double> in_preset{0.5, -0.25, 0.75, 0.125, -1};
    // Working memory gets a pass-through and preset 3 a different biquad, plus a mixer write (code
    // 70) and a delay write (code 72). Those mix and delay slots are never written to working
    // memory directly.
    ASSERT_EQ(pc.exchange(biquad(0, 103, work), 2), (Bytes{2, kAck}));
    ASSERT_EQ(pc.exchange(biquad(0, 103, in_preset, 3), 2), (Bytes{2, kAck}));
    ASSERT_EQ(pc.exchange(write_frame(70, 3, 1, 150, {0.5}), 2), (Bytes{2, kAck}));
    ASSERT_EQ(pc.exchange(write_frame(72, 3, 1, 250, {0, 1, 2}), 2), (Bytes{2, kAck}));
    // A preset write to 9 gets no reply, just as a recall of 9 got none earlier.
    EXPECT_TRUE(pc.unanswered(biquad(0, 103, in_preset, 9)).empty()) << "no preset 9";

    AmpSimState s = amp.state();
    EXPECT_EQ(s.slot("work", "bq", 0, 103), work) << "a preset write leaves working memory alone";
    EXPECT_EQ(s.slot("preset3", "bq", 0, 103), in_preset);

    // Recalling 8 is acknowledged but copies nothing into working memory.
    ASSERT_EQ(pc.exchange(frame(62, {8}), 2), (Bytes{2, kAck}));
    EXPECT_EQ(amp.state().slot("work", "bq", 0, 103), work) << "bypass";
    // Recalling preset 3 brings all three kinds of slot across, including the mix and delay slots
    // that working memory never had.
    ASSERT_EQ(pc.exchange(frame(62, {3}), 2), (Bytes{2, kAck}));
    s = amp.state();
    EXPECT_EQ(s.slot("work", "bq", 0, 103), in_preset);
    EXPECT_EQ(s.slot("work", "mix", 1, 150), (std::vector<double>{0.5}));
    EXPECT_EQ(s.slot("work", "delay", 1, 250), (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(s.setting("recalled"), 3);
}

TEST(AmpSim, AcknowledgeFaults) {
    const Bytes write = biquad(0, 104, {0, 0, 1, 0, 0});
    {
        // Two writes are acknowledged, and after that writes go unanswered while status is still
        // answered. All five frames, the silent ones included, are recorded.
        AmpSim amp({"--no-ack-after", "2"});
        SerialPeer pc(amp.port());
        EXPECT_EQ(pc.exchange(write, 2), (Bytes{2, kAck}));
        EXPECT_EQ(pc.exchange(write, 2), (Bytes{2, kAck}));
        EXPECT_TRUE(pc.unanswered(write).empty());
        EXPECT_TRUE(pc.unanswered(write).empty());
        EXPECT_EQ(pc.exchange(kStatus, 25).size(), 25u) << "other commands are still answered";
        EXPECT_EQ(amp.recorded().size(), 5u);
    }
    {
        // Only the second write gets a wrong acknowledge byte, still two bytes long with length 2;
        // the third is acknowledged normally again.
        AmpSim amp({"--bad-ack-at", "2"});
        SerialPeer pc(amp.port());
        EXPECT_EQ(pc.exchange(write, 2), (Bytes{2, kAck}));
        const Bytes bad = pc.exchange(write, 2);
        ASSERT_EQ(bad.size(), 2u);
        EXPECT_EQ(bad[0], 2);
        EXPECT_NE(bad[1], kAck);
        EXPECT_EQ(pc.exchange(write, 2), (Bytes{2, kAck}));
    }
}

TEST(AmpSim, SilentAmplifierRecordsButNeverAnswers) {
    AmpSim amp({"--silent"});
    SerialPeer pc(amp.port());
    EXPECT_TRUE(pc.unanswered(kStatus).empty());
    EXPECT_TRUE(pc.unanswered(biquad(0, 104, {0, 0, 1, 0, 0})).empty());
    EXPECT_EQ(amp.recorded().size(), 2u);
}

TEST(AmpSim, SeveralAmplifiersShareTheLineEachAnsweringItsOwnAddress) {
    // Each list entry is product:address, as the status replies below show: address 1 reports
    // product 3 and address 7 product 5. Address 2 takes the --silent fault.
    AmpSim amps({"--amplifiers", "3:1,3:2,5:7", "--faults-at", "2", "--silent"});
    SerialPeer pc(amps.port());
    const Bytes status1 = pc.exchange(frame(200, {}, 1), 25);
    ASSERT_EQ(status1.size(), 25u);
    EXPECT_EQ(status1[23], 3);
    const Bytes status7 = pc.exchange(frame(200, {}, 7), 25);
    ASSERT_EQ(status7.size(), 25u);
    EXPECT_EQ(status7[23], 5);
    EXPECT_TRUE(pc.unanswered(frame(200, {}, 2)).empty()) << "the faults apply to address 2 alone";
    // The status to address 4 is the only frame of this test that is not recorded, which leaves
    // five: three statuses, the write and the volume.
    EXPECT_TRUE(pc.unanswered(frame(200, {}, 4)).empty()) << "nobody at address 4";

    // A write reaches only the amplifier it is addressed to.
    Bytes write = write_frame(60, 0, 0, 104, {0, 0, 0.5, 0, 0});
    // Byte 1 is the low address byte, as frame(200, {}, 7) showed above. After changing it, the
    // last byte is recomputed as the low byte of the sum of all the others.
    write[1] = 7;
    write.back() = 0;
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < write.size(); ++i) sum += write[i];
    write.back() = static_cast<std::uint8_t>(sum);
    EXPECT_EQ(pc.exchange(write, 2), (Bytes{2, kAck}));
    EXPECT_EQ(pc.exchange(frame(112, {0x10, 0x00}, 1), 2), (Bytes{2, kAck}));

    EXPECT_EQ(amps.state(7).slot("work", "bq", 0, 104).size(), 5u);
    EXPECT_TRUE(amps.state(1).slot("work", "bq", 0, 104).empty());
    // Volume bytes 10 00 make 16, and only address 1 received them.
    EXPECT_EQ(amps.state(1).setting("volume"), 16);
    EXPECT_EQ(amps.state(7).setting("volume"), 0);
    EXPECT_EQ(amps.state(2).setting("product"), 3);
    // Frames for an address nobody holds are not recorded.
    EXPECT_EQ(amps.recorded().size(), 5u);
}

TEST(AmpSim, SplitReplyComesInTwoPiecesWithAPause) {
    AmpSim amp({"--split"});
    SerialPeer pc(amp.port());
    pc.send(kStatus);
    const Bytes reply = pc.receive(25);
    const auto complete_at = std::chrono::steady_clock::now();
    ASSERT_EQ(reply.size(), 25u);
    EXPECT_EQ(reply[0], 25);
    // Byte 23 is 2 when no --product is given.
    EXPECT_EQ(reply[23], 2);
    // On the wire the reply takes about 2 ms at 115200 baud; the pause between
    // the pieces makes it last much longer from its first byte to its last.
    EXPECT_GE(complete_at - pc.first_byte_at, 20ms);
}

TEST(AmpSim, HangupAfterFramesClosesTheDevice) {
    AmpSim amp({"--hangup-after", "1"});
    {
        SerialPeer pc(amp.port());
        EXPECT_EQ(pc.exchange(kStatus, 25).size(), 25u);
    }
    // The tool closes and reopens the port between transactions.
    SerialPeer pc(amp.port());
    // A three-second wait, after which the empty reply and hung_up show the device was closed
    // rather than slow.
    const Bytes reply = pc.exchange(kStatus, 25, 3s);
    EXPECT_TRUE(reply.empty());
    EXPECT_TRUE(pc.hung_up);
    // The link named by port() is gone too, not only the device behind it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(amp.port())));
    EXPECT_EQ(amp.recorded().size(), 1u);
    // Stopping after a hang-up still exits with status 0.
    EXPECT_EQ(amp.stop(), 0);
}

TEST(AmpSim, SurvivesThePortBeingClosedAndReopened) {
    AmpSim amp;
    for (int i = 0; i < 3; ++i) {
        SerialPeer pc(amp.port());
        EXPECT_EQ(pc.exchange(kStatus, 25).size(), 25u);
    }
}

TEST(AmpSim, ExclusiveUseEndsWithTheProgramThatClaimedIt) {
    // A serial library claims the device for itself (TIOCEXCL) and lifts the
    // claim when it closes; a program that dies in between cannot lift it,
    // and as the simulator keeps the device open the claim would outlive it.
    AmpSim amp;
    {
        SerialPeer crashed(amp.port());
        // The claim is not lifted before the peer goes out of scope, as with a program that died.
        ASSERT_EQ(::ioctl(crashed.fd(), TIOCEXCL), 0);
    }
    SerialPeer next(amp.port());
    EXPECT_EQ(next.exchange(kStatus, 25).size(), 25u);
    int exclusive = -1;
    // TIOCGEXCL reports whether the terminal is held exclusively; 0 means the earlier claim did
    // not survive.
    ASSERT_EQ(::ioctl(next.fd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST(AmpSim, PacesTheExchangeAtTheBaudRate) {
    AmpSim amp({"--baud", "9600"});
    SerialPeer pc(amp.port());
    constexpr int kFrames = 112;
    const Bytes write = biquad(0, 105, {0.1, 0.2, 0.3, 0.4, 0.5});
    // 10 bits a byte, each frame and its acknowledge in turn.
    const auto one_exchange = std::chrono::microseconds((write.size() + 2) * 10 * 1'000'000 / 9600);
    // With five values the frame is 27 bytes, so one exchange is 29 bytes, 290 bits or 30208
    // microseconds at 9600 baud. The 112 exchanges must therefore take at least about 3.38
    // seconds.
    const auto start = std::chrono::steady_clock::now();
    auto shortest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < kFrames; ++i) {
        const auto sent_at = std::chrono::steady_clock::now();
        ASSERT_EQ(pc.exchange(write, 2), (Bytes{2, kAck})) << i;
        shortest = std::min(shortest, std::chrono::steady_clock::now() - sent_at);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, kFrames * one_exchange);
    // No acknowledge comes sooner than its frame and itself take on the wire,
    // however late the simulator noticed the frame.
    EXPECT_GE(shortest, one_exchange);
    EXPECT_EQ(amp.recorded().size(), static_cast<std::size_t>(kFrames));

    // A long reply is spread over its own wire time too, not handed over at once.
    const auto byte_time = std::chrono::microseconds(10 * 1'000'000 / 9600);
    // One byte takes 1041 microseconds, from integer division of 10,000,000 by 9600. The 5-byte
    // request and 25-byte reply make 30 bytes, and the reply alone must span at least 15 byte
    // times from its first byte.
    const auto sent_at = std::chrono::steady_clock::now();
    const Bytes reply = pc.exchange(kStatus, 25);
    const auto complete_at = std::chrono::steady_clock::now();
    ASSERT_EQ(reply.size(), 25u);
    EXPECT_GE(complete_at - sent_at, 30 * byte_time);
    EXPECT_GE(complete_at - pc.first_byte_at, 15 * byte_time);
}

TEST(AmpSim, EndsCleanlyAndRemovesItsLink) {
    AmpSim amp;
    // port() is a symbolic link to the pseudo-terminal named by device().
    ASSERT_TRUE(std::filesystem::is_symlink(amp.port()));
    EXPECT_EQ(std::filesystem::read_symlink(amp.port()).string(), amp.device());
    EXPECT_EQ(amp.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(amp.port())));
}

TEST(AmpSim, ReplacesAStaleLinkButNotAFile) {
    TempDir dir;
    const std::string link = dir.file("ttyUSB-amp");
    // A dangling link, which the simulator must replace with one to its own device.
    std::filesystem::create_symlink("/dev/pts/does-not-exist", link);
    {
        AmpSim amp({}, link);
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), amp.device());
        SerialPeer pc(link);
        EXPECT_EQ(pc.exchange(kStatus, 25).size(), 25u);
    }
    const std::string file = dir.file("notes.txt");
    write_file(file, "keep me");
    // Given a regular file as the link, the program exits with status 1 and leaves the file's
    // contents alone.
    const ProgramResult r = run_program(ZENT_AMPSIM_PATH, {"--link", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(file), "keep me");
}

TEST(AmpSim, CommandLine) {
    const ProgramResult help = run_program(ZENT_AMPSIM_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--link", "--product", "--address", "--baud", "--record", "--no-ack-after",
                               "--bad-ack-at", "--silent", "--split", "--hangup-after", "--amplifiers",
                               "--faults-at"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;

    TempDir dir;
    const std::string link = dir.file("tty");
    // Each of these must be refused with status 2. The list covers no --link at all, a product,
    // address or count outside what is accepted, a word where a number belongs and an unknown
    // option. For --amplifiers it covers a product 4, a repeated address, an entry without a
    // colon, a --product given as well, and --faults-at naming an address not in the list.
    const std::vector<std::vector<std::string>> bad{
        {},
        {"--link", link, "--product", "4"},
        {"--link", link, "--address", "-1"},
        {"--link", link, "--baud", "0"},
        {"--link", link, "--bad-ack-at", "0"},
        {"--link", link, "--no-ack-after", "x"},
        {"--link", link, "--frobnicate"},
        {"--link", link, "--amplifiers", "3:1,4:2"},
        {"--link", link, "--amplifiers", "3:1,3:1"},
        {"--link", link, "--amplifiers", "3-1"},
        {"--link", link, "--amplifiers", "3:1", "--product", "3"},
        {"--link", link, "--amplifiers", "3:1,2:5", "--faults-at", "4"},
    };
    for (const auto& args : bad) {
        const ProgramResult r = run_program(ZENT_AMPSIM_PATH, args);
        EXPECT_EQ(r.status, 2) << r.err;
        ASSERT_FALSE(r.err.empty());
        // The message must be a single line whose only newline ends it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
}

}  // namespace
}  // namespace zent::test
