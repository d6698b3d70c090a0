#include "graphs/graphs.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "dsp/check.h"
#include "dsp/fixed_format.h"
#include "dsp/response.h"
#include "dsp/smoothing.h"
#include "dsp/sweep.h"
#include "model/numbers.h"

namespace zent::graphs {

namespace {

using Rows = std::vector<CoefSet>;

Rows rows_of(const CoefTable& table, int first, int last) { return dsp::table_rows(table, first, last); }

// A bottom at or above top (only a file can bring one) would divide by zero;
// such an axis is drawn six dB deep instead.
int axis_bottom(int top, int bottom) { return bottom < top ? bottom : top - 6; }

const double kLog10 = std::log(10.0);
const double kDecades = std::log(100000.0) - std::log(10.0);

PlotFrame make_frame(double left, double top, double pw, double ph) {
    PlotFrame fr;
    fr.left = left;
    fr.top = top;
    fr.pw = pw;
    fr.ph = ph;
    fr.x50 = round_half_even(pw * (std::log(50000.0) - kLog10) / kDecades);
    return fr;
}

// The last point of one curve, as offsets inside the plot. Every curve starts
// at the plot's top-left corner.
struct Pen {
    double x = 0;
    double y = 0;
};

class Plot {
public:
    Plot(Picture& pic, const PlotFrame& fr, int top, int bottom)
        : pic_(pic), fr_(fr), top_(top), bottom_(axis_bottom(top, bottom)) {}

    [[nodiscard]] double x(double f) const { return map_x(fr_, f); }
    [[nodiscard]] double y(double level) const { return map_y(fr_, level, top_, bottom_); }

    void segment(Pen& pen, double x, double y, Rgb c) {
        pic_.line(fr_.left + pen.x, fr_.top + pen.y, fr_.left + x, fr_.top + y, c);
        pen = {x, y};
    }
    void dot(double x, double y, Rgb c) { pic_.dot(fr_.left + x, fr_.top + y, c); }
    void line(double x1, double y1, double x2, double y2, Rgb c) {
        pic_.line(fr_.left + x1, fr_.top + y1, fr_.left + x2, fr_.top + y2, c);
    }

    // Every other segment of a polyline through the levels: the dashed
    // curve of the realised coefficients beside the designed one.
    void dashed(const dsp::Sweep& sweep, const std::vector<double>& levels, Rgb c) {
        const auto& f = sweep.freqs();
        for (std::size_t i = 1; i < levels.size(); i += 2) line(x(f[i - 1]), y(levels[i - 1]), x(f[i]), y(levels[i]), c);
    }

    // One polyline over the sweep through the given levels.
    void curve(const dsp::Sweep& sweep, const std::vector<double>& levels, Rgb c) {
        Pen pen;
        const auto& f = sweep.freqs();
        for (std::size_t i = 0; i < levels.size(); ++i) segment(pen, x(f[i]), y(levels[i]), c);
    }

    // Vertical grid: 10, 20, ..., 100 times 1, 10, 100, 1000 Hz, limited to
    // X50, so the lines above 50 kHz fall onto the frame's right edge.
    void vertical_grid() {
        for (double factor : {1.0, 10.0, 100.0, 1000.0}) {
            for (int m = 10; m <= 100; m += 10) {
                const double gx = std::min(x(m * factor), fr_.x50);
                pic_.line(fr_.left + gx, fr_.top, fr_.left + gx, fr_.top + fr_.ph, kGridColor);
            }
        }
    }

    void frame() {
        const double l = fr_.left, t = fr_.top, r = fr_.left + fr_.x50, b = fr_.top + fr_.ph;
        pic_.line(l, t, r, t, kWhite);
        pic_.line(r, t, r, b, kWhite);
        pic_.line(r, b, l, b, kWhite);
        pic_.line(l, b, l, t, kWhite);
    }

