// What a redraw costs: designing every table, evaluating and drawing the main
// window's seven overview pictures and the total window, and one cascade over
// the sweep alone. The seven pictures together have to fit well within one
// display frame (16 ms).
#include <benchmark/benchmark.h>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/sweep.h"
#include "graphs/graphs.h"
#include "model/setup_record.h"

namespace {

using namespace zent;

// A design with every block in use, so no section is a trivial pass-through.
SetupRecord busy_record() {
    SetupRecord r = SetupRecord::defaults();
    r.Cross_freq_main = 2000;
    r.Cross_freq_line = 2000;
    r.Cross_ord_main = 3;
    r.Cross_ord_line = 3;
    r.Cross_type_main = 0;
    r.Cross_type_line = 1;
    const auto fill = [](ParamArray& type, ParamArray& freq, ParamArray& gain, ParamArray& q, int n) {
        for (int s = 0; s < n; ++s) {
            type[s] = 1;
            freq[s] = 50.0 * (s + 1) * (s + 1);
            gain[s] = (s % 2 ? -4.0 : 3.0);
            q[s] = 1.2;
        }
    };
    fill(r.Eq_glob_type_v, r.Eq_glob_freq_v, r.Eq_glob_gain_v, r.Eq_glob_Q_v, kGlobalSections);
    fill(r.Eq_main_left_type_v, r.Eq_main_left_freq_v, r.Eq_main_left_gain_v, r.Eq_main_left_Q_v,
         kMainDriverSections);
    fill(r.Eq_main_right_type_v, r.Eq_main_right_freq_v, r.Eq_main_right_gain_v, r.Eq_main_right_Q_v,
         kMainDriverSections);
    fill(r.Eq_line_left_type_v, r.Eq_line_left_freq_v, r.Eq_line_left_gain_v, r.Eq_line_left_Q_v,
         kLineDriverSections);
    fill(r.Eq_line_right_type_v, r.Eq_line_right_freq_v, r.Eq_line_right_gain_v, r.Eq_line_right_Q_v,
         kLineDriverSections);
    r.Eq_mainvoice_gain_v[0] = 4;
    r.main_link = false;  // unlinked: every right table is evaluated on its own
    r.line_link = false;
    dsp::design_all(r, 0);
    return r;
}

void BM_DesignAll(benchmark::State& state) {
    SetupRecord r = busy_record();
    for (auto _ : state) {
        dsp::design_all(r, 0);
        benchmark::DoNotOptimize(r.Eq_glob_v.values.data());
    }
}
BENCHMARK(BM_DesignAll)->Unit(benchmark::kMicrosecond);

void BM_SevenOverviewPictures(benchmark::State& state) {
    const SetupRecord r = busy_record();
    for (auto _ : state) {
        graphs::OverviewPictures p = graphs::draw_overview(r);
        benchmark::DoNotOptimize(p.line_total.items.data());
    }
}
BENCHMARK(BM_SevenOverviewPictures)->Unit(benchmark::kMillisecond);

void BM_TotalWindow(benchmark::State& state) {
    const SetupRecord r = busy_record();
    for (auto _ : state) {
        graphs::Picture p = graphs::draw_total_graph(r);
        benchmark::DoNotOptimize(p.items.data());
    }
}
BENCHMARK(BM_TotalWindow)->Unit(benchmark::kMillisecond);

// Everything an editor's closing costs: design every table, then the seven
// overview pictures and the total window.
void BM_FullRedraw(benchmark::State& state) {
    SetupRecord r = busy_record();
    for (auto _ : state) {
        dsp::design_all(r, 0);
        graphs::OverviewPictures p = graphs::draw_overview(r);
        graphs::Picture t = graphs::draw_total_graph(r);
        benchmark::DoNotOptimize(p.line_total.items.data());
        benchmark::DoNotOptimize(t.items.data());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_CrossoverEditorGraph(benchmark::State& state) {
    const SetupRecord r = busy_record();
    for (auto _ : state) {
        graphs::Picture p = graphs::draw_crossover_graph(r.Cross_main_v, r.Cross_line_v, false,
                                                         graphs::kCrossoverTop, r.Cross_bot, r.Fs);
        benchmark::DoNotOptimize(p.items.data());
    }
}
BENCHMARK(BM_CrossoverEditorGraph)->Unit(benchmark::kMillisecond);

// One cascade (the eight main-driver sections: parametric at 50 (s+1)^2 Hz,
// +3 / -4 dB alternating, Q 1.2) over the 429-point sweep, as the response
// engine evaluates every curve. bench/sosfreqz_ratio.sh runs the same
// sections through scipy.
void BM_OneCascadeOverTheSweep(benchmark::State& state) {
    const SetupRecord r = busy_record();
    const dsp::Sweep& sweep = dsp::Sweep::standard(r.Fs);
    const std::vector<CoefSet> rows = dsp::table_rows(r.Eq_main_left_v, 0, kMainDriverSections - 1);
    std::vector<double> levels(sweep.size());
    for (auto _ : state) {
        dsp::cascade_levels(sweep, rows, levels);
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneCascadeOverTheSweep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
