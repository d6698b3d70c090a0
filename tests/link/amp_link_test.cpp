// The whole link as a user drives it: the Qt serial port on a real
// pseudo-terminal, the amplifier simulator at the other end.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "link/amp_controller.h"
#include "link/com_link.h"
#include "link/qt/qt_serial_port.h"
#include "link/writes.h"
#include "link_fakes.h"
#include "support/ampsim_fixture.h"
#include "support/run_program.h"

namespace zent::link {
namespace {

using namespace std::chrono_literals;
using test::RecordingStatus;
using test::RecordingView;
using test::ScriptedPrompter;
using zent::test::AmpSim;

// A failure must end within the time limit; this only guards against a hang
// on a loaded machine.
constexpr auto kHangMargin = 4s;

// Builds one QCoreApplication for the whole test process on first call and returns the same object
// after that. argc and argv are static because Qt requires them to stay valid for as long as the
// application object exists.
QCoreApplication& qt_app() {
    static int argc = 1;
    static char name[] = "link_pty_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Wires one AmpController to the simulator's pseudo-terminal through the real Qt port. Members are
// built in declaration order, so the temporary folder exists before the settings and log files
// inside it, and the port, sinks and prompter exist before the ComLink and controller that hold
// references to them.
struct Rig {
    // The default speed is the 115200 code; the preset test passes the 57600 code. The address "0"
    // set here is what every frame is sent to until a command changes it.
    explicit Rig(const AmpSim& sim, std::uint8_t speed = kSpeed115200) {
        (void)qt_app();
        m.ComPort = 1;
        m.ComSpeed = speed;
        m.DevAdr = "0";
        device = sim.port();
    }
    // ComLink's lookup returns this text for any port number, read afresh at each open, so a test
    // can point later opens elsewhere by assigning it.
    std::string device;
    zent::test::TempDir dir;
    SetupRecord rec = SetupRecord::defaults();
    ModuleValues m;
    Settings settings{dir.file("setup.ini")};
    TrafficLog log{dir.file("Log.txt")};
    QtSerialPort port;
    RecordingStatus status;
    ScriptedPrompter prompter;
    RecordingView view;
    // The port number passed to the lookup is ignored: COM1 and every other number reach the same
    // device.
    ComLink com{port, [this](std::uint8_t) { return device; }, prompter, log};
    AmpController amp{rec, m, settings, com, status, prompter, view};
};

// Turns each planned write into the same hex text the simulator records, so a plan can be compared
// with the recorded traffic line by line.
std::vector<std::string> hex_lines(const DownloadPlan& plan) {
    std::vector<std::string> out;
    for (const auto& w : plan) out.push_back(hex_line(w.frame));
    return out;
}

// The frames recorded first and last around a working-memory download to address "0".
const std::string kMuteOn = "06 00 00 74 01 7B";
const std::string kMuteOff = "06 00 00 74 00 7A";

// A default DSP Update must reach the simulator exactly as dsp_update_plan builds it, framed by a
// mute and an unmute.
TEST(AmpLink, DefaultDspUpdateArrivesByteForByte) {
    AmpSim sim;
    Rig r(sim);
    r.log.start();
    ASSERT_TRUE(r.amp.DSPUpdate());
    // The texts are taken before VersionCheck, so the three-line tail checked below belongs to the
    // update and not to the request.
    const auto texts = r.status.texts();
    // The unmute gets no reply; a request after it shows it has arrived.
    r.amp.VersionCheck();

    const auto expected = hex_lines(dsp_update_plan(r.rec, r.m));
    ASSERT_EQ(expected.size(), 112u);
    auto recorded = sim.recorded();
    // 115 = the mute, 112 writes, the unmute at index 113, and the version request at index 114;
    // the slice from 1 to 113 is the 112 writes.
    ASSERT_EQ(recorded.size(), 115u);
    EXPECT_EQ(recorded.front(), kMuteOn);
    EXPECT_EQ(recorded[113], kMuteOff);
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.begin() + 113), expected);