    // Horizontal lines every `step` dB inside the frame (not at top and
    // bottom, which the frame draws). A label's top-left corner sits at
    // (5, yn) in the left margin, so the text stands just above its line at
    // top margin + yn.
    void level_grid(int step, Rgb c, const char* unit, bool labels) {
        const double steps = static_cast<double>(top_ - bottom_) / step;
        for (int n = 1; n <= steps - 1; ++n) {
            const double yn = n * fr_.ph / steps;
            if (labels) pic_.text(5, yn, print_number_text(top_ - step * n) + unit, kWhite);
            pic_.line(fr_.left, fr_.top + yn, fr_.left + fr_.x50, fr_.top + yn, c);
        }
    }

    // The decade labels 10, 100, 1000, 10000 followed by "Hz" under the frame.
    void frequency_labels() {
        for (int k = 0; k < 4; ++k) {
            pic_.text(fr_.left + k * fr_.pw / 4 - 200, fr_.top + fr_.ph, print_number_text(std::pow(10.0, k + 1)) + "Hz",
                      kWhite);
        }
    }

    // Grid, labels and frame of an editor graph or the total window.
    void editor_axes() {
        vertical_grid();
        frequency_labels();
        frame();
        level_grid(2, kFineGridColor, "", false);
        level_grid(6, kGridColor, "dB", true);
    }

