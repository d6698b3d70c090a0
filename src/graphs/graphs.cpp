#include "graphs/graphs.h"

#include <algorithm>
#include <cmath>

#include "dsp/response.h"
#include "model/numbers.h"

namespace zent::graphs {

namespace {

// Same constant and the same expressions as dsp::section_level_dB, so that a
// graph shows exactly the levels the evaluation gives; only the cosines and
// sines of each sweep point are computed once per sample rate instead of once
// per section.
constexpr double kPi = 3.14159265359;

struct Trig {
    double f, cw, c2w, sw, s2w;
};

Trig trig_at(double f, double fs) {
    const double w = kPi * f / (fs / 2.0);
    return {f, std::cos(w), std::cos(2.0 * w), std::sin(w), std::sin(2.0 * w)};
}

const std::vector<Trig>& sweep_trig(double fs) {
    thread_local double cached_fs = std::nan("");
    thread_local std::vector<Trig> cached;
    if (!(cached_fs == fs) || cached.empty()) {
        const auto& freqs = dsp::sweep_frequencies();
        cached.clear();
        cached.reserve(freqs.size());
        for (double f : freqs) cached.push_back(trig_at(f, fs));
        cached_fs = fs;
    }
    return cached;
}

double level_dB(const CoefSet& c, const Trig& t) {
    const double reN = c[kB0] + c[kB1] * t.cw + c[kB2] * t.c2w;
    const double imN = c[kB1] * t.sw + c[kB2] * t.s2w;
    const double reD = 1.0 + c[kA1] * t.cw + c[kA2] * t.c2w;
    const double imD = c[kA1] * t.sw + c[kA2] * t.s2w;
    return 20.0 * std::log(std::sqrt((reN * reN + imN * imN) / (reD * reD + imD * imD)) + 1e-13) / std::log(10.0);
}

// The sections first..last of a table, read once per curve. A row the table
// does not hold (a table of other bounds brought by a file) counts as a
// pass-through section, so a redraw never fails.
std::vector<CoefSet> rows_of(const CoefTable& table, int first, int last) {
    std::vector<CoefSet> rows;
    for (int s = first; s <= last; ++s) rows.push_back(table.covers(s, s) ? table.section(s) : kPassThrough);
    return rows;
}

double cascade_dB(const std::vector<CoefSet>& rows, const Trig& t) {
    double sum = 0.0;
    for (const CoefSet& c : rows) sum += level_dB(c, t);
    return sum;
}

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

