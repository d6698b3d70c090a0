// What one slider step costs in an editor window while the user drags it:
// the section is redesigned and the graph drawn again (the edit), and the
// graph widget repaints the stored picture (the paint, no recomputation).
#include <QApplication>
#include <QImage>
#include <QSlider>
#include <benchmark/benchmark.h>

#include "dsp/coef_updates.h"
#include "graphs/graphs.h"
#include "graphs/qt/picture_widget.h"
#include "ui/crossover_form.h"
#include "ui/equalizer_main_form.h"

namespace {

zent::SetupRecord designed() {
    zent::SetupRecord rec = zent::SetupRecord::defaults();
    for (int i = 0; i < zent::kMainDriverSections; ++i) rec.Eq_main_left_type_v[i] = 1;
    zent::dsp::design_all(rec, 0);
    return rec;
}

void BM_MainDriverFrequencySliderStep(benchmark::State& state) {
    zent::SetupRecord rec = designed();
    zent::ModuleValues mod;
    zent::ui::Equalizermainform form(rec, mod);
    auto* slider = form.findChild<QSlider*>("HScroll_Ch_Fr_4");
    int pos = 1000;
    for (auto _ : state) {
        pos = pos >= 19000 ? 1000 : pos + 7;
        slider->setValue(pos);
    }
    benchmark::DoNotOptimize(rec.Eq_main_left_v);
}
BENCHMARK(BM_MainDriverFrequencySliderStep)->Unit(benchmark::kMicrosecond);

// A drag as the user sees it: each step redesigns, redraws and repaints.
void BM_MainDriverDragStepWithRepaint(benchmark::State& state) {
    zent::SetupRecord rec = designed();
    zent::ModuleValues mod;
    zent::ui::Equalizermainform form(rec, mod);
    auto* slider = form.findChild<QSlider*>("HScroll_Ch_G_2");
    auto* pct = form.findChild<zent::graphs::PictureWidget*>("Pct_Eq");
    QImage target(pct->size(), QImage::Format_RGB32);
    int pos = -120;
    for (auto _ : state) {
        pos = pos >= 120 ? -120 : pos + 1;
        slider->setValue(pos);
        pct->render(&target);
    }
}
BENCHMARK(BM_MainDriverDragStepWithRepaint)->Unit(benchmark::kMicrosecond);

void BM_EqualizerGraphDrawOnly(benchmark::State& state) {
    zent::SetupRecord rec = designed();
    for (auto _ : state) {
        auto pic = zent::graphs::draw_eq_graph(zent::graphs::EqWindow::MainDriver, rec.Eq_main_left_v, 4, 12,
                                               rec.MainEq_bot, rec.Fs, zent::graphs::measurement_of(rec));
        benchmark::DoNotOptimize(pic);
    }
}
BENCHMARK(BM_EqualizerGraphDrawOnly)->Unit(benchmark::kMicrosecond);

void BM_EqualizerGraphRepaint(benchmark::State& state) {
    zent::SetupRecord rec = designed();
    zent::ModuleValues mod;
    zent::ui::Equalizermainform form(rec, mod);
    auto* pct = form.findChild<zent::graphs::PictureWidget*>("Pct_Eq");
    QImage target(pct->size(), QImage::Format_RGB32);
    for (auto _ : state) pct->render(&target);
}
BENCHMARK(BM_EqualizerGraphRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