    // Grid, labels and frame of an overview picture: 6 dB grid only, labels
    // without unit, no frequency labels.
    void overview_axes() {
        vertical_grid();
        frame();
        level_grid(6, kGridColor, "", true);
    }

private:
    Picture& pic_;
    PlotFrame fr_;
    int top_;
    int bottom_;
};

Picture blank(PictureSize size) {
    Picture pic;
    pic.width = size.width;
    pic.height = size.height;
    return pic;
}

// One overview picture with the polylines of `curves`, each given as the
// sections whose cascade is the curve.
struct Curve {
    Rows sections;
    Rgb color;
};

Curve curve_of(const std::vector<dsp::ChainBlock>& chain, Rgb color) { return {dsp::chain_sections(chain), color}; }

Curve curve_of(const CoefTable& table, int first, int last, Rgb color) { return {rows_of(table, first, last), color}; }

// The sections as the amplifier rounds them.
std::vector<CoefSet> realised_rows(std::vector<CoefSet> rows) {
    for (CoefSet& c : rows) c = dsp::realise(c).set;
    return rows;
}

Picture overview(const SetupRecord& rec, int top, int bottom, const std::vector<Curve>& curves) {
    Picture pic = blank(kOverviewSize);
    Plot plot(pic, overview_frame(pic.width, pic.height), top, bottom);
    plot.overview_axes();
    const dsp::Sweep& sweep = dsp::Sweep::standard(rec.Fs);
    bool differs = false;
    for (const Curve& c : curves) {
        const std::vector<double> designed = dsp::cascade_levels(sweep, c.sections);
        plot.curve(sweep, designed, c.color);
        // Does the amplifier play this block apart from its design?
        const std::vector<double> played = dsp::cascade_levels(sweep, realised_rows(c.sections));
        for (std::size_t i = 0; i < designed.size() && sweep.freqs()[i] <= dsp::kCheckHighHz; ++i)
            differs = differs || std::fabs(played[i] - designed[i]) >= dsp::kRealisedToleranceDb;
    }
    plot.frame();
    if (differs) pic.text(pic.width - 560, 110, "realised", kRealisedMarkColor);
    return pic;
}

}  // namespace

PlotFrame editor_frame(double width, double height) { return make_frame(600, 200, width - 800, height - 400); }

PlotFrame overview_frame(double width, double height) { return make_frame(300, 100, width - 400, height - 200); }

double map_x(const PlotFrame& frame, double f) { return (std::log(f) - kLog10) / kDecades * frame.pw; }

double map_y(const PlotFrame& frame, double level, int top, int bottom) {
    const double l = std::clamp(level, static_cast<double>(bottom), static_cast<double>(top));
    return round_half_even(frame.ph - (l - bottom) / (top - bottom) * frame.ph);
}

Measurement measurement_of(const SetupRecord& rec) {
    return Measurement{rec.Meas_Read, rec.Meas_count, &rec.Meas_Freq_P, &rec.Meas_Gain_P, rec.measrange,
                       rec.Meas_smoothing};
}

PictureSize eq_picture_size(EqWindow window) { return window == EqWindow::Global ? kGlobalEqSize : kDriverEqSize; }

int eq_section_count(EqWindow window) {
    switch (window) {
        case EqWindow::Global: return kGlobalSections;
        case EqWindow::LineDriver: return kLineDriverSections;
        case EqWindow::MainDriver: return kMainDriverSections;
    }
    return kGlobalSections;
}

Picture draw_voicing_graph(const CoefTable& voicing, int top, int bottom, double fs, bool realised) {
    Picture pic = blank(kVoicingSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();
    const dsp::Sweep& sweep = dsp::Sweep::standard(fs);
    const auto rows = rows_of(voicing, 0, kVoicingSections - 1);
    plot.curve(sweep, dsp::cascade_levels(sweep, rows), kGreen);
    if (realised) plot.dashed(sweep, dsp::cascade_levels(sweep, realised_rows(rows)), kGreen);
    plot.frame();
    return pic;
}

Picture draw_eq_graph(EqWindow window, const CoefTable& table, int active_section, int top, int bottom, double fs,
                      const Measurement& meas, bool realised) {
    Picture pic = blank(eq_picture_size(window));
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();

    const int count = eq_section_count(window);
    const auto all = rows_of(table, 0, count - 1);
    const dsp::Sweep& sweep = dsp::Sweep::standard(fs);
    plot.curve(sweep, dsp::cascade_levels(sweep, all), kRed);
    if (realised) plot.dashed(sweep, dsp::cascade_levels(sweep, realised_rows(all)), kRed);
    if (active_section >= 0 && active_section < count) {
        const auto active = std::span(all).subspan(static_cast<std::size_t>(active_section), 1);
        plot.curve(sweep, dsp::cascade_levels(sweep, active), kGreen);
    }

    // Measurement overlay: every point, the last one included. Both curves
    // start at the first point as measured.
    if (meas.read && meas.freq && meas.gain) {
        const int available = static_cast<int>(std::min(meas.freq->size(), meas.gain->size())) - 1;
        const int n = std::min(meas.count, available);
        if (n >= 1) {
            const auto first = meas.freq->begin() + 1;
            const std::vector<double> freq(first, first + n);
            const std::vector<double> gain = dsp::smooth_levels(
                freq, std::vector<double>(meas.gain->begin() + 1, meas.gain->begin() + 1 + n), meas.smoothing);
            const std::vector<double> totals = dsp::cascade_levels(dsp::Sweep(freq, fs), all);
            Pen measured{plot.x(freq[0]), plot.y(gain[0] + meas.offset)};
            Pen corrected = measured;
            for (std::size_t k = 1; k < freq.size(); ++k) {
                const double px = plot.x(freq[k]);
                const double l = gain[k] + meas.offset;
                plot.segment(measured, px, plot.y(l), kMeasColor);
                plot.segment(corrected, px, plot.y(l + totals[k]), kMeasGlobalColor);
            }
        }
    }
    plot.frame();
    return pic;
}

Picture draw_crossover_graph(const CoefTable& main_table, const CoefTable& line_table, bool invert, int top,
                             int bottom, double fs, bool realised) {
    Picture pic = blank(kCrossoverSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();
    const dsp::Sweep& sweep = dsp::Sweep::standard(fs);
    const auto main_rows = rows_of(main_table, kCrossFirst, kCrossLast);
    const auto line_rows = rows_of(line_table, kCrossFirst, kCrossLast);
    const dsp::CascadeResponse main_resp = dsp::cascade_response(sweep, main_rows);
    const dsp::CascadeResponse line_resp = dsp::cascade_response(sweep, line_rows);
    const std::vector<double> sum = dsp::sum_levels(main_resp, line_resp, invert);
    Pen main_pen, line_pen, sum_pen;
    const auto& f = sweep.freqs();
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double x = plot.x(f[i]);
        plot.segment(main_pen, x, plot.y(main_resp.level_dB[i]), kGreen);
        plot.segment(line_pen, x, plot.y(line_resp.level_dB[i]), kOrange);
        plot.segment(sum_pen, x, plot.y(sum[i]), kRed);
    }
    if (realised) {
        const dsp::CascadeResponse rm = dsp::cascade_response(sweep, realised_rows(main_rows));
        const dsp::CascadeResponse rl = dsp::cascade_response(sweep, realised_rows(line_rows));
        plot.dashed(sweep, rm.level_dB, kGreen);
        plot.dashed(sweep, rl.level_dB, kOrange);
        plot.dashed(sweep, dsp::sum_levels(rm, rl, invert), kRed);
    }
    plot.frame();
    return pic;
}

Picture draw_total_graph(const SetupRecord& rec, TotalOptions options) {
    Picture pic = blank(kTotalSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), kTotalTop, rec.total_bot);
    plot.editor_axes();
    const dsp::Sweep& sweep = dsp::Sweep::standard(rec.Fs);
    using dsp::Output;
    struct Played {
        double gain;
        bool muted;
    };
    const auto played = [&rec](Output out) {
        switch (out) {
            case Output::MainLeft: return Played{rec.main_left_gain, rec.mute_main_left};
            case Output::MainRight: return Played{rec.main_right_gain, rec.mute_main_right};
            case Output::LineLeft: return Played{rec.line_left_gain, rec.mute_line_left};
            case Output::LineRight: return Played{rec.line_right_gain, rec.mute_line_right};
        }
        return Played{0.0, false};
    };
    const SetupRecord realised = options.realised ? dsp::with_realised_tables(rec) : SetupRecord{};
    const auto levels_of = [&](const SetupRecord& r, Output out) {
        std::vector<double> levels = dsp::channel_total_levels(r, out, sweep);
        if (options.as_played)
            for (double& l : levels) l += played(out).gain;
        return levels;
    };
    const auto shown = [&](Output out) { return !options.as_played || !played(out).muted; };
    const auto& f = sweep.freqs();
    for (auto [out, color] : {std::pair{Output::MainLeft, kRed}, std::pair{Output::MainRight, kGreen}}) {
        if (!shown(out)) continue;
        plot.curve(sweep, levels_of(rec, out), color);
        if (!options.realised) continue;
        plot.dashed(sweep, levels_of(realised, out), color);
    }
    for (auto [out, color] : {std::pair{Output::LineLeft, kRed}, std::pair{Output::LineRight, kGreen}}) {
        if (!shown(out)) continue;
        const std::vector<double> levels = levels_of(rec, out);
        for (std::size_t i = 0; i < levels.size(); ++i) plot.dot(plot.x(f[i]), plot.y(levels[i]), color);
        if (!options.realised) continue;
        const std::vector<double> real = levels_of(realised, out);
        for (std::size_t i = 1; i < real.size(); i += 2) plot.dot(plot.x(f[i]), plot.y(real[i]), color);
    }
    plot.frame();
    return pic;
}

Picture draw_prediction_graph(const dsp::SidePrediction& p, PredictionView view, int bottom,
                              const dsp::SidePrediction* proposal) {
    Picture pic = blank(kTotalSize);
    const bool phase = view == PredictionView::Phase;
    const int top = phase ? 180 : view == PredictionView::GroupDelay ? 10 : kTotalTop;
    const int low = phase ? -180 : view == PredictionView::GroupDelay ? -2 : bottom;
    Plot plot(pic, editor_frame(pic.width, pic.height), top, low);
    plot.vertical_grid();
    plot.frequency_labels();
    plot.frame();
    switch (view) {
        case PredictionView::Magnitude:
            plot.level_grid(2, kFineGridColor, "", false);
            plot.level_grid(6, kGridColor, "dB", true);
            break;
        case PredictionView::Phase: plot.level_grid(45, kGridColor, "deg", true); break;
        case PredictionView::GroupDelay: plot.level_grid(1, kGridColor, "ms", true); break;
    }
    const auto values = [view](const dsp::SidePrediction& q, const std::vector<dsp::Complex>& h,
                               const std::vector<double>& delay) {
        switch (view) {
            case PredictionView::Magnitude: return dsp::level_dB(h);
            case PredictionView::Phase: return dsp::phase_deg(h);
            case PredictionView::GroupDelay: return delay;
        }
        (void)q;
        return delay;
    };
    const auto draw = [&](const dsp::SidePrediction& q, const std::vector<dsp::Complex>& h,
                          const std::vector<double>& delay, Rgb c) {
        const auto v = values(q, h, delay);
        if (phase) {
            for (std::size_t i = 0; i < q.freq.size(); ++i) plot.dot(plot.x(q.freq[i]), plot.y(v[i]), c);
            return;
        }
        Pen pen{plot.x(q.freq.front()), plot.y(v.front())};
        for (std::size_t i = 1; i < q.freq.size(); ++i) plot.segment(pen, plot.x(q.freq[i]), plot.y(v[i]), c);
    };
    if (!p.freq.empty()) {
        draw(p, p.main, p.main_delay_ms, kGreen);
        draw(p, p.line, p.line_delay_ms, kOrange);
        draw(p, p.sum, p.sum_delay_ms, kRed);
        if (proposal && !proposal->freq.empty()) draw(*proposal, proposal->sum, proposal->sum_delay_ms, kMeasGlobalColor);
    }
    const PlotFrame fr = editor_frame(pic.width, pic.height);
    double note_y = fr.top + 60;
    const auto note = [&](const std::string& t) {
        pic.text(fr.left + 100, note_y, t, kWhite);
        note_y += 240;
    };
    if (!p.main_measured && !p.line_measured) note(kPredictionHint);
    if (p.main_minimum_phase) note("Main: minimum phase derived from the magnitude (the file has no phase)");
    if (p.line_minimum_phase) note("Line: minimum phase derived from the magnitude (the file has no phase)");
    plot.frame();
    return pic;
}

const std::array<LegendEntry, 4>& total_legend() {
    static const std::array<LegendEntry, 4> legend{{
        {"Main Left", kRed, false},
        {"Main Right ", kGreen, false},
        {"Line Left", kRed, true},
        {"Line Right", kGreen, true},
    }};
    return legend;
}

const std::array<LegendEntry, 4>& eq_legend() {
    static const std::array<LegendEntry, 4> legend{{
        {"Active Eq. Section", kGreen, false},
        {"Total All Sections", kRed, false},
        {"Measurement", kMeasLabelColor, false},
        {"Measurement + Global", kMeasGlobalColor, false},
    }};
    return legend;
}

Picture DrawGlobalMini(const SetupRecord& rec) {
    return overview(rec, 12, rec.GlobalEq_bot, {curve_of(rec.Eq_glob_v, 0, kGlobalSections - 1, kGreen)});
}

Picture DrawCrossoverMini(const SetupRecord& rec) {
    return overview(rec, 6, rec.Cross_bot,
                    {curve_of(rec.Cross_main_v, kCrossFirst, kCrossLast, kGreen),
                     curve_of(rec.Cross_line_v, kCrossFirst, kCrossLast, kOrange)});
}

Picture DrawMainDriverEqMini(const SetupRecord& rec) {
    const CoefTable& right = rec.main_link ? rec.Eq_main_left_v : rec.Eq_main_right_v;
    return overview(rec, 12, rec.MainEq_bot,
                    {curve_of(rec.Eq_main_left_v, 0, kMainDriverSections - 1, kRed),
                     curve_of(right, 0, kMainDriverSections - 1, kGreen)});
}

Picture DrawLineDriverEqMini(const SetupRecord& rec) {
    const CoefTable& right = rec.line_link ? rec.Eq_line_left_v : rec.Eq_line_right_v;
    return overview(rec, 12, rec.LineEq_bot,
                    {curve_of(rec.Eq_line_left_v, 0, kLineDriverSections - 1, kRed),
                     curve_of(right, 0, kLineDriverSections - 1, kGreen)});
}

Picture DrawVoicingMini(const SetupRecord& rec) {
    return overview(rec, 12, rec.Voicing_bot, {curve_of(rec.Eq_mainvoice_v, 0, kVoicingSections - 1, kGreen)});
}

Picture DrawMainTotalMini(const SetupRecord& rec) {
    return overview(rec, 6, rec.total_bot,
                    {curve_of(dsp::output_chain(rec, dsp::Output::MainLeft), kRed),
                     curve_of(dsp::output_chain(rec, dsp::Output::MainRight), kGreen)});
}

Picture DrawLineTotalMini(const SetupRecord& rec) {
    return overview(rec, 6, rec.total_bot,
                    {curve_of(dsp::output_chain(rec, dsp::Output::LineLeft), kRed),
                     curve_of(dsp::output_chain(rec, dsp::Output::LineRight), kGreen)});
}

OverviewPictures draw_overview(const SetupRecord& rec) {
    OverviewPictures p;
    p.crossover = DrawCrossoverMini(rec);
    p.global = DrawGlobalMini(rec);
    p.line_driver = DrawLineDriverEqMini(rec);
    p.main_driver = DrawMainDriverEqMini(rec);
    p.voicing = DrawVoicingMini(rec);
    p.main_total = DrawMainTotalMini(rec);
    p.line_total = DrawLineTotalMini(rec);
    return p;
}

namespace {

void marker_cross(Picture& pic, double x, double y, Rgb c) {
    pic.dot(x, y, c);
    pic.line(x - 100, y - 100, x + 100, y + 100, c);
    pic.line(x - 100, y + 100, x + 100, y - 100, c);
}

std::string with_separator(std::string text, char sep) {
    std::replace(text.begin(), text.end(), '.', sep);
    return text;
}

}  // namespace

std::optional<ReadOut> Pct_Eq_MouseDown(Picture& picture, Marker& marker, int button, double x, double y, int top,
                                        int bottom, char decimal_separator) {
    if ((button & 1) == 0) return std::nullopt;
    const PlotFrame fr = editor_frame(picture.width, picture.height);

    // Painting the old marker black erases it together with whatever lay
    // under it.
    marker_cross(picture, marker.x, marker.y, kBlack);

    const double f = std::floor(std::exp(kLog10 + (x - fr.left) * kDecades / fr.pw));
    const double g = top - (y - fr.top) * (top - bottom) / fr.ph;
    // Down to a multiple of 0.01 dB. The small allowance keeps a level that
    // is such a multiple (0.29 is 28.999999... hundredths in binary) from
    // losing a hundredth.
    const double g100 = std::floor(g * 100.0 + 1e-7) / 100.0;

    marker_cross(picture, x, y, kMarkerColor);
    marker = {x, round_half_even(y)};
    return ReadOut{with_separator(number_text(f), decimal_separator) + " Hz",
                   with_separator(number_text(g100), decimal_separator) + " dB"};
}

int snap_yrange(int v) { return 6 * static_cast<int>(std::floor(v / 6.0)); }

void draw_editor_axes(Picture& picture, const PlotFrame& frame, int top, int bottom) {
    Plot(picture, frame, top, bottom).editor_axes();
}

}  // namespace zent::graphs
