// What the main window costs when an editor window closes: the seven overview
// pictures drawn from the record and painted (RedrawOverview plus the
// repaint), and the start-up of the whole window.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "dsp/coef_updates.h"
#include "graphs/qt/picture_widget.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"

namespace {

zent::ui::MainWindowOptions options(const zent::test::TempDir& dir) {
    zent::ui::MainWindowOptions o;
    o.settings_path = dir.file("setup.ini");
    o.log_path = dir.file("Log.txt");
    o.resolver = [](std::uint8_t) { return std::string(); };  // no ports
    return o;
}

void BM_RedrawOverviewAndPaint(benchmark::State& state) {
    zent::test::TempDir dir;
    zent::ui::ZentMain window(options(dir));
    for (int i = 0; i < zent::kGlobalSections; ++i) window.rec.Eq_glob_type_v[i] = 1;
    zent::dsp::design_all(window.rec, 0);
    window.show();
    const auto pictures = window.findChildren<zent::graphs::PictureWidget*>();
    for (auto _ : state) {
        window.RedrawOverview();
        for (auto* p : pictures) p->repaint();
    }
}
BENCHMARK(BM_RedrawOverviewAndPaint)->Unit(benchmark::kMillisecond);

void BM_StartUp(benchmark::State& state) {
    zent::test::TempDir dir;
    for (auto _ : state) {
        zent::ui::ZentMain window(options(dir));
        benchmark::DoNotOptimize(window.rec.Fs);
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace
