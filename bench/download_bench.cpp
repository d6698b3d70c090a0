// A default "DSP Update" against the amplifier simulator, which paces every
// byte at the line speed. Reports the wall time of the download divided by
// its wire time (every byte sent and received, 10 bits a byte): how much the
// tool adds on top of what the line itself takes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

#include "link/amp_controller.h"
#include "link/com_link.h"
#include "link/qt/qt_serial_port.h"
#include "link/writes.h"
#include "support/ampsim_fixture.h"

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

    // Wire bytes of one update: mute on, every write and its two-byte
    // acknowledge, mute off.
    std::size_t bytes = 6 + 6;
    const auto plan = dsp_update_plan(rec, m);
    for (const auto& w : plan) bytes += w.frame.size() + 2;
    const double wire_seconds = static_cast<double>(bytes) * 10.0 / baud;

    double wall_seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!amp.DSPUpdate()) {
            state.SkipWithError("the download was aborted");
            return;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        wall_seconds += took.count();
        // Let the unmute reach the amplifier before the next round is timed.
        amp.VersionCheck();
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

BENCHMARK(BM_DspUpdate)
    ->ArgName("baud")
    ->Arg(115200)
    ->Arg(9600)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