    const std::vector<std::string> tail{"writing Gain & delay", "writing done", "Mute off"};
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()), tail);
    // The last progress report must be the full count, 112 of 112.
    EXPECT_EQ(r.status.progress_calls.back(), (std::pair<int, int>{112, 112}));
    EXPECT_FALSE(r.com.CheckMScomm());

    // The simulator's state shows the unmute took effect and the written coefficients landed in
    // its working memory.
    const auto state = sim.state();
    EXPECT_EQ(state.setting("mute"), 0);
    EXPECT_EQ(state.slot("work", "bq", 0, 106), (std::vector<double>{0, 0, 1, 0, 0}));
    EXPECT_EQ(state.slot("work", "mix", 1, 143), (std::vector<double>{1}));

    // Every frame and acknowledge is in the traffic log.
    const std::string log = zent::test::read_file(r.log.path());
    // Each log line carries " TX: " or " RX: ", the bytes in hex, then a space and CRLF; the sixth
    // planned frame serves as the sample.
    EXPECT_NE(log.find(" TX: " + expected[5] + " \r\n"), std::string::npos);
    EXPECT_NE(log.find(" RX: 02 AA \r\n"), std::string::npos);
}

// Probing succeeds against a free port; a second open of the same device then makes probing fail
// silently while SetupMScomm reports the busy device through the prompter.
TEST(AmpLink, OpeningProbingAndAPortInUse) {
    AmpSim sim;
    Rig r(sim);
    ComLinkProber prober(r.com);
    EXPECT_TRUE(prober.ProbeComPort(1, kSpeed115200));
    EXPECT_FALSE(r.com.CheckMScomm());

    // A second QtSerialPort holds the pseudo-terminal, so the link's own open meets a device
    // already in use.
    QtSerialPort other;
    ASSERT_EQ(other.open(sim.port(), 9600).status, OpenStatus::Ok);
    EXPECT_FALSE(prober.ProbeComPort(1, kSpeed115200));
    // A failed probe adds no message; only the SetupMScomm call after it does.
    EXPECT_TRUE(r.prompter.messages.empty());
    EXPECT_FALSE(r.com.SetupMScomm(1, kSpeed115200));
    EXPECT_EQ(r.prompter.messages, (std::vector<std::string>{"Comm Port already open - COM1 (" + sim.port() +
                                                             "): busy, another program has it open"}));
    other.close();
    EXPECT_TRUE(r.com.SetupMScomm(1, kSpeed115200));
    r.com.CloseMScomm();

    // Because the lookup reads device at each open, this sends the next opens to a path that does
    // not exist.
    r.device = sim.folder().file("no-such-device");
    EXPECT_FALSE(prober.ProbeComPort(1, kSpeed115200));
    EXPECT_FALSE(r.com.SetupMScommAsBinary(1, kSpeed115200));
    EXPECT_EQ(r.prompter.messages.back(), "Comm Port not available! - COM1 (" + r.device + "): no such device");
}

// A device the user may not open says so and how to fix it.
TEST(AmpLink, PortWithoutPermissionNamesTheFix) {
    // The superuser opens any device, whatever its mode; the table of error
    // numbers in the port tests covers the cause there.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: file modes do not refuse an open";
    // The device here is a plain file with every permission removed, so the open is refused for
    // lack of access.
    AmpSim sim;
    Rig r(sim);
    r.device = r.dir.file("ttyNOACCESS");
    zent::test::write_file(r.device, "");
    std::filesystem::permissions(r.device, std::filesystem::perms::none);
    EXPECT_FALSE(r.com.SetupMScomm(1, kSpeed115200));
    ASSERT_EQ(r.prompter.messages.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the expected text; the hint follows after it.
    EXPECT_EQ(r.prompter.messages[0].rfind("Comm Port not open - COM1 (" + r.device + "): permission denied.", 0), 0u)
        << r.prompter.messages[0];
    EXPECT_NE(r.prompter.messages[0].find("sudo usermod -aG dialout $USER"), std::string::npos);
}

// Preset Write at 57600 with answer "7" stores the record in preset 7, recalls it, and then
// applies gains and volume to the working memory.
TEST(AmpLink, PresetWriteStoresRecallsAndRestores) {
    AmpSim sim;
    Rig r(sim, kSpeed57600);
    r.rec.volume = 250;
    r.rec.main_right_gain = -6;
    r.rec.mute_main_left = true;  // ignored by the preset, applied by the gain update after it
    r.prompter.answers.push_back("7");
    EXPECT_TRUE(r.amp.PresetWrite());
    r.amp.VersionCheck();  // the unmute has no reply: this shows it has arrived
    EXPECT_TRUE(r.prompter.messages.empty());
    // ScriptedPrompter records title, prompt and default joined by '|'; the default offered is
    // "1", before the answer sets the preset to 7.
    EXPECT_EQ(r.prompter.prompts.front(), "Preset Programming|Enter Preset position to overwrite:|1");
    EXPECT_EQ(r.rec.preset, 7);

    const auto preset = hex_lines(preset_plan(r.rec, r.m, 7));
    const auto recorded = sim.recorded();
    // mute, 88 preset writes, lock read, recall, 6 gains, volume, unmute
    ASSERT_EQ(recorded.size(), 1 + 88 + 2 + 6 + 1 + 1 + 1u);
    EXPECT_EQ(recorded[0], kMuteOn);
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.begin() + 89), preset);
    EXPECT_EQ(recorded[89], "05 00 00 4A 4F");
    EXPECT_EQ(recorded[90], "06 00 00 3E 07 4B");
    EXPECT_EQ(recorded[97], "07 00 00 70 FA 00 71");
    EXPECT_EQ(recorded[98], kMuteOff);

    const auto state = sim.state();
    EXPECT_EQ(state.setting("recalled"), 7);
    EXPECT_EQ(state.setting("volume"), 250);
    EXPECT_EQ(state.setting("mute"), 0);
    ASSERT_EQ(state.slot("preset7", "mix", 0, 8).size(), 1u);
    // 0.501187 is 10^(-6/20), matching the main right gain of -6 set above as an amplitude ratio.
    EXPECT_NEAR(state.slot("preset7", "mix", 0, 8)[0], 0.501187, 1e-6);
    // In line with the note on mute_main_left, the preset copy holds 1 in this slot while the
    // working memory, written by the gain update, holds 0.
    EXPECT_EQ(state.slot("preset7", "mix", 0, 1), (std::vector<double>{1}));
    EXPECT_EQ(state.slot("work", "mix", 0, 1), (std::vector<double>{0}));
    // Only preset 7 is written; its neighbour stays empty.
    EXPECT_TRUE(state.slot("preset6", "mix", 0, 1).empty());
}

// No answer, an empty answer, and the out-of-range "-2" and "9" all end Preset Write before any
// frame is sent.
TEST(AmpLink, PresetAnswersThatWriteNothing) {
    AmpSim sim;
    Rig r(sim);
    for (const auto& answer : {std::optional<std::string>(), std::optional<std::string>(""),
                               std::optional<std::string>("-2"), std::optional<std::string>("9")}) {
        // Answers are queued one at a time, so each PresetWrite call consumes exactly the answer
        // pushed before it.
        r.prompter.answers.push_back(answer);
        EXPECT_FALSE(r.amp.PresetWrite());
    }
    EXPECT_TRUE(sim.recorded().empty());
    // Only two of the four answers produce the range message; none puts a frame on the line.
    EXPECT_EQ(r.prompter.messages, (std::vector<std::string>(2, "Not a valid preset position - enter 1 to 7")));
}

