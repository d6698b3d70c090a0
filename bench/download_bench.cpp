// A default "DSP Update" against the amplifier simulator, which paces every
// byte at the line speed, three ways in one run: through the link layer,
// through the main window (offscreen, the window shown), and by a minimal C
// stop-and-wait sender (stop_and_wait.c) that marks the floor. Each reports
// the wall time of the download divided by its wire time (every byte sent
// and received, 10 bits a byte): how much it adds on top of what the line
// itself takes.
// First: the fixture has a member named like Qt's "slots" keyword.
#include "support/ampsim_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <functional>

#include "link/amp_controller.h"
#include "link/com_link.h"
#include "link/qt/qt_serial_port.h"
#include "link/writes.h"
#include "stop_and_wait.h"
#include "ui/main_window.h"

namespace {

using namespace zent;
using namespace zent::link;

class QuietStatus : public StatusSink {
public:
    void set_status(const std::string&, std::optional<StatusColor>) override {}
};
class NoPrompts : public Prompter {
public:
    void message(const std::string&) override {}
    std::optional<std::string> input(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

std::uint8_t speed_code(int baud) { return baud == 115200 ? kSpeed115200 : baud == 57600 ? kSpeed57600 : kSpeed9600; }

const Bytes kMuteOn{6, 0, 0, 116, 1, 123};
const Bytes kMuteOff{6, 0, 0, 116, 0, 122};

// Times `update` (one DSP Update, false when it failed) and reports the
// figures; `settle` runs untimed after each round.
void measure(benchmark::State& state, int baud, const std::function<bool()>& update,
             const std::function<void()>& settle) {
    ModuleValues m;
    const auto plan = dsp_update_plan(SetupRecord::defaults(), m);
    // Wire bytes of one update: mute on, every write and its two-byte
    // acknowledge, mute off.
    std::size_t bytes = kMuteOn.size() + kMuteOff.size();
    for (const auto& w : plan) bytes += w.frame.size() + 2;
    const double wire_seconds = static_cast<double>(bytes) * 10.0 / baud;

    double wall_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!update()) {
            state.SkipWithError("the download was aborted");
            return;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        wall_seconds += took.count();
        settle();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["wire_s"] = wire_seconds;
    state.counters["wall_s"] = wall_seconds / n;
    state.counters["wall_per_wire"] = wall_seconds / n / wire_seconds;
    state.counters["bytes"] = static_cast<double>(bytes);
    // What each write costs beyond its wire time, the opening and closing of
    // the port around the download spread over the writes.
    state.counters["extra_us_per_write"] = (wall_seconds / n - wire_seconds) * 1e6 / static_cast<double>(plan.size());
}

void BM_DspUpdate(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    zent::test::AmpSim sim({"--baud", std::to_string(baud)});
    zent::test::TempDir dir;
    SetupRecord rec = SetupRecord::defaults();
    ModuleValues m;
    m.ComPort = 1;
    m.ComSpeed = speed_code(baud);
    m.DevAdr = "0";
    Settings settings(dir.file("setup.ini"));
    TrafficLog log(dir.file("Log.txt"));
    QtSerialPort port;
    QuietStatus status;
    NoPrompts prompter;
    AmpView view;
    const std::string device = sim.port();
    ComLink com(port, [&](std::uint8_t) { return device; }, prompter, log);
    AmpController amp(rec, m, settings, com, status, prompter, view);
    // The unmute has no reply: a version check shows it has reached the
    // amplifier before the next round is timed.
    measure(
        state, baud, [&] { return amp.downloads.DSPUpdate().succeeded(); }, [&] { amp.commands.VersionCheck(); });
}

void BM_WindowDspUpdate(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    zent::test::AmpSim sim({"--baud", std::to_string(baud)});
    zent::test::TempDir dir;
    ui::MainWindowOptions o;
    o.settings_path = dir.file("setup.ini");
    o.log_path = dir.file("Log.txt");
    const std::string device = sim.port();
    o.resolver = [device](std::uint8_t) { return device; };
    ui::ZentMain window(o);
    NoPrompts prompter;
    window.setPrompter(&prompter);
    window.mod.ComPort = 1;
    window.mod.ComSpeed = speed_code(baud);
    window.show();
    window.findChild<QPushButton*>("Cmd_Get_Product")->click();
    QPushButton* update = window.findChild<QPushButton*>("Serial_load");
    QStringList statuses;
    QObject::connect(&window, &ui::ZentMain::statusChanged, [&](const QString& t) { statuses << t; });
    measure(
        state, baud,
        [&] {
            statuses.clear();
            update->click();
            return statuses.contains("writing done");
        },
        [&] { window.findChild<QPushButton*>("Cmd_Get_Product")->click(); });
}

void BM_MinimalSender(benchmark::State& state) {
    const int baud = static_cast<int>(state.range(0));
    zent::test::AmpSim sim({"--baud", std::to_string(baud)});
    ModuleValues m;
    std::vector<Bytes> frames{kMuteOn};
    for (const auto& w : dsp_update_plan(SetupRecord::defaults(), m)) frames.push_back(w.frame);
    frames.push_back(kMuteOff);
    std::vector<const unsigned char*> data;
    std::vector<std::size_t> lengths;
    for (const auto& f : frames) {
        data.push_back(f.data());
        lengths.push_back(f.size());
    }
    const Bytes version{5, 0, 0, 68, 73};  // read the release: three bytes back
    const unsigned char* version_data = version.data();
    const std::size_t version_length = version.size();
    measure(
        state, baud,
        [&] { return zent_stop_and_wait(sim.port().c_str(), baud, data.data(), lengths.data(), data.size()) == 0; },
        [&] { zent_stop_and_wait(sim.port().c_str(), baud, &version_data, &version_length, 1); });
}

// Enough rounds for a stable median; the table shows the aggregates only.
void rounds(benchmark::internal::Benchmark* b) {
    b->ArgName("baud")->Arg(115200)->Arg(9600)->Iterations(2)->Repetitions(5)->DisplayAggregatesOnly(true);
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_MinimalSender)->Apply(rounds);
BENCHMARK(BM_DspUpdate)->Apply(rounds);
BENCHMARK(BM_WindowDspUpdate)->Apply(rounds);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
