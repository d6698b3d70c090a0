// The serial layer, the traffic log, the port map, and the commands' reading
// of replies the simulator never sends, over a scripted port.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

#include "link/amp_controller.h"
#include "link/com_link.h"
#include "link/port_map.h"
#include "link/traffic_log.h"
#include "link_fakes.h"
#include "support/temp_dir.h"

namespace zent::link {
namespace {

using test::RecordingStatus;
using test::RecordingView;
using test::ScriptedPort;
using test::ScriptedPrompter;

// Exercises ComLink over a ScriptedPort and AmpController over a scripted amplifier. The checks
// cover port opening with speed codes and open failures shown through the prompter, and replies
// that arrive in pieces. They also cover the traffic log's file layout and the COM-to-device map
// kept in the settings file. Finally they check how commands handle acknowledges, status replies,
// timeouts and the answers typed into prompts. Layer wires a log in a temporary folder, the fake
// port, the prompter and a ComLink that maps port n to /dev/fake<n>. Rig adds default records,
// settings and an AmpController, and each case builds a fresh one so no port state carries over.
struct Layer {
    zent::test::TempDir dir;
    ScriptedPort port;
    ScriptedPrompter prompter;
    // Needs dir already constructed, which its earlier declaration guarantees.
    TrafficLog log{dir.file("Log.txt")};
    // Maps COM n to /dev/fake<n>; expected texts such as "COM3 (/dev/fake3)" depend on this.
    ComLink com{port, [](std::uint8_t n) { return "/dev/fake" + std::to_string(n); }, prompter, log};
};

TEST(SerialLayer, PortNumbersOutsideOneToSixteenOpenNothing) {
    // Port numbers are checked before anything is opened, so neither the port nor the prompter
    // records a call.
    for (const std::uint8_t n : {0, 17}) {
        Layer l;
        EXPECT_FALSE(l.com.SetupMScomm(n, kSpeed9600));
        EXPECT_TRUE(l.port.opened.empty());
        EXPECT_TRUE(l.prompter.messages.empty());
    }
}

TEST(SerialLayer, OpenFailuresAreShownExceptWhenProbing) {
    const struct {
        OpenResult result;
        const char* message;
    } cases[] = {
        {{OpenStatus::NotAvailable, 0}, "Comm Port not available! - COM3 (/dev/fake3): no such device"},
        {{OpenStatus::InUse, 0}, "Comm Port already open - COM3 (/dev/fake3): busy, another program has it open"},
        {{OpenStatus::CannotOpen, 0}, "Comm Port not open - COM3 (/dev/fake3): the device is there but does not open"},
        {{OpenStatus::Other, 12}, "Unknown Comm port problem - Error 12 - COM3 (/dev/fake3)"}};
    // Three setups but only two messages: SetupMScommForProduction fails without showing one.
    // CheckMScomm then confirms that no port was left open.
    for (const auto& c : cases) {
        Layer l;
        l.port.open_result = c.result;
        EXPECT_FALSE(l.com.SetupMScomm(3, kSpeed9600));
        EXPECT_FALSE(l.com.SetupMScommAsBinary(3, kSpeed9600));
        EXPECT_FALSE(l.com.SetupMScommForProduction(3, kSpeed9600));
        EXPECT_EQ(l.prompter.messages, (std::vector<std::string>{c.message, c.message}));
        EXPECT_FALSE(l.com.CheckMScomm());
    }
}

TEST(SerialLayer, SpeedCodes) {
    Layer l;
    EXPECT_TRUE(l.com.SetupMScomm(2, kSpeed115200));
    EXPECT_TRUE(l.com.SetupMScomm(2, 3));  // unknown code keeps the line settings
    EXPECT_TRUE(l.com.SetupMScommAsBinary(2, 7));
    EXPECT_TRUE(l.com.SetupMScommForProduction(2, 3));  // the probe falls back to 9600
    EXPECT_TRUE(l.com.SetupMScomm(2, kSpeed57600));
    // The unknown codes 3 and 7 reuse the previous speed, 115200, except in the production setup,
    // which falls back to 9600. Each call reopens the device, so five opens are recorded.
    EXPECT_EQ(l.port.opened, (std::vector<std::string>{"/dev/fake2@115200", "/dev/fake2@115200", "/dev/fake2@115200",
                                                       "/dev/fake2@9600", "/dev/fake2@57600"}));
    ComLinkProber prober(l.com);
    EXPECT_TRUE(prober.ProbeComPort(5, kSpeed9600));
    // A successful probe leaves the port closed afterwards.
    EXPECT_FALSE(l.com.CheckMScomm());
}

TEST(SerialLayer, ReplyInPiecesIsLoggedOnceComplete) {
    Layer l;
    l.log.start();
    ASSERT_TRUE(l.com.SetupMScomm(1, kSpeed9600));
    l.port.deliver({0x05, 0x01});
    l.port.deliver({0x02, 0x03, 0x04});
    // The first byte, 5, is the reply length, so the two chunks are joined into one five-byte
    // reply.
    EXPECT_TRUE(l.com.wait_for_reply(5, Clock::now()));
    EXPECT_EQ(l.com.RxBuffer(), (Bytes{5, 1, 2, 3, 4}));
    EXPECT_EQ(l.com.last_rx(), "RX: 05 01 02 03 04 ");
    const std::string text = zent::test::read_file(l.log.path());
    // The partial chunk gets no log line; the whole reply is logged once, after the timestamp and
    // a space.
    EXPECT_EQ(text.find("RX: 05 01 \r\n"), std::string::npos);
    EXPECT_NE(text.find(" RX: 05 01 02 03 04 \r\n"), std::string::npos);
}

TEST(SerialLayer, StreamWithoutCompleteReplyIsDroppedPastEightyBytes) {
    Layer l;
    ASSERT_TRUE(l.com.SetupMScomm(1, kSpeed9600));
    // A length byte of 200 never completes.
    l.port.deliver(Bytes(40, 200));
    l.port.deliver(Bytes(40, 200));
    EXPECT_FALSE(l.com.wait_for_reply(100, Clock::now()));
    // A length byte of 200 is never satisfied, and 80 bytes are still kept.
    EXPECT_EQ(l.com.RxBuffer().size(), 80u);
    l.port.deliver(Bytes(1, 200));
    EXPECT_FALSE(l.com.wait_for_reply(100, Clock::now()));
    // The 81st byte pushes the stream past 80, and the whole buffer is dropped.
    EXPECT_TRUE(l.com.RxBuffer().empty());
    // last_rx still shows all 81 bytes: "RX: " is 4 characters, and each byte adds 3.
    EXPECT_EQ(l.com.last_rx().size(), 4 + 81 * 3u);
}

TEST(SerialLayer, SendShowsAndLogsHexAndFailedSendIsSilent) {
    Layer l;
    l.com.SendMScommString(Bytes{1, 2});  // port closed
    // With the port closed nothing is sent, and the display text stays empty.
    EXPECT_EQ(l.com.last_tx(), "");
    ASSERT_TRUE(l.com.SetupMScommAsBinary(1, kSpeed9600));
    l.com.SendMScommString(Bytes{0x05, 0x00, 0x00, 0xC8, 0xCD});
    EXPECT_EQ(l.com.last_tx(), "TX: 05 00 00 C8 CD ");
    l.port.deliver({0x02, 0xAA, 0x07});
    EXPECT_TRUE(l.com.wait_for_input(2, Clock::now()));
    // The in-buffer read returns all three delivered bytes, and the display text uses the same
    // "RX: " plus byte-and-space form as sends.
    EXPECT_EQ(l.com.GetMScommInBuffer(), (Bytes{0x02, 0xAA, 0x07}));
    EXPECT_EQ(l.com.last_rx(), "RX: 02 AA 07 ");
}

TEST(TrafficLog, BannerStampsAndRestart) {
    // tm_mon counts from 0 and tm_year from 1900. The stamp prints day.month.year with a
    // four-digit year, then the time with dots.
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 11;
    t.tm_year = 126;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    EXPECT_EQ(LogTimeStamp(t), "05.12.2026 14.07.09");

    zent::test::TempDir dir;
    TrafficLog log(dir.file("Log.txt"));
    // Before start the log is off: append writes nothing and the file is not even created.
    log.append("before");  // off: nothing
    EXPECT_FALSE(std::filesystem::exists(log.path()));
    log.start();
    log.append("TX: 05 00 00 C8 CD ");
    std::string text = zent::test::read_file(log.path());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Six banner lines of 107 characters, then the single entry.
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 107u) << i;
    EXPECT_EQ(lines[0], std::string(107, '*'));
    EXPECT_EQ(lines[1].substr(0, 68), "*   Logfile for serial comunication between PC and Kestrova products");
    EXPECT_EQ(lines[2], "*" + std::string(105, ' ') + "*");
    // The 19-character stamp starts at column 17, and 70 spaces pad the line so the closing '*'
    // ends it at 107 characters.
    EXPECT_EQ(lines[3].substr(0, 17), "*   Start time : ");
    EXPECT_EQ(lines[3][19], '.');
    EXPECT_EQ(lines[3].substr(36), std::string(70, ' ') + "*");
    // An entry is a 19-character stamp, one space, then the text.
    EXPECT_EQ(lines[6].size(), 19 + 1 + 19u);
    EXPECT_EQ(lines[6].substr(20), "TX: 05 00 00 C8 CD ");