// Commands run in order against one simulator state, so each case relies on what the ones before
// it left: the lock, the toggles and the new address.
TEST(AmpLink, EveryCommandSucceeds) {
    AmpSim sim({"--product", "2"});
    Rig r(sim);
    const std::string connected_at = "12/";  // only the date's shape is checked below
    EXPECT_TRUE(r.amp.Connect());
    EXPECT_EQ(r.status.last(), "OK");
    EXPECT_EQ(r.view.product, "Corv. mk III");
    EXPECT_EQ(r.view.ir, std::optional<bool>(true));
    EXPECT_EQ(r.settings.ReadIniValue("Kestrova DSP", "DSP connected", ""), "Corvanne Mk.III");
    // Only the length of the stored connect time is checked, 16 characters.
    EXPECT_EQ(r.settings.ReadIniValue("Kestrova DSP", "Connect time", "").size(), 16u);
    EXPECT_EQ(r.m.ProductCode, 2);

    struct Case {
        const char* name;
        std::function<void()> run;
        std::string text;
    };
    // Recall indices count from 0 while the texts count from 1: PresetRecall(2) reports "Preset 3"
    // and PresetRecall(7) "Preset 8". With the lock byte 0x84 both of those recalls are refused;
    // after it is cleared, index 7 goes through.
    const Case cases[] = {
        {"version", [&] { r.amp.VersionCheck(); }, "release : 10"},
        {"show address", [&] { r.amp.ShowAddress(); }, "Address : 0"},
        {"slave", [&] { r.amp.MasterSlave(false); }, "Slave mode selected"},
        {"master", [&] { r.amp.MasterSlave(true); }, "Master mode selected"},
        {"ir", [&] { r.prompter.answers.push_back("2.5"); r.amp.IRcontrol(); }, "IR settings changed"},
        {"lock", [&] { r.amp.SavePresetLockByte(0x84); }, "Preset Lock set"},
        {"locked preset", [&] { r.amp.PresetRecall(2); }, "Preset 3 is locked!"},
        {"locked bypass", [&] { r.amp.PresetRecall(7); }, "Preset 8 is locked!"},
        {"unlock", [&] { r.amp.SavePresetLockByte(0x00); }, "Preset Lock set"},
        {"bypass", [&] { r.amp.PresetRecall(7); }, "Preset 8 selected"},
        {"mute button", [&] { r.amp.Mute(); }, "Mute"},
        {"mute button again", [&] { r.amp.Mute(); }, "Mute off"},
        {"power", [&] { r.amp.Power(); }, "Power Off"},
        {"power again", [&] { r.amp.Power(); }, "Power On"},
        {"set address", [&] { r.prompter.answers.push_back("37"); r.amp.SetAddress(); }, "Address Changed to : 37"},
        {"show new address", [&] { r.amp.ShowAddress(); }, "Address : 37"},
    };
    for (const auto& c : cases) {
        c.run();
        EXPECT_EQ(r.status.last(), c.text) << c.name;
    }
    const auto state = sim.state();
    // The IR answer "2.5" leaves 2 in the simulator's first ir setting and 0 in the second.
    EXPECT_EQ(state.setting("ir", 0), 2);
    EXPECT_EQ(state.setting("ir", 1), 0);
    // The last recall, index 7, leaves 8 as the recalled preset.
    EXPECT_EQ(state.setting("recalled"), 8);
    EXPECT_EQ(state.setting("master"), 1);
    EXPECT_EQ(state.setting("address"), 37);
    // Setting the address also changes the address the tool sends to and stores it in the settings
    // file, so later commands reach the amplifier at 37.
    EXPECT_EQ(r.m.DevAdr, "37");
    EXPECT_EQ(r.settings.ReadIniValue("ComSettings", "DevAdr", ""), "37");

    // Volume is held in tenths: 999 is shown as "99.9", just as the command line shows 355 as
    // "35.5".
    r.rec.volume = 999;
    EXPECT_TRUE(r.amp.update_volume());
    EXPECT_EQ(sim.state().setting("volume"), 999);
    EXPECT_EQ(volume_text(*r.view.volume), "99.9");
    r.rec.mute_line_right = true;
    EXPECT_TRUE(r.amp.update_gain());
    EXPECT_EQ(sim.state().slot("work", "mix", 1, 150), (std::vector<double>{0}));

    // "Com Address" only changes whom the tool talks to.
    r.prompter.answers.push_back("5");
    // ComAddress changes only the tool's target and its stored value; the amplifier still answers
    // to 37, so the request to 5 ends in "Timeout", then "No legal response".
    r.amp.ComAddress();
    EXPECT_EQ(r.m.DevAdr, "5");
    EXPECT_EQ(r.settings.ReadIniValue("ComSettings", "DevAdr", ""), "5");
    r.amp.VersionCheck();
    EXPECT_EQ(r.status.texts().back(), "No legal response");
    EXPECT_EQ(r.status.texts()[r.status.texts().size() - 2], "Timeout");
}

