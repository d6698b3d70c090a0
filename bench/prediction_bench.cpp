// What the acoustic prediction costs: reading a million-line measurement,
// predicting one side from the two example drivers (with their phase, and
// with the phase derived from the magnitude), and the alignment search. The
// prediction and the search each have to stay well below a display frame
// (16 ms); the million-line file has to import in well under a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "dsp/prediction.h"
#include "files/measurement.h"
#include "files/setup_file.h"

namespace {

using namespace zent;

std::string example(const char* name) { return std::string(ZENT_EXAMPLES_DIR) + "/" + name; }

struct Example {
    SetupRecord rec = SetupRecord::defaults();
    dsp::DriverMeasurement main, line;
    Example() {
        (void)files::load_setup_file(example("two-way.dsp"), rec);
        main = files::driver_measurement(files::read_measurement_file(example("main-driver.frd")).points);
        line = files::driver_measurement(files::read_measurement_file(example("line-driver.frd")).points);
    }
};

void BM_ParseMillionLines(benchmark::State& state) {
    std::string text = "* Freq(Hz) SPL(dB) Phase(degrees)\n";
    char buf[96];
    for (int i = 0; i < 1000000; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "%.6f %.3f %.2f\n", 10.0 + i * 0.02, 80.0 + (i % 97) * 0.01,
                                    -180.0 + (i % 360));
        text.append(buf, static_cast<std::size_t>(n));
    }
    for (auto _ : state) {
        auto r = files::parse_measurement(text, files::kMaxFilePoints);
        if (!r.ok || r.points.size() != 1000000) state.SkipWithError("not imported");
        benchmark::DoNotOptimize(r);
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ParseMillionLines)->Unit(benchmark::kMillisecond);

void BM_PredictSide(benchmark::State& state) {
    const Example ex;
    for (auto _ : state) benchmark::DoNotOptimize(dsp::predict_side(ex.rec, stage::Side::Left, &ex.main, &ex.line));
}
BENCHMARK(BM_PredictSide)->Unit(benchmark::kMillisecond);

void BM_PredictSideMinimumPhase(benchmark::State& state) {
    Example ex;
    ex.main.phase_deg.clear();
    ex.line.phase_deg.clear();
    for (auto _ : state) benchmark::DoNotOptimize(dsp::predict_side(ex.rec, stage::Side::Left, &ex.main, &ex.line));
}
BENCHMARK(BM_PredictSideMinimumPhase)->Unit(benchmark::kMillisecond);

void BM_ProposeAlignment(benchmark::State& state) {
    const Example ex;
    for (auto _ : state)
        benchmark::DoNotOptimize(dsp::propose_alignment(ex.rec, stage::Side::Left, &ex.main, &ex.line));
}
BENCHMARK(BM_ProposeAlignment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
