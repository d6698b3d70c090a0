// Automatic equalization of the example measurement: the time of a fit of 6
// and of 8 sections, with the remaining error of the greedy start alone and
// of the whole fit as counters.
#include <benchmark/benchmark.h>

#include "dsp/autoeq.h"
#include "files/atomic_write.h"
#include "files/measurement.h"

namespace {

zent::dsp::Curve example_measurement() {
    const auto bytes = zent::files::read_whole_file(ZENT_EXAMPLES_DIR "/measurement.txt");
    const auto parsed = zent::files::parse_measurement(bytes.value_or(""));
    return {parsed.points.freq, parsed.points.level};
}

void BM_FitExampleMeasurement(benchmark::State& state) {
    const zent::dsp::Curve m = example_measurement();
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<zent::dsp::FitSection> block(n, zent::dsp::FitSection{0, 1000, 0, 1, false});
    zent::dsp::FitOptions o;
    zent::dsp::FitResult r;
    for (auto _ : state) {
        r = zent::dsp::fit_block(m, {}, block, o);
        benchmark::DoNotOptimize(r.error_after);
    }
    state.counters["error_before_dB"] = r.error_before;
    state.counters["error_greedy_dB"] = r.error_greedy;
    state.counters["error_after_dB"] = r.error_after;
    state.counters["evaluations"] = r.evaluations;
}
BENCHMARK(BM_FitExampleMeasurement)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