// Against a simulator that never replies, every command must fail with its own status text and
// within the time bound.
TEST(AmpLink, EveryCommandFailsOnASilentAmplifier) {
    AmpSim sim({"--silent"});
    Rig r(sim);
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string text;
    };
    const Case cases[] = {
        {"connect", [&] { EXPECT_FALSE(r.amp.Connect()); }, "No legal response"},
        {"version", [&] { r.amp.VersionCheck(); }, "No legal response"},
        {"show address", [&] { r.amp.ShowAddress(); }, "No legal response"},
        {"master", [&] { r.amp.MasterSlave(true); }, "No legal response - Master mode failed"},
        {"slave", [&] { r.amp.MasterSlave(false); }, "No legal response - Slave mode failed"},
        {"ir", [&] { r.prompter.answers.push_back("3"); r.amp.IRcontrol(); }, "No legal response"},
        {"lock", [&] { r.amp.SavePresetLockByte(1); }, "Preset Lock failed"},
        {"recall", [&] { r.amp.PresetRecall(0); }, "Preset 1 failed"},
        {"mute button", [&] { r.amp.Mute(); }, "Timeout"},
        {"power", [&] { r.amp.Power(); }, "Timeout"},
        {"volume", [&] { EXPECT_FALSE(r.amp.update_volume()); }, "Timeout"},
        {"set address", [&] { r.prompter.answers.push_back("3"); r.amp.SetAddress(); }, "No legal response"},
        {"gain", [&] { EXPECT_FALSE(r.amp.update_gain()); }, "No response"},
        {"download", [&] { EXPECT_FALSE(r.amp.DSPUpdate()); }, "Programming aborted"},
    };
    for (const auto& c : cases) {
        // Each case is timed on its own, so one slow command cannot hide behind a fast one.
        const auto start = std::chrono::steady_clock::now();
        c.run();
        EXPECT_EQ(r.status.last(), c.text) << c.name;
        // Two transactions at most, each bounded by the time limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s + kHangMargin) << c.name;
    }
    // The failed Connect leaves the view marked disconnected, and the failed address change leaves
    // the address at "0".
    EXPECT_EQ(r.view.connected, std::optional<bool>(false));
    EXPECT_EQ(r.m.DevAdr, "0");
}

// Runs a DSP Update against a faulty amplifier and returns the status texts.
struct FaultRun {
    // Whether DSPUpdate returned true.
    bool ok;
    std::vector<std::string> texts;
    // How many "Comm timeout" entries were shown in red.
    int red_comm_timeouts;
    // Frames the simulator recorded, minus the version request sent after a successful update.
    std::size_t frames;
    std::chrono::steady_clock::duration took;
};
// Each call gets a fresh simulator and rig, so fault options never carry over from one case to the
// next.
FaultRun update_against(const AmpSim::Options& options) {
    AmpSim sim(options);
    Rig r(sim);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = r.amp.DSPUpdate();
    const auto took = std::chrono::steady_clock::now() - start;
    // The follow-up request is sent only on success, which is why frames drops one only then.
    if (ok) r.amp.VersionCheck();  // the unmute has no reply: this shows it has arrived
    int red = 0;
    for (const auto& e : r.status.entries)
        red += e.text == "Comm timeout" && e.color == std::optional<StatusColor>(StatusColor::Red) ? 1 : 0;
    // sim.recorded() is read after the optional request, so the subtraction removes exactly that
    // request.
    return {ok, r.status.texts(), red, sim.recorded().size() - (ok ? 1 : 0), took};
}

// Each fault option stops or slows a DSP Update at a known point: after the mute, "--no-ack-after
// 5" records six writes and "--bad-ack-at 3" three, "--split" still completes all 112, and
// "--hangup-after 10" records ten frames in all.
TEST(AmpLink, FaultsEndInTheirDocumentedState) {
    const struct {
        AmpSim::Options options;
        bool ok;
        bool comm_timeout;
        std::size_t frames;  // as recorded: the mute, the writes, the unmute
    } cases[] = {
        {{"--no-ack-after", "5"}, false, true, 1 + 6},
        {{"--bad-ack-at", "3"}, false, false, 1 + 3},
        {{"--split"}, true, false, 1 + 112 + 1},
        {{"--hangup-after", "10"}, false, true, 10},
    };
    for (const auto& c : cases) {
        const FaultRun run = update_against(c.options);
        // The first option names the case in failure messages.
        const std::string name = c.options.front();
        EXPECT_EQ(run.ok, c.ok) << name;
        EXPECT_EQ(run.red_comm_timeouts, c.comm_timeout ? 1 : 0) << name;
        EXPECT_EQ(run.frames, c.frames) << name;
        if (!c.ok) {
            EXPECT_EQ(run.texts.back(), "Programming aborted") << name;
            // An abort must come within one time limit plus the margin, not after a wait on every
            // remaining frame.
            EXPECT_LT(run.took, 1s + kHangMargin) << name;
        } else {
            // The last text belongs to the version request, so the update's "Mute off" is second
            // from the end.
            EXPECT_EQ(run.texts[run.texts.size() - 2], "Mute off") << name;
        }
    }
}