    // One polyline over the sweep of the levels `level(trig)`.
    template <class LevelFn>
    void curve(const std::vector<Trig>& sweep, Rgb c, LevelFn level) {
        Pen pen;
        for (const Trig& t : sweep) segment(pen, x(t.f), y(level(t)), c);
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
// blocks whose cascade levels add up to the curve.
struct Curve {
    std::vector<std::vector<CoefSet>> blocks;
    Rgb color;
};

Curve curve_of(const std::vector<dsp::ChainBlock>& chain, Rgb color) {
    Curve c{{}, color};
    for (const dsp::ChainBlock& b : chain) c.blocks.push_back(rows_of(*b.table, b.first, b.last));
    return c;
}

Curve curve_of(const CoefTable& table, int first, int last, Rgb color) {
    return Curve{{rows_of(table, first, last)}, color};
}

double curve_level(const Curve& c, const Trig& t) {
    double sum = 0.0;
    for (const auto& rows : c.blocks) sum += cascade_dB(rows, t);
    return sum;
}

Picture overview(const SetupRecord& rec, int top, int bottom, const std::vector<Curve>& curves) {
    Picture pic = blank(kOverviewSize);
    Plot plot(pic, overview_frame(pic.width, pic.height), top, bottom);
    plot.overview_axes();
    const auto& sweep = sweep_trig(rec.Fs);
    for (const Curve& c : curves) plot.curve(sweep, c.color, [&](const Trig& t) { return curve_level(c, t); });
    plot.frame();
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
    return Measurement{rec.Meas_Read, rec.Meas_count, &rec.Meas_Freq_P, &rec.Meas_Gain_P, rec.measrange};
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

Picture draw_voicing_graph(const CoefTable& voicing, int top, int bottom, double fs) {
    Picture pic = blank(kVoicingSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();
    const auto rows = rows_of(voicing, 0, kVoicingSections - 1);
    plot.curve(sweep_trig(fs), kGreen, [&](const Trig& t) { return cascade_dB(rows, t); });
    plot.frame();
    return pic;
}

Picture draw_eq_graph(EqWindow window, const CoefTable& table, int active_section, int top, int bottom, double fs,
                      const Measurement& meas) {
    Picture pic = blank(eq_picture_size(window));
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();

    const int count = eq_section_count(window);
    const auto all = rows_of(table, 0, count - 1);
    const auto& sweep = sweep_trig(fs);
    plot.curve(sweep, kRed, [&](const Trig& t) { return cascade_dB(all, t); });
    if (active_section >= 0 && active_section < count) {
        const CoefSet& active = all[static_cast<std::size_t>(active_section)];
        plot.curve(sweep, kGreen, [&](const Trig& t) { return level_dB(active, t); });
    }

    // Measurement overlay: point 1, then every second point 2, 4, 6, ...
    // Both curves start at the raw first point.
    if (meas.read && meas.freq && meas.gain) {
        const int available = static_cast<int>(std::min(meas.freq->size(), meas.gain->size())) - 1;
        const int n = std::min(meas.count, available);
        if (n >= 1) {
            const auto& freq = *meas.freq;
            const auto& gain = *meas.gain;
            Pen measured{plot.x(freq[1]), plot.y(gain[1] + meas.offset)};
            Pen corrected = measured;
            for (int i = 2; i <= n; i += 2) {
                const auto u = static_cast<std::size_t>(i);
                const double px = plot.x(freq[u]);
                const double l = gain[u] + meas.offset;
                plot.segment(measured, px, plot.y(l), kMeasColor);
                const double total = cascade_dB(all, trig_at(freq[u], fs));
                plot.segment(corrected, px, plot.y(l + total), kMeasGlobalColor);
            }
        }
    }
    plot.frame();
    return pic;
}

Picture draw_crossover_graph(const CoefTable& main_table, const CoefTable& line_table, bool invert, int top,
                             int bottom, double fs) {
    Picture pic = blank(kCrossoverSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), top, bottom);
    plot.editor_axes();
    const auto main_rows = rows_of(main_table, kCrossFirst, kCrossLast);
    const auto line_rows = rows_of(line_table, kCrossFirst, kCrossLast);
    // The sum needs the phases; the evaluation reads the tables themselves,
    // so give it tables that surely hold rows 1..4.
    CoefTable main_full = CoefTable::pass_through(kCrossLast + 1, kCrossFirst, kCrossLast);
    CoefTable line_full = main_full;
    for (int s = kCrossFirst; s <= kCrossLast; ++s) {
        main_full.set_section(s, main_rows[static_cast<std::size_t>(s - kCrossFirst)]);
        line_full.set_section(s, line_rows[static_cast<std::size_t>(s - kCrossFirst)]);
    }
    Pen main_pen, line_pen, sum_pen;
    for (const Trig& t : sweep_trig(fs)) {
        const double x = plot.x(t.f);
        plot.segment(main_pen, x, plot.y(cascade_dB(main_rows, t)), kGreen);
        plot.segment(line_pen, x, plot.y(cascade_dB(line_rows, t)), kOrange);
        plot.segment(sum_pen, x, plot.y(dsp::crossover_sum_dB(main_full, line_full, t.f, fs, invert)), kRed);
    }
    plot.frame();
    return pic;
}

Picture draw_total_graph(const SetupRecord& rec) {
    Picture pic = blank(kTotalSize);
    Plot plot(pic, editor_frame(pic.width, pic.height), kTotalTop, rec.total_bot);
    plot.editor_axes();
    const auto& sweep = sweep_trig(rec.Fs);
    const Curve main_left = curve_of(dsp::output_chain(rec, dsp::Output::MainLeft), kRed);
    const Curve main_right = curve_of(dsp::output_chain(rec, dsp::Output::MainRight), kGreen);
    const Curve line_left = curve_of(dsp::output_chain(rec, dsp::Output::LineLeft), kRed);
    const Curve line_right = curve_of(dsp::output_chain(rec, dsp::Output::LineRight), kGreen);
    for (const Curve* c : {&main_left, &main_right})
        plot.curve(sweep, c->color, [&](const Trig& t) { return curve_level(*c, t); });
    for (const Curve* c : {&line_left, &line_right}) {
        for (const Trig& t : sweep) plot.dot(plot.x(t.f), plot.y(curve_level(*c, t)), c->color);
    }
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