    log.stop();
    log.append("after");
    // After stop, appends leave the file unchanged.
    EXPECT_EQ(zent::test::read_file(log.path()), text);
    log.start();  // ticked again: a fresh log
    // start truncates the file: only the six banner lines remain, each 107 characters plus CRLF, 6
    // × 109 bytes.
    EXPECT_EQ(zent::test::read_file(log.path()).size(), 6 * 109u);
}

TEST(TrafficLog, UnwritableLogDoesNotDisturbTraffic) {
    zent::test::TempDir dir;
    const auto ro = dir.path() / "ro";
    std::filesystem::create_directory(ro);
    ::chmod(ro.c_str(), 0500);
    ScriptedPort port;
    ScriptedPrompter prompter;
    TrafficLog log((ro / "Log.txt").string());
    ComLink com(port, [](std::uint8_t) { return std::string("/dev/fake"); }, prompter, log);
    log.start();
    ASSERT_TRUE(com.SetupMScomm(1, kSpeed9600));
    com.SendMScommString(Bytes{1, 2, 3});
    // The frame still reaches the port, and the TX text is still set, even though the log file
    // cannot be written.
    EXPECT_EQ(port.written.size(), 1u);
    EXPECT_EQ(com.last_tx(), "TX: 01 02 03 ");
    ::chmod(ro.c_str(), 0700);
}

TEST(PortMap, DefaultsWrittenBackAndAnyPathAllowed) {
    zent::test::TempDir dir;
    Settings s(dir.file("setup.ini"));
    const auto map = port_map(s);
    ASSERT_EQ(map.size(), 16u);
    EXPECT_EQ(map[0], (std::pair<int, std::string>{1, "/dev/ttyS0"}));
    EXPECT_EQ(map[4].second, "/dev/ttyUSB0");
    EXPECT_EQ(map[11].second, "/dev/ttyUSB7");
    EXPECT_EQ(map[15].second, "/dev/ttyACM3");
    // Reading the map writes the defaults back into the ini file.
    EXPECT_NE(zent::test::read_file(s.path()).find("COM16=/dev/ttyACM3"), std::string::npos);
    s.WriteIniValue("Ports", "COM3", "/tmp/ttyAMP");
    // Any path is accepted as a device, not only paths under /dev.
    EXPECT_EQ(port_device(s, 3), "/tmp/ttyAMP");
    // Numbers outside 1..16 give an empty device.
    EXPECT_EQ(port_device(s, 0), "");
    EXPECT_EQ(port_device(s, 17), "");
}

// ---------------------------------------------------------------------------
// Replies the simulator never gives.

struct Rig : Layer {
    SetupRecord rec = SetupRecord::defaults();
    ModuleValues m;
    Settings settings{dir.file("setup.ini")};
    RecordingStatus status;
    RecordingView view;
    // Members are built in declaration order, so everything amp takes by argument already exists
    // when it is constructed.
    AmpController amp{rec, m, settings, com, status, prompter, view};
    // Commands go to COM1, which Layer's mapping turns into /dev/fake1.
    Rig() { m.ComPort = 1; }
};

// Builds a status reply whose first byte always claims 25 bytes. Offsets 2 and 3 hold volume 350
// low byte first (0x015E). Offset 23 holds the product code, which is left out when the reply is
// too short to contain it.
Bytes status_reply(std::uint8_t product, std::size_t length = 25) {
    Bytes r(length, 0);
    r[0] = 25;
    r[2] = 0x5E;  // volume 350
    r[3] = 0x01;
    if (length > 23) r[23] = product;
    return r;
}

TEST(Commands, ConnectReadsTheStatusReply) {
    const struct {
        std::size_t length;
        std::uint8_t product;
        bool connected;
        const char* product_text;
        const char* ini_product;
        const char* last_status;
    } cases[] = {
        {25, 5, true, "RQXI 740", "5", "OK"},
        {25, 2, true, "Corv. mk III", "2", "OK"},
        {25, 9, false, "Not known", "0", "OK"},
        {24, 5, false, "", "0", "No legal response"},
        {40, 3, true, "RQX 740", "3", "OK"},  // longer than needed is accepted
    };
    // Product 9 is unknown: the reply is read, so the status says OK, but Connect fails and stores
    // product 0. A 24-byte reply falls short of the 25 its first byte claims and is rejected.
    for (const auto& c : cases) {
        Rig r;
        r.port.answer = [&](const Bytes& f) -> std::vector<Bytes> {
            if (f[3] == 200) return {status_reply(c.product, c.length)};
            return {{2, 0xAA}};  // the volume command
        };
        EXPECT_EQ(r.amp.Connect(), c.connected) << c.product_text;
        EXPECT_EQ(r.view.connected, std::optional<bool>(c.connected));
        EXPECT_EQ(r.view.product, c.product_text);
        EXPECT_EQ(r.status.last(), c.last_status);
        EXPECT_EQ(r.settings.ReadIniValue("Kestrova DSP", "Product", ""), c.ini_product);
        EXPECT_EQ(r.m.ProductCode, c.connected ? c.product : 0);
        EXPECT_EQ(r.rec.volume, c.connected ? 350 : 0);
        if (c.connected) {
            EXPECT_EQ(r.view.ir, std::optional<bool>(c.product == 2));
            // After a good status, the volume read back is sent out again on the volume row:
            // 07+70+5E+01 = 0xD6.
            EXPECT_EQ(r.port.written.back(), (Bytes{7, 0, 0, 112, 0x5E, 0x01, 0xD6}));
        }
        // Connect leaves the port closed whether it succeeds or fails.
        EXPECT_FALSE(r.com.CheckMScomm());
    }
}

TEST(Commands, WaitForAckReadsTheSecondByte) {
    const struct {
        std::vector<Bytes> chunks;
        bool ok;
        const char* status;
    } cases[] = {
        {{{0x02, 0xAA}}, true, ""},
        {{{0x02, 0x55}}, false, ""},
        {{{0x02}, {0xAA}}, true, ""},
        {{{0x02}}, false, "Comm timeout"},
        {{}, false, "Comm timeout"},
        {{{0x07, 0x01, 0xAA}}, false, ""},  // garbage ahead of the acknowledge
    };
    // The acknowledge is a two-byte reply with 0xAA as its second byte. Any other second byte
    // fails quietly, and missing bytes set "Comm timeout". In the last case 0xAA comes third,
    // after a length byte of 7, so it does not count.
    for (const auto& c : cases) {
        Rig r;
        r.port.answer = [&](const Bytes&) { return c.chunks; };
        ASSERT_TRUE(r.com.SetupMScommAsBinary(1, kSpeed9600));
        // These arguments send the working-memory form of the mixer frame checked in the protocol
        // tests.
        EXPECT_EQ(r.amp.WriteMixcoefToAmp(1, 143, -1.0, 0, false), c.ok);
        EXPECT_EQ(r.status.last(), c.status);
        EXPECT_EQ(r.port.written.back(), (Bytes{0x0B, 0, 0, 0x45, 1, 0x8F, 0xFF, 0x80, 0, 0, 0x5F}));
        // Only a missing acknowledge closes the port.
        EXPECT_EQ(r.com.CheckMScomm(), std::string(c.status).empty());
    }
}

TEST(Commands, ValueThatCannotBeEncodedSendsNothing) {
    Rig r;
    r.port.answer = [](const Bytes&) -> std::vector<Bytes> { return {{2, 0xAA}}; };
    r.rec.Eq_mainvoice_v.at(1, kB1) = 1e6;
    EXPECT_FALSE(r.amp.DSPUpdate());
    // The whole plan is built before anything is written, so one coefficient that cannot be
    // encoded stops the download with no frame sent.
    EXPECT_TRUE(r.port.written.empty());
    ASSERT_EQ(r.prompter.messages.size(), 1u);
    EXPECT_NE(r.prompter.messages[0].find("DSP 1 slot 82"), std::string::npos) << r.prompter.messages[0];
    EXPECT_EQ(r.status.last(), "Programming aborted");
    ASSERT_TRUE(r.com.SetupMScommAsBinary(1, kSpeed9600));
    // WriteDelayToAmp refuses NaN the same way, even with the port open.
    EXPECT_FALSE(r.amp.WriteDelayToAmp(0, 250, std::nan(""), 0, 0, 0, false));
    EXPECT_TRUE(r.port.written.empty());
}

TEST(Commands, PortThatDoesNotOpen) {
    Rig r;
    r.port.open_result = {OpenStatus::NotAvailable, 0};
    EXPECT_FALSE(r.amp.DSPUpdate());
    EXPECT_EQ(r.status.last(), "Programming aborted");
    EXPECT_TRUE(r.port.written.empty());
    EXPECT_FALSE(r.amp.update_gain());
    EXPECT_EQ(r.status.last(), "Programming aborted");  // update_gain leaves the field alone
    EXPECT_FALSE(r.prompter.messages.empty());
    EXPECT_EQ(r.prompter.messages.front(), "Comm Port not available! - COM1 (/dev/fake1): no such device");
}

TEST(Commands, ZeroReplyLengthReturnsAtOnce) {
    Rig r;
    // The mute row expects no reply, so the command returns as soon as it is written, although the
    // port answers nothing.
    EXPECT_TRUE(r.amp.DSPsendCommand(kRowMute, 0, 1, 0, 0));
    EXPECT_EQ(r.port.written.back(), (Bytes{6, 0, 0, 0x74, 1, 0x7B}));
    // A request that gets no answer ends with the status "Timeout", shown in the normal colour.
    EXPECT_FALSE(r.amp.DSPsendRequest(kRowReadAddress, 3));
    EXPECT_EQ(r.status.last(), "Timeout");
    EXPECT_EQ(r.status.entries.back().color, std::optional<StatusColor>(StatusColor::Normal));
}

}  // namespace
}  // namespace zent::link