// Replies that arrive in pieces are still read whole, and a device lost after one reply fails each
// later command within the time bound.
TEST(AmpLink, RepliesInPiecesAndALostDevice) {
    {
        AmpSim sim({"--split", "--product", "5"});
        Rig r(sim);
        EXPECT_TRUE(r.amp.Connect());
        EXPECT_EQ(r.view.product, "RQXI 740");
        r.amp.VersionCheck();
        EXPECT_EQ(r.status.last(), "release : 10");
    }
    {
        AmpSim sim({"--hangup-after", "1"});
        Rig r(sim);
        EXPECT_TRUE(r.amp.Connect());
        const auto start = std::chrono::steady_clock::now();
        r.amp.VersionCheck();
        EXPECT_EQ(r.status.last(), "No legal response");
        // After the hangup the open itself fails, which adds the single prompter message counted
        // below.
        r.amp.VersionCheck();  // the device is gone now: the port does not open
        EXPECT_EQ(r.status.last(), "No legal response");
        EXPECT_EQ(r.prompter.messages.size(), 1u);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s + kHangMargin);
    }
}

// ---------------------------------------------------------------------------
// The command line against the simulator.

zent::test::ProgramResult cli(const std::vector<std::string>& args) {
    // Runs the built command-line program with args and returns its exit status, standard output
    // and standard error.
    return zent::test::run_program(ZENT_CLI_PATH, args);
}

// The cases share one simulator and one settings file, so state carries forward: the volume set is
// reported by the next connect, the lock set decides which preset is refused, and the new address
// makes a plain version request fail.
TEST(AmpCli, ConnectAndEverydayCommands) {
    AmpSim sim({"--product", "3"});
    zent::test::TempDir dir;
    const std::vector<std::string> link{"--port", sim.port(), "--speed", "115200", "--settings",
                                        dir.file("setup.ini")};
    // args is taken by value, so appending the link options leaves each case's list unchanged.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), link.begin(), link.end());
        return cli(args);
    };
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"connect"}, 0, "RQX 740\n0.0\n"},
        {{"volume", "355"}, 0, "35.5\n"},
        {{"connect"}, 0, "RQX 740\n35.5\n"},
        {{"version"}, 0, "release : 10\n"},
        {{"mute", "on"}, 0, "Mute\n"},
        {{"mute"}, 0, "Mute off\n"},
        {{"power"}, 0, "Power Off\n"},
        {{"lock", "--set", "2"}, 0, "Preset Lock set\n"},
        {{"lock"}, 0, "2\n"},
        {{"preset", "2"}, 1, ""},
        {{"preset", "3"}, 0, "Preset 3 selected\n"},
        {{"ir", "1"}, 0, "IR settings changed\n"},
        {{"role", "slave"}, 0, "Slave mode selected\n"},
        {{"address"}, 0, "Address : 0\n"},
        {{"address", "--set", "12"}, 0, "Address Changed to : 12\n"},
        {{"version"}, 1, ""},  // the amplifier answers to 12 now
        {{"version", "--address", "12"}, 0, "release : 10\n"},
        {{"preset", "9"}, 2, ""},
        {{"role", "boss"}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto r = with(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.front() << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.front();
        // Failures exit with 1 and argument errors with 2; both print nothing on standard output
        // and put the program's name prefix on standard error.
        if (c.status != 0) {
            EXPECT_NE(r.err.find("zentdsp-cli: "), std::string::npos) << c.args.front();
        }
    }
    // connect stores the reported product in the settings file.
    EXPECT_NE(zent::test::read_file(dir.file("setup.ini")).find("Product=3"), std::string::npos);
}

