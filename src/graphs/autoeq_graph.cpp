/*
 * Draws the automatic-equalization preview on an editor-style axis. It draws the measurement
 * relative to its mean over [f_low, f_high], then the target, then the measurement through the
 * fitted sections once any exist. Without a measurement, only the axes are drawn.
 */
#include "graphs/autoeq_graph.h"

#include <cmath>

#include "dsp/response.h"
#include "graphs/graphs.h"

namespace zent::graphs {

namespace {
// One level range is passed to both the axes and map_y, so the grid and the curves line up.
constexpr int kTop = 12, kBottom = -24;
constexpr PictureSize kSize{13000, 7000};
}  // namespace

Picture draw_fit_preview(const FitPreview& p) {
    Picture pic;
    pic.width = kSize.width;
    pic.height = kSize.height;
    const PlotFrame fr = editor_frame(pic.width, pic.height);
    draw_editor_axes(pic, fr, kTop, kBottom);
    if (!p.measurement || p.measurement->freq.empty()) return pic;

    // Mean level of the measurement over the range: the axis' 0 dB.
    double mean = 0.0;
    int n = 0;
    const auto& sweep = dsp::sweep_frequencies();
    for (double f : sweep) {
        if (f < p.f_low || f > p.f_high) continue;
        mean += p.measurement->at(f);
        ++n;
    }
    // If no sweep point lies in range, n stays 0 and the mean stays 0, and every polyline draws
    // nothing.
    if (n > 0) mean /= n;

    // Joins consecutive in-range sweep points, starting at the first point rather than at the
    // plot's corner.
    auto polyline = [&](Rgb color, auto level) {
        bool first = true;
        double px = 0, py = 0;
        for (double f : sweep) {
            if (f < p.f_low || f > p.f_high) continue;
            const double x = fr.left + map_x(fr, f);
            const double y = fr.top + map_y(fr, level(f), kTop, kBottom);
            if (!first) pic.line(px, py, x, y, color);
            first = false;
            px = x;
            py = y;
        }
    };
    polyline(kMeasColor, [&](double f) { return p.measurement->at(f) - mean; });
    if (p.target) polyline(kFitTargetColor, [&](double f) { return p.target->at(f); });
    if (!p.sections.empty()) {
        // The mean cancels, leaving measurement + block − offset_dB. For example, 80 dB measured
        // with a −4 dB block and a 70 dB offset plots at 6 dB.
        polyline(kFitResultColor, [&](double f) {
            return p.measurement->at(f) - mean + dsp::fit_block_level_dB(p.sections, f, p.fs, true) -
                   (p.offset_dB - mean);
        });
    }
    return pic;
}

}  // namespace zent::graphs