namespace zent::link {
namespace {

// An amplifier that acknowledges every write and answers requests with
// fixed replies.
std::vector<Bytes> cooperative(const Bytes& f, std::uint8_t lock = 0) {
    // Mute (116) and power (117) get no reply, matching their rows' wait flag of false. The lock
    // request (74) returns the given lock byte at offset 1.
    switch (f[3]) {
        case 74: return {{3, lock, 0}};
        case 200: {
            Bytes r(25, 0);
            r[0] = 25;
            r[1] = 0;  // power off
            r[4] = 1;  // muted
            r[23] = 3;
            return {r};
        }
        case 116:
        case 117: return {};
        default: return {{2, 0xAA}};
    }
}

TEST(Prompts, PresetPosition) {
    const struct {
        const char* answer;
        int preset;
    } cases[] = {{"1", 1}, {"3.5", 4}, {"2.5", 2}, {" 6 ", 6}, {"7", 7}};
    // Answers are rounded half to even ("2.5" gives 2, "3.5" gives 4), and surrounding spaces are
    // ignored.
    for (const auto& c : cases) {
        Rig r;
        r.port.answer = [](const Bytes& f) { return cooperative(f); };
        r.prompter.answers.push_back(c.answer);
        EXPECT_TRUE(r.amp.PresetWrite()) << c.answer;
        EXPECT_EQ(r.rec.preset, c.preset) << c.answer;
        EXPECT_TRUE(r.prompter.messages.empty()) << c.answer;
        ASSERT_GT(r.port.written.size(), 2u);
        EXPECT_EQ(r.port.written[0], (Bytes{6, 0, 0, 116, 1, 123}));  // muted first
        EXPECT_EQ(r.port.written[1][4], c.preset) << c.answer;
        // The last write unmutes the amplifier again: 06+74+00 = 0x7A.
        EXPECT_EQ(r.port.written.back(), (Bytes{6, 0, 0, 116, 0, 122}));
    }
}

// A preset once overwritten cannot be restored: an answer that names no
// position 1 to 7 is refused, and Cancel or an empty answer is a cancel.
TEST(Prompts, PresetAnswersThatWriteNothing) {
    const std::string refused = "Not a valid preset position - enter 1 to 7";
    const struct {
        std::optional<std::string> answer;
        std::string status;
        bool message;
    } cases[] = {
        {std::nullopt, "Preset Write cancelled - nothing written", false},
        {"", "Preset Write cancelled - nothing written", false},
        {"  ", "Preset Write cancelled - nothing written", false},
        {"9", "Preset Write refused - nothing written", true},
        {"1e9", "Preset Write refused - nothing written", true},
        {"0", "Preset Write refused - nothing written", true},
        {"0.4", "Preset Write refused - nothing written", true},
        {"-2", "Preset Write refused - nothing written", true},
        {"abc", "Preset Write refused - nothing written", true},
        {"3abc", "Preset Write refused - nothing written", true},
    };
    // "0.4" rounds to 0 and "1e9" lands far above 7, so both fall outside 1 to 7. Trailing text as
    // in "3abc" is refused here too. In every case the stored preset stays 4.
    for (const auto& c : cases) {
        const std::string name = c.answer.value_or("(cancel)");
        Rig r;
        r.rec.preset = 4;
        r.port.answer = [](const Bytes& f) { return cooperative(f); };
        r.prompter.answers.push_back(c.answer);
        EXPECT_FALSE(r.amp.PresetWrite()) << name;
        EXPECT_TRUE(r.port.written.empty()) << name;
        EXPECT_EQ(r.rec.preset, 4) << name;
        EXPECT_EQ(r.status.last(), c.status) << name;
        EXPECT_EQ(r.prompter.messages, c.message ? std::vector<std::string>{refused} : std::vector<std::string>{})
            << name;
    }
}

TEST(Prompts, InfraredChoice) {
    const struct {
        std::optional<std::string> answer;
        std::uint8_t p1, p2;
        bool message;
    } cases[] = {
        {"0", 3, 1, false}, {"1", 1, 0, false}, {"2.5", 2, 0, false}, {"3", 3, 0, false}, {"7", 3, 0, true},
        {"x", 3, 0, true},  {"-1", 3, 0, true},
    };
    // Choices 1 to 3 go out as p1 with p2 = 0, while 0 is sent as p1 3, p2 1. An unusable answer
    // shows one message and still sends 3, 0, the default given at the end of the prompt.
    for (const auto& c : cases) {
        Rig r;
        r.port.answer = [](const Bytes& f) { return cooperative(f); };
        r.prompter.answers.push_back(c.answer);
        r.amp.IRcontrol();
        const std::string name = c.answer.value_or("(cancel)");
        ASSERT_EQ(r.port.written.size(), 1u) << name;
        EXPECT_EQ(r.port.written[0][4], c.p1) << name;
        EXPECT_EQ(r.port.written[0][5], c.p2) << name;
        EXPECT_EQ(r.prompter.messages.size(), c.message ? 1u : 0u) << name;
        EXPECT_EQ(r.status.last(), "IR settings changed");
    }
    // Cancel or an empty answer sends nothing and says so.
    for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>(""),
                                                     std::optional<std::string>(" ")}) {
        Rig r;
        r.port.answer = [](const Bytes& f) { return cooperative(f); };
        r.prompter.answers.push_back(answer);
        r.amp.IRcontrol();
        const std::string name = answer.value_or("(cancel)");
        EXPECT_TRUE(r.port.written.empty()) << name;
        EXPECT_TRUE(r.prompter.messages.empty()) << name;
        EXPECT_EQ(r.status.last(), "IR control cancelled - nothing sent") << name;
    }
    // With no answer scripted, the recorded prompt is checked: title, text and default, separated
    // by '|'.
    Rig r;
    r.amp.IRcontrol();
    EXPECT_EQ(r.prompter.prompts[0],
              "IR Functionality|Input value for IR functionality: \n\n0: All disabled\n1: Black enabled, Silver "
              "disabled\n2: Black disabled, Silver enabled\n3: Both Enabled|3");
}