// Splits on newlines; a final newline adds no empty last entry, so the frames output compares
// directly with hex_lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "frames" must print exactly the plans built in process for the same file, address and product,
// and "download" must send them after identifying the amplifier.
TEST(AmpCli, FramesAndDownloadOfADesign) {
    const std::string design = std::string(ZENT_SOURCE_DIR) + "/examples/edited.dsp";
    SetupRecord rec = SetupRecord::defaults();
    ASSERT_TRUE(files::load_setup_file(design, rec).ok);
    ModuleValues m;
    m.DevAdr = "3";
    m.ProductCode = 2;

    const auto frames = cli({"frames", design, "--address", "3", "--product", "2"});
    EXPECT_EQ(frames.status, 0) << frames.err;
    const auto update = lines_of(frames.out);
    EXPECT_EQ(update, hex_lines(dsp_update_plan(rec, m)));
    const auto preset = lines_of(cli({"frames", design, "--preset", "4", "--address", "3", "--product", "2"}).out);
    EXPECT_EQ(preset, hex_lines(preset_plan(rec, m, 4)));
    ASSERT_EQ(update.size(), 112u);
    ASSERT_EQ(preset.size(), 88u);

    // download identifies the amplifier (the status request) before it sends.
    const std::string identify = "05 03 00 C8 D0";
    const struct {
        std::vector<std::string> sim_options;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> recorded;
    } cases[] = {
        {{}, {}, 0, update},
        {{}, {"--preset", "4"}, 0, preset},
        {{"--no-ack-after", "20"}, {}, 1, std::vector<std::string>(update.begin(), update.begin() + 21)},
        {{"--silent"}, {"--preset", "4"}, 1, {}},
    };
    for (const auto& c : cases) {
        auto options = c.sim_options;
        // The simulator is given the same address and product as the command line, so it answers
        // the frames sent to address 3.
        options.insert(options.end(), {"--address", "3", "--product", "2"});
        AmpSim sim(options);
        std::vector<std::string> args{"download", design, "--port", sim.port(), "--speed", "115200", "--address", "3",
                                      "--product", "2", "--settings", sim.folder().file("setup.ini")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.status == 0) {
            EXPECT_NE(r.err.find("writing done"), std::string::npos) << r.err;
            const std::string total = std::to_string(c.recorded.size());
            EXPECT_NE(r.err.find("written " + total + " of " + total + "\n"), std::string::npos);
        } else if (c.recorded.empty()) {
            EXPECT_NE(r.err.find("zentdsp-cli: No legal response"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("zentdsp-cli: Programming aborted"), std::string::npos) << r.err;
        }
        // The command line ends only once its last frame has left the port,
        // so the mutes around a working-memory download are all recorded.
        auto recorded = sim.recorded();
        ASSERT_GE(recorded.size(), 1u);
        EXPECT_EQ(recorded.front(), identify);
        if (c.recorded.empty()) {
            // Nothing but the identification reaches an amplifier that does not answer.
            for (const auto& f : recorded) EXPECT_EQ(f, identify);
            continue;
        }
        recorded.erase(recorded.begin());
        // Only a working-memory download, given no extra arguments, is framed by mutes; a preset
        // download sends its writes bare.
        const bool mutes = c.args.empty();
        if (mutes) {
            ASSERT_GE(recorded.size(), 1u);
            EXPECT_EQ(recorded.front(), "06 03 00 74 01 7E");
            recorded.erase(recorded.begin());
        }
        if (mutes && c.status == 0) {
            // The unmute has no reply: wait for it to be recorded via a request.
            const auto v = cli({"version", "--port", sim.port(), "--address", "3", "--settings",
                                sim.folder().file("setup.ini")});
            EXPECT_EQ(v.status, 0) << v.err;
            // Now: the identification, the mute, the writes, the unmute, the request.
            recorded = sim.recorded();
            // Identification, mute, N writes, unmute, and the version command's request make N + 4
            // frames; the unmute sits at index N + 2.
            ASSERT_EQ(recorded.size(), 2 + c.recorded.size() + 2);
            EXPECT_EQ(recorded[2 + c.recorded.size()], "06 03 00 74 00 7D");
            // Dropping the first two and the last two frames leaves exactly the writes.
            recorded = std::vector<std::string>(recorded.begin() + 2, recorded.end() - 2);
        }
        // For the aborted run this leaves the first 21 writes and nothing after them, so no unmute
        // may follow an abort.
        EXPECT_EQ(recorded, c.recorded);
    }
}

// frames and download send the tables designed from the file's parameters at
// the product's rate; --as-stored sends them as the file holds them.
TEST(AmpCli, TablesAreDesignedAtTheProductsRateUnlessAsStored) {
    const std::string design = std::string(ZENT_SOURCE_DIR) + "/examples/edited.dsp";
    SetupRecord stored = SetupRecord::defaults();
    ASSERT_TRUE(files::load_setup_file(design, stored).ok);
    // A copy redesigned at kFsSlow gives the tables expected for product 5, whose frames must
    // differ from the stored ones.
    SetupRecord slow = stored;
    dsp::design_tables_at(slow, kFsSlow);
    ModuleValues m;
    m.ProductCode = 5;

    const auto frames = [&](std::vector<std::string> extra) {
        std::vector<std::string> args{"frames", design};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return lines_of(r.out);
    };
    const auto designed5 = frames({"--product", "5"});
    EXPECT_EQ(designed5, hex_lines(dsp_update_plan(slow, m)));
    EXPECT_EQ(frames({"--product", "5", "--as-stored"}), hex_lines(dsp_update_plan(stored, m)));
    EXPECT_NE(designed5, frames({"--product", "5", "--as-stored"}));
    // The example was made at 103760 Hz: designing it there changes nothing.
    EXPECT_EQ(frames({"--product", "2"}), frames({"--product", "2", "--as-stored"}));

    // download takes the rate of the product the amplifier reports.
    AmpSim sim({"--product", "5"});
    // No product is given here, so the rate comes from the product the simulator reports, 5.
    const auto r = cli({"download", design, "--port", sim.port(), "--speed", "115200", "--settings",
                        sim.folder().file("setup.ini")});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto recorded = sim.recorded();
    // The identification goes to address 0, the default when no address is given.
    EXPECT_EQ(recorded.front(), "05 00 00 C8 CD");  // identified before anything is sent
    // The redesigned frames must appear in order as one unbroken run among the recorded frames.
    EXPECT_NE(std::search(recorded.begin(), recorded.end(), designed5.begin(), designed5.end()), recorded.end());
}

// "ports" lists COM1 to COM16 with their devices; an entry under "Ports" in the settings replaces
// the default for that number.
TEST(AmpCli, PortsListsTheMapping) {
    zent::test::TempDir dir;
    Settings settings(dir.file("setup.ini"));
    settings.WriteIniValue("Ports", "COM2", "/tmp/ttyAMP");
    const auto r = cli({"ports", "--settings", dir.file("setup.ini")});
    EXPECT_EQ(r.status, 0) << r.err;
    // 43 characters cover "COM1 /dev/ttyS0\n" (16), "COM2 /tmp/ttyAMP\n" (17) and "COM3 /dev/"
    // (10), so COM2 shows the configured path between two defaults.
    EXPECT_EQ(r.out.substr(0, 43), "COM1 /dev/ttyS0\nCOM2 /tmp/ttyAMP\nCOM3 /dev/");
    EXPECT_NE(r.out.find("\nCOM16 /dev/ttyACM3\n"), std::string::npos);
}

TEST(AmpCli, FailuresExitWithOne) {
    AmpSim sim({"--silent"});
    // A silent amplifier makes connect exit with 1 and print nothing on standard output.
    const auto r = cli({"connect", "--port", sim.port(), "--settings", sim.folder().file("setup.ini")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("zentdsp-cli: No legal response"), std::string::npos) << r.err;

    const auto missing = cli({"connect", "--port", sim.folder().file("nothing-here"), "--settings",
                              sim.folder().file("setup.ini")});
    EXPECT_EQ(missing.status, 1);
    // Given a path with --port, the message names the path alone, without the "COM1 (...)" form
    // the window's messages use.
    const std::string expected = "Comm Port not available! - " + sim.folder().file("nothing-here") + ": no such device";
    EXPECT_NE(missing.err.find(expected + "\n"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zent::link