TEST(Prompts, SetAddress) {
    const struct {
        std::optional<std::string> answer;
        int address;
        const char* message;
    } cases[] = {
        {"37", 37, nullptr},           {"120", 1, "Adress set to 1"}, {"-4", 1, "Adress set to 1"},
        {"x", 12, "Not a valid input"}, {"", 12, nullptr},             {std::nullopt, 12, nullptr},
        {"4.5", 4, nullptr},
    };
    // 120 and -4 become 1 with a message. Unreadable text keeps the current 12 with a message, an
    // empty or cancelled answer keeps 12 silently, and "4.5" rounds to 4. In every case the frame
    // is still sent to the old address 12, and the result is stored in the module values and the
    // ini file.
    for (const auto& c : cases) {
        Rig r;
        r.m.DevAdr = "12";
        r.port.answer = [](const Bytes& f) { return cooperative(f); };
        r.prompter.answers.push_back(c.answer);
        r.amp.SetAddress();
        const std::string name = c.answer.value_or("(cancel)");
        ASSERT_EQ(r.port.written.size(), 1u) << name;
        // The checksum is 7+12+67+address, e.g. 123 for address 37.
        EXPECT_EQ(r.port.written[0], (Bytes{7, 12, 0, 67, static_cast<std::uint8_t>(c.address), 0,
                                            static_cast<std::uint8_t>(7 + 12 + 67 + c.address)}))
            << name;
        EXPECT_EQ(r.prompter.messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << name;
        EXPECT_EQ(r.status.last(), "Address Changed to : " + std::to_string(c.address));
        EXPECT_EQ(r.m.DevAdr, std::to_string(c.address));
        EXPECT_EQ(r.settings.ReadIniValue("ComSettings", "DevAdr", ""), std::to_string(c.address));
    }
}

TEST(Prompts, ButtonsReadTheStatusFirst) {
    Rig r;
    r.port.answer = [](const Bytes& f) { return cooperative(f); };
    r.amp.Power();  // reported off: switch on
    EXPECT_EQ(r.port.written.back(), (Bytes{6, 0, 0, 117, 1, 124}));
    EXPECT_EQ(r.status.last(), "Power On");
    r.amp.Mute();  // reported muted: unmute
    EXPECT_EQ(r.port.written.back(), (Bytes{6, 0, 0, 116, 0, 122}));
    EXPECT_EQ(r.status.last(), "Mute off");

    // A locked preset is reported and not recalled; an unreadable lock byte
    // counts as nothing locked.
    r.port.answer = [](const Bytes& f) { return cooperative(f, 0x04); };
    const auto before = r.port.written.size();
    // PresetRecall takes a 0-based index, so 2 is Preset 3, which matches bit 2 (0x04) of the lock
    // byte.
    r.amp.PresetRecall(2);
    EXPECT_EQ(r.status.last(), "Preset 3 is locked!");
    // Only the lock request went out; no recall frame follows it.
    EXPECT_EQ(r.port.written.size(), before + 1);
    r.port.answer = [](const Bytes& f) -> std::vector<Bytes> {
        if (f[3] == 74) return {};
        return {{2, 0xAA}};
    };
    // With the lock request unanswered, the status first shows "No legal response" and the recall
    // then goes ahead.
    r.amp.PresetRecall(2);
    EXPECT_EQ(r.status.texts()[r.status.texts().size() - 2], "No legal response");
    EXPECT_EQ(r.status.last(), "Preset 3 selected");

    // The lock window's byte: only "Preset 2 Enabled" unticked.
    r.amp.SavePresetLockByte(0x02);
    // Row code 75 carries the byte as p1: 06+4B+02 = 0x53 = 83.
    EXPECT_EQ(r.port.written.back(), (Bytes{6, 0, 0, 75, 2, 83}));
}

}  // namespace
}  // namespace zent::link

namespace zent::link {
namespace {

TEST(Commands, FramesTheSendersCannotBuildAreRefused) {
    Rig r;
    r.port.answer = [](const Bytes&) -> std::vector<Bytes> { return {{2, 0xAA}, Bytes(9, 7)}; };
    const std::uint8_t vars[3] = {1, 2, 3};
    EXPECT_FALSE(r.amp.DSPsendData(0x10, 36, vars, true));
    EXPECT_FALSE(r.amp.DSPsendCommand(99, 2, 0, 0, 0));  // a 36-byte row
    EXPECT_FALSE(r.amp.DSPsendRequest(0, 3));
    EXPECT_TRUE(r.port.written.empty());
    // Each refused frame shows one prompter message, and its command returns false with nothing
    // written.
    EXPECT_EQ(r.prompter.messages.size(), 3u);

    // A general frame: acknowledged, then a reply longer than the frame.
    EXPECT_TRUE(r.amp.DSPsendData(0x10, 8, vars, true));
    // Vars fill offsets 4 to 6 of the 8-byte frame, and the checksum is 8+0x10+1+2+3 = 0x1E.
    EXPECT_EQ(r.port.written.back(), (Bytes{8, 0, 0, 0x10, 1, 2, 3, 0x1E}));
    // The command leaves the port closed afterwards.
    EXPECT_FALSE(r.com.CheckMScomm());
}

TEST(Commands, ReplyRightBehindTheAcknowledgeOfAGeneralFrameIsKept) {
    // Only the acknowledge is dropped from RxBuffer; the reply that follows
    // it closely is already waiting in the driver and must still count.
    Rig r;
    r.port.answer = [&](const Bytes&) -> std::vector<Bytes> {
        // Stages nine bytes so they sit directly behind the acknowledge on the next read.
        r.port.behind_next_read = Bytes(9, 7);
        return {{2, 0xAA}};
    };
    const std::uint8_t vars[3] = {1, 2, 3};
    EXPECT_TRUE(r.amp.DSPsendData(0x10, 8, vars, true));
    // RxBuffer holds the nine bytes with the acknowledge removed, and no timeout is reported.
    EXPECT_EQ(r.amp.RxBuffer(), Bytes(9, 7));
    EXPECT_NE(r.status.last(), "Timeout");
}

}  // namespace
}  // namespace zent::link
