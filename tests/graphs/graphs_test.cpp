// Geometry of the graphs, checked on the list of drawn items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"
#include "graphs/graphs.h"
#include "graphs/picture_query.h"

namespace zent::graphs {
namespace {

using test::all_finite;
using test::dots_of;
using test::horizontal;
using test::lines_of;
using test::texts_of;
using test::vertical;

// The number of frequencies in the shared sweep. Each curve is drawn as this many segments or
// dots.
constexpr int kSweepPoints = 429;

CoefTable pass_through_table(int sections) { return CoefTable::pass_through(sections + 1, 0, sections - 1); }

// A table of pass-through sections whose section 0 has a flat gain of b0.
CoefTable flat_table(int sections, double b0) {
    CoefTable t = pass_through_table(sections);
    t.at(0, kB0) = b0;
    return t;
}

// The global equalizer window with section 0 active at the default rate, so tests vary only the
// axis range and the measurement.
Picture global_graph(const CoefTable& t, int top, int bottom, const Measurement& m = {}) {
    return draw_eq_graph(EqWindow::Global, t, 0, top, bottom, kFsDefault, m);
}

// Editor frame: margins of 600 left, 200 right and 200 top and bottom, so 13000 by 8400 leaves
// 12200 by 8000. Overview frame: 300 left and 100 elsewhere, so 2300 by 1800 leaves 1900 by 1600.
// The x axis is logarithmic over four decades, 10 Hz to 100 kHz, and x50 is where 50 kHz falls.
TEST(PlotGeometry, FramesOfEditorAndOverviewPictures) {
    const PlotFrame e = editor_frame(13000, 8400);
    EXPECT_EQ(e.left, 600);
    EXPECT_EQ(e.top, 200);
    EXPECT_EQ(e.pw, 12200);
    EXPECT_EQ(e.ph, 8000);
    EXPECT_EQ(e.x50, 11282);  // 12200 * ln 5000 / ln 10000 = 11281.86
    EXPECT_DOUBLE_EQ(map_x(e, 10), 0);
    EXPECT_DOUBLE_EQ(map_x(e, 100000), 12200);

    const PlotFrame o = overview_frame(2300, 1800);
    EXPECT_EQ(o.left, 300);
    EXPECT_EQ(o.top, 100);
    EXPECT_EQ(o.pw, 1900);
    EXPECT_EQ(o.ph, 1600);
    EXPECT_EQ(o.x50, std::round(1900 * std::log(5000.0) / std::log(10000.0)));
}

// A flat level lies on one horizontal line; levels beyond the axis are drawn
// on the frame's top or bottom edge, never outside it. Every curve starts at
// the plot's top-left corner.
TEST(EditorGraph, FlatLevelsAreMappedAndClippedToTheFrame) {
    struct Case {
        double b0;
        double y;
    };
    // top 12, bottom -18, PH 8000.
    const Case cases[] = {
        {1.0, 200 + 8000.0 * 12 / 30},  // 0 dB
        {100.0, 200},                   // +40 dB: top edge
        {1e-3, 8200},                   // -60 dB: bottom edge
        {0.0, 8200},                    // a zero response (-260 dB): bottom edge
    };
    // With top 12 and bottom -18, 30 dB spans 8000 twips, so 0 dB lies at 200 + 3200 = 3400. A b0
    // of 100 is +40 dB and is clipped to 200, and 1e-3 is -60 dB and is clipped to 8200. Every
    // segment must end before x50, so nothing is drawn beyond 50 kHz.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b0);
        const Picture p = global_graph(flat_table(kGlobalSections, c.b0), 12, -18);
        const auto total = lines_of(p, kRed);
        ASSERT_EQ(total.size(), kSweepPoints);
        EXPECT_EQ(total.front().x1, 600);
        EXPECT_EQ(total.front().y1, 200);
        for (const Line& l : total) {
            EXPECT_EQ(l.y2, c.y);
            EXPECT_GE(l.x2, 600);
            EXPECT_LT(l.x2, 600 + editor_frame(p.width, p.height).x50);
        }
    }
}

// The curves follow the shared evaluation point for point.
TEST(EditorGraph, CurvesFollowTheEvaluation) {
    // Two sections, 3 and 5, are given designed values, so the cascade of sections 0 to 7 (red)
    // differs from the active section 3 alone (green). Both are mapped with the picture's own top
    // of 12 and bottom of -30.
    CoefTable t = pass_through_table(kMainDriverSections);
    t.set_section(3, dsp::design_section(1, 1000, 9, 2, kFsDefault));
    t.set_section(5, dsp::design_section(5, 80, 0, 0.7, kFsDefault));
    const Picture p = draw_eq_graph(EqWindow::MainDriver, t, 3, 12, -30, kFsDefault, {});
    EXPECT_EQ(p.width, 13000);
    EXPECT_EQ(p.height, 8280);
    const PlotFrame fr = editor_frame(p.width, p.height);
    const auto total = lines_of(p, kRed);
    const auto active = lines_of(p, kGreen);
    ASSERT_EQ(total.size(), kSweepPoints);
    ASSERT_EQ(active.size(), kSweepPoints);
    const auto& sweep = dsp::sweep_frequencies();
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double f = sweep[i];
        EXPECT_DOUBLE_EQ(total[i].x2, 600 + map_x(fr, f));
        EXPECT_EQ(total[i].y2, 200 + map_y(fr, dsp::cascade_level_dB(t, 0, 7, f, kFsDefault), 12, -30));
        EXPECT_EQ(active[i].y2, 200 + map_y(fr, dsp::section_level_dB(t.section(3), f, kFsDefault), 12, -30));
        if (i > 0) {
            EXPECT_EQ(total[i].x1, total[i - 1].x2);
        }
    }
    // The sweep stops below 48 kHz.
    EXPECT_LT(total.back().x2, 600 + map_x(fr, 48000));
}

TEST(EditorGraph, GridLinesAndLabelsForSeveralRanges) {
    struct Case {
        int top, bottom;
        std::size_t fine_lines, coarse_lines;
        std::vector<std::string> labels;
    };
    // Fine lines lie at every even dB strictly inside the frame, coarse lines at multiples of 6
    // strictly inside. For 12 to -18 that gives 10, 8, ..., -16 (14 fine) and 6, 0, -6, -12 (4
    // coarse). For 12 to 6 it gives 10 and 8 with no coarse line. For 12 to -48 it gives 29 fine
    // and 9 coarse.
    const Case cases[] = {
        {12, -18, 14, 4, {" 6 dB", " 0 dB", "-6 dB", "-12 dB"}},
        {12, 6, 2, 0, {}},
        {6, -12, 8, 2, {" 0 dB", "-6 dB"}},
        {12, -48, 29, 9, {" 6 dB", " 0 dB", "-6 dB", "-12 dB", "-18 dB", "-24 dB", "-30 dB", "-36 dB", "-42 dB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " .. " << c.bottom);
        const Picture p = global_graph(pass_through_table(kGlobalSections), c.top, c.bottom);
        const PlotFrame fr = editor_frame(p.width, p.height);
        const auto fine = lines_of(p, kFineGridColor);
        EXPECT_EQ(fine.size(), c.fine_lines);
        for (const Line& l : fine) {
            EXPECT_TRUE(horizontal(l));
            EXPECT_EQ(l.x1, 600);
            EXPECT_EQ(l.x2, 600 + fr.x50);
        }
        std::vector<Line> coarse;
        for (const Line& l : lines_of(p, kGridColor))
            if (horizontal(l)) coarse.push_back(l);
        ASSERT_EQ(coarse.size(), c.coarse_lines);

        std::vector<std::string> levels;
        std::vector<Text> level_texts;
        for (const Text& t : texts_of(p)) {
            if (t.text.ends_with("dB")) {
                levels.push_back(t.text);
                level_texts.push_back(t);
            }
        }
        EXPECT_EQ(levels, c.labels);
        // Each label stands in the left margin just above its line.
        for (std::size_t n = 0; n < level_texts.size(); ++n) {
            EXPECT_EQ(level_texts[n].x, 5);
            // A label stands 200 twips above its coarse line, and the labels come in the same
            // top-to-bottom order as the lines.
            EXPECT_DOUBLE_EQ(level_texts[n].y + 200, coarse[n].y1);
            EXPECT_EQ(level_texts[n].color, kWhite);
        }
    }
}

TEST(EditorGraph, VerticalGridAndFrequencyLabels) {
    const Picture p = global_graph(pass_through_table(kGlobalSections), 12, -18);
    const PlotFrame fr = editor_frame(p.width, p.height);
    std::vector<Line> grid;
    for (const Line& l : lines_of(p, kGridColor))
        if (vertical(l)) grid.push_back(l);
    // Lines for frequencies above 50 kHz are drawn at x50 instead of past it. All run the full
    // height from 200 to height - 200.
    ASSERT_EQ(grid.size(), 40);
    const auto on_right_edge = std::count_if(grid.begin(), grid.end(), [&](const Line& l) { return l.x1 == 600 + fr.x50; });
    EXPECT_EQ(on_right_edge, 5);  // 60, 70, 80, 90 and 100 kHz
    for (const Line& l : grid) {
        EXPECT_LE(l.x1, 600 + fr.x50);
        EXPECT_EQ(l.y1, 200);
        EXPECT_EQ(l.y2, p.height - 200);
    }

    std::vector<Text> hz;
    for (const Text& t : texts_of(p))
        if (t.text.ends_with("Hz")) hz.push_back(t);
    ASSERT_EQ(hz.size(), 4);
    const char* expected[] = {" 10 Hz", " 100 Hz", " 1000 Hz", " 10000 Hz"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(hz[k].text, expected[k]);
        // Decade labels stand a quarter of the plot width apart, each 200 twips left of its
        // decade. For example, 1000 Hz lies at 600 + 2 × 3050 - 200 = 6500.
        EXPECT_DOUBLE_EQ(hz[k].x, 600 + k * fr.pw / 4 - 200);
        EXPECT_EQ(hz[k].y, p.height - 200);
    }

    // The white frame is drawn twice: before the curves and over them.
    const auto frame = lines_of(p, kWhite);
    // Four frame lines drawn twice give 8, and the last item drawn is a white frame line.
    EXPECT_EQ(frame.size(), 8);
    const auto& last = std::get<Line>(p.items.back());
    EXPECT_EQ(last.color, kWhite);
}

TEST(EditorGraph, PictureSizesOfTheWindows) {
    const CoefTable t = pass_through_table(kMainDriverSections);
    const CoefTable v = pass_through_table(kVoicingSections);
    const CoefTable x = CoefTable::pass_through(5, 1, 4);
    struct Case {
        Picture p;
        double w, h;
    };
    // Editor pictures are all 13000 twips wide. Voicing and crossover are 9000 high, the global
    // equalizer 8400, and the driver equalizers 8280.
    const Case cases[] = {
        {draw_voicing_graph(v, kVoicingTop, -12, kFsDefault), 13000, 9000},
        {draw_eq_graph(EqWindow::Global, t, 0, kEqTop, -18, kFsDefault, {}), 13000, 8400},
        {draw_eq_graph(EqWindow::LineDriver, t, 0, kEqTop, -18, kFsDefault, {}), 13000, 8280},
        {draw_eq_graph(EqWindow::MainDriver, t, 0, kEqTop, -18, kFsDefault, {}), 13000, 8280},
        {draw_crossover_graph(x, x, false, kCrossoverTop, -36, kFsDefault), 13000, 9000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.p.width, c.w);
        EXPECT_EQ(c.p.height, c.h);
    }
}

// Point 1 starts both measurement curves; every later point is drawn, the
// last one included. The corrected curve adds the window's total at each
// point, but its first segment starts at the raw first point.
TEST(EditorGraph, MeasurementOverlayDrawsEveryPoint) {
    // Point 0 is never drawn, so a count of 0 or 1 draws nothing, and a count of n draws points 1
    // to n as n - 1 segments. The fifth Measurement value, 40, is added to each gain before
    // mapping. plus6 adds 6.02 dB to the corrected curve.
    std::vector<double> freq{0, 100, 200, 400, 800, 1600, 3200};
    std::vector<double> gain{0, -50, -45, -40, -35, -30, -25};
    const CoefTable plus6 = flat_table(kGlobalSections, 2.0);  // +6.02 dB everywhere
    const PlotFrame fr = editor_frame(13000, 8400);
    const auto pt = [&](std::size_t i, double add) {
        return std::pair{600 + map_x(fr, freq[i]), 200 + map_y(fr, gain[i] + 40 + add, 12, -18)};
    };

    struct Case {
        int count;
        std::vector<std::size_t> points;  // the chain of points drawn
    };
    const Case cases[] = {{0, {}}, {1, {}}, {2, {1, 2}}, {3, {1, 2, 3}}, {5, {1, 2, 3, 4, 5}}, {6, {1, 2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Picture p = global_graph(plus6, 12, -18, Measurement{true, c.count, &freq, &gain, 40});
        const auto raw = lines_of(p, kMeasColor);
        const auto corrected = lines_of(p, kMeasGlobalColor);
        const std::size_t segments = c.points.empty() ? 0 : c.points.size() - 1;
        ASSERT_EQ(raw.size(), segments);
        ASSERT_EQ(corrected.size(), segments);
        for (std::size_t s = 0; s < segments; ++s) {
            const auto [x1, y1] = pt(c.points[s], 0);
            const auto [x2, y2] = pt(c.points[s + 1], 0);
            EXPECT_EQ(raw[s].x1, x1);
            EXPECT_EQ(raw[s].y1, y1);
            EXPECT_EQ(raw[s].x2, x2);
            EXPECT_EQ(raw[s].y2, y2);
            const double total = 20 * std::log10(2.0);
            const auto [cx1, cy1] = pt(c.points[s], s == 0 ? 0 : total);
            const auto [cx2, cy2] = pt(c.points[s + 1], total);
            EXPECT_EQ(corrected[s].x1, cx1);
            EXPECT_EQ(corrected[s].y1, cy1);
            EXPECT_EQ(corrected[s].y2, cy2);
        }
    }

    // Without a measurement read, or with a count beyond the arrays, nothing
    // is drawn or only what the arrays hold.
    EXPECT_TRUE(lines_of(global_graph(plus6, 12, -18, Measurement{false, 6, &freq, &gain, 40}), kMeasColor).empty());
    // A count of 500 is cut to the 7 entries of the arrays: points 1 to 6 give 5 segments.
    EXPECT_EQ(lines_of(global_graph(plus6, 12, -18, Measurement{true, 500, &freq, &gain, 40}), kMeasColor).size(), 5);

    // Smoothing is drawn: a 1/3 octave band around 100 Hz with points an
    // octave apart holds only the point itself, so it changes nothing here,
    // while a notch between close points is filled in.
    std::vector<double> dense_f{0}, dense_g{0};
    // Points a 48th of an octave apart from 1000 Hz at -40 dB, with -80 dB at point 24. The arrays
    // hold 49 entries, so a count of 48 draws points 1 to 48. lowest takes the largest y, the
    // lowest point on screen; with smoothing 3 the notch is filled enough to rise by more than 500
    // twips.
    for (int i = 0; i < 48; ++i) {
        dense_f.push_back(1000 * std::pow(2.0, i / 48.0));
        dense_g.push_back(i == 24 ? -80.0 : -40.0);
    }
    const auto lowest = [&](int smoothing) {
        double y = 0;
        const Measurement m{true, 48, &dense_f, &dense_g, 40, smoothing};
        for (const auto& l : lines_of(global_graph(plus6, 12, -18, m), kMeasColor)) y = std::max({y, l.y1, l.y2});
        return y;
    };
    EXPECT_GT(lowest(0), lowest(3) + 500);
}

TEST(CrossoverGraph, BranchesAndSum) {
    const CoefTable x = CoefTable::pass_through(5, 1, 4);
    const Picture sum = draw_crossover_graph(x, x, false, 6, -36, kFsDefault);
    const Picture difference = draw_crossover_graph(x, x, true, 6, -36, kFsDefault);
    for (const Picture* p : {&sum, &difference}) {
        // Green and orange are the two branches and red their sum, one segment per sweep point
        // each.
        EXPECT_EQ(lines_of(*p, kGreen).size(), kSweepPoints);
        EXPECT_EQ(lines_of(*p, kOrange).size(), kSweepPoints);
        EXPECT_EQ(lines_of(*p, kRed).size(), kSweepPoints);
    }
    // Two unity branches: +6 dB, clipped to the top edge; inverted they
    // cancel to about -220 dB, clipped to the bottom edge.
    for (const Line& l : lines_of(sum, kRed)) EXPECT_EQ(l.y2, 200);
    for (const Line& l : lines_of(difference, kRed)) EXPECT_EQ(l.y2, 9000 - 200);
    // The three segments of a sweep point are drawn together.
    const auto& first = std::get<Line>(sum.items[sum.items.size() - 4 - 3 * kSweepPoints]);
    EXPECT_EQ(first.color, kGreen);
}

TEST(TotalGraph, MainTotalsAsLinesLineTotalsAsDots) {
    SetupRecord rec = SetupRecord::defaults();
    const Picture p = draw_total_graph(rec);
    EXPECT_EQ(p.width, 13000);
    EXPECT_EQ(p.height, 9400);
    // The total window's plot is 9400 - 400 = 9000 high, so 0 dB on the 12 to -18 axis lies at 200
    // + 3600 = 3800. The main outputs are red and green lines, the line outputs red and green
    // dots.
    const double flat = 200 + (9400 - 400) * 12.0 / 30;
    EXPECT_EQ(lines_of(p, kRed).size(), kSweepPoints);
    EXPECT_EQ(lines_of(p, kGreen).size(), kSweepPoints);
    const auto red_dots = dots_of(p, kRed);
    const auto green_dots = dots_of(p, kGreen);
    ASSERT_EQ(red_dots.size(), kSweepPoints);
    ASSERT_EQ(green_dots.size(), kSweepPoints);
    for (const Dot& d : red_dots) EXPECT_EQ(d.y, flat);
    for (const Line& l : lines_of(p, kGreen)) EXPECT_EQ(l.y2, flat);

    // The bottom follows total_bot.
    rec.total_bot = -36;
    const Picture deeper = draw_total_graph(rec);
    // A bottom of -36 makes the span 48 dB, so 0 dB moves to 200 + 2250 = 2450.
    EXPECT_EQ(dots_of(deeper, kRed).front().y, 200 + 9000 * 12.0 / 48);
}

TEST(TotalGraph, AsPlayedAddsTheGainsAndLeavesOutMutedOutputs) {
    SetupRecord rec = SetupRecord::defaults();
    rec.line_left_gain = -6;
    rec.mute_main_right = true;
    const Picture design = draw_total_graph(rec);
    TotalOptions played;
    played.as_played = true;
    const Picture p = draw_total_graph(rec, played);
    // 6 dB lower on a 30 dB axis of 9000 twips.
    const auto before = dots_of(design, kRed), after = dots_of(p, kRed);
    ASSERT_EQ(after.size(), before.size());
    // Line Left's -6 dB moves its dots 1800 twips down. The muted Main Right loses its green line,
    // while Line Right's green dots remain.
    EXPECT_EQ(after.front().y - before.front().y, 9000 * 6.0 / 30);
    EXPECT_EQ(lines_of(design, kGreen).size(), kSweepPoints);
    EXPECT_TRUE(lines_of(p, kGreen).empty()) << "Main Right is muted";
    EXPECT_EQ(dots_of(p, kGreen).size(), kSweepPoints) << "Line Right plays";
}

TEST(TotalGraph, RealisedTotalsAreDrawnBesideTheDesign) {
    // A Butterworth order 4 highpass at 20 Hz at the slow rate: the realised
    // curve leaves the designed one in the bass.
    SetupRecord rec = SetupRecord::defaults();
    rec.Fs = kFsSlow;
    rec.Cross_char_main = 1;
    rec.Cross_ord_main = 3;
    rec.Cross_type_main = 1;
    rec.Cross_freq_main = 20;
    dsp::update_main_coefs(rec);
    TotalOptions realised;
    realised.realised = true;
    const Picture p = draw_total_graph(rec, realised);
    const auto lines = lines_of(p, kRed);
    // The realised curve is dashed, one segment for every other sweep point: 429 / 2 = 214 dashes
    // after the 429 designed segments. The dots gain the same count.
    ASSERT_EQ(lines.size(), kSweepPoints + kSweepPoints / 2);
    // At 20 Hz (sweep point 35) the dash lies below the designed curve:
    // segment k of the design ends at point k, dash d ends at point 2d + 1.
    const auto& designed = lines[35];
    const auto& dash = lines[kSweepPoints + 17];
    EXPECT_EQ(dash.x2, designed.x2);
    EXPECT_GT(dash.y2, designed.y2);
    EXPECT_EQ(dots_of(p, kRed).size(), kSweepPoints + kSweepPoints / 2);
}

// In each editor window the realised option adds 214 dashes per curve colour to the designed
// picture: the red total for the equalizer, green for voicing, and all three crossover colours.
TEST(EditorGraphs, RealisedCurvesAreDashedInTheirColours) {
    SetupRecord rec = SetupRecord::defaults();
    const Measurement none;
    struct Case {
        const char* name;
        Picture designed, realised;
        std::vector<Rgb> colours;
    };
    const std::vector<Case> cases = {
        {"equalizer", draw_eq_graph(EqWindow::Global, rec.Eq_glob_v, 0, kEqTop, -18, rec.Fs, none),
         draw_eq_graph(EqWindow::Global, rec.Eq_glob_v, 0, kEqTop, -18, rec.Fs, none, true), {kRed}},
        {"voicing", draw_voicing_graph(rec.Eq_mainvoice_v, kVoicingTop, -18, rec.Fs),
         draw_voicing_graph(rec.Eq_mainvoice_v, kVoicingTop, -18, rec.Fs, true), {kGreen}},
        {"crossover", draw_crossover_graph(rec.Cross_main_v, rec.Cross_line_v, false, kCrossoverTop, -36, rec.Fs),
         draw_crossover_graph(rec.Cross_main_v, rec.Cross_line_v, false, kCrossoverTop, -36, rec.Fs, true),
         {kGreen, kOrange, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Rgb& colour : c.colours)
            EXPECT_EQ(lines_of(c.realised, colour).size(), lines_of(c.designed, colour).size() + kSweepPoints / 2);
    }
}

// With defaults no block is marked. With the crossover setting of the test above at the slow rate,
// the crossover and the main total are marked, while the untouched global equalizer is not.
TEST(Overview, MarksABlockTheAmplifierPlaysApartFromItsDesign) {
    SetupRecord rec = SetupRecord::defaults();
    const auto marked = [](const Picture& p) {
        for (const Text& t : texts_of(p))
            if (t.text == "realised" && t.color == kRealisedMarkColor) return true;
        return false;
    };
    EXPECT_FALSE(marked(draw_overview(rec).crossover));
    rec.Fs = kFsSlow;
    rec.Cross_char_main = 1;
    rec.Cross_ord_main = 3;
    rec.Cross_type_main = 1;
    rec.Cross_freq_main = 20;
    dsp::update_main_coefs(rec);
    const OverviewPictures p = draw_overview(rec);
    EXPECT_TRUE(marked(p.crossover));
    EXPECT_TRUE(marked(p.main_total));
    EXPECT_FALSE(marked(p.global));
}

TEST(TotalGraph, LegendOfTheTotalWindow) {
    const auto& legend = total_legend();
    // The labels are compared as stored, trailing characters included. Line Right is the dotted
    // green entry and Main Left a solid line.
    EXPECT_EQ(legend[0].label, "Main Left");
    EXPECT_EQ(legend[1].label, "Main Right ");
    EXPECT_EQ(legend[2].label, "Line Left");
    EXPECT_EQ(legend[3].label, "Line Right");
    EXPECT_FALSE(legend[0].dotted);
    EXPECT_TRUE(legend[3].dotted);
    EXPECT_EQ(legend[2].color, kRed);
    EXPECT_EQ(legend[3].color, kGreen);
}

// Overview pictures have no fine grid and label only the coarse 6 dB levels, without units.
// Horizontal grid lines run from 300 to 300 + x50, vertical ones from 100 to 1700. The flat global
// curve ends at 100 + 1600 × 12/30 = 740.
TEST(OverviewPictures, AxesWithoutUnitsAndSixDecibelGridOnly) {
    const SetupRecord rec = SetupRecord::defaults();
    const Picture p = DrawGlobalMini(rec);  // top 12, GlobalEq_bot -18
    EXPECT_EQ(p.width, 2300);
    EXPECT_EQ(p.height, 1800);
    EXPECT_TRUE(lines_of(p, kFineGridColor).empty());
    std::vector<std::string> labels;
    for (const Text& t : texts_of(p)) labels.push_back(t.text);
    EXPECT_EQ(labels, (std::vector<std::string>{" 6 ", " 0 ", "-6 ", "-12 "}));
    const PlotFrame fr = overview_frame(2300, 1800);
    for (const Line& l : lines_of(p, kGridColor)) {
        if (vertical(l)) {
            EXPECT_EQ(l.y1, 100);
            EXPECT_EQ(l.y2, 1700);
            EXPECT_LE(l.x1, 300 + fr.x50);
        } else {
            EXPECT_EQ(l.x1, 300);
            EXPECT_EQ(l.x2, 300 + fr.x50);
        }
    }
    const auto curve = lines_of(p, kGreen);
    ASSERT_EQ(curve.size(), kSweepPoints);
    EXPECT_EQ(curve.front().x1, 300);
    EXPECT_EQ(curve.front().y1, 100);
    EXPECT_EQ(curve.back().y2, 100 + 1600 * 12.0 / 30);
}

TEST(OverviewPictures, TopsBottomsAndCurvesOfTheSeven) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_bot = -36;
    rec.total_bot = -18;
    rec.Voicing_bot = -12;
    struct Case {
        const char* name;
        Picture p;
        double flat_y;  // where a 0 dB curve lies
        std::size_t red, green, orange;
    };
    // The rounded 0 dB row on the 1600 twip overview plot. For top 6 and bottom -36 it is 100 +
    // round(228.57) = 329.
    const auto y0 = [](double top, double bottom) { return 100 + std::round(1600 * top / (top - bottom)); };
    const Case cases[] = {
        {"global", DrawGlobalMini(rec), y0(12, -18), 0, kSweepPoints, 0},
        {"crossover", DrawCrossoverMini(rec), y0(6, -36), 0, kSweepPoints, kSweepPoints},
        {"main driver", DrawMainDriverEqMini(rec), y0(12, -18), kSweepPoints, kSweepPoints, 0},
        {"line driver", DrawLineDriverEqMini(rec), y0(12, -18), kSweepPoints, kSweepPoints, 0},
        {"voicing", DrawVoicingMini(rec), y0(12, -12), 0, kSweepPoints, 0},
        {"main total", DrawMainTotalMini(rec), y0(6, -18), kSweepPoints, kSweepPoints, 0},
        {"line total", DrawLineTotalMini(rec), y0(6, -18), kSweepPoints, kSweepPoints, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(c.p, kRed).size(), c.red);
        EXPECT_EQ(lines_of(c.p, kGreen).size(), c.green);
        EXPECT_EQ(lines_of(c.p, kOrange).size(), c.orange);
        EXPECT_TRUE(dots_of(c.p, kRed).empty());
        EXPECT_EQ(lines_of(c.p, kGreen).back().y2, c.flat_y);
    }
    // draw_overview must give the same pictures as the single drawing functions.
    const OverviewPictures all = draw_overview(rec);
    EXPECT_EQ(all.crossover, cases[1].p);
    EXPECT_EQ(all.line_total, cases[6].p);
}

// A linked right output shows the left output's curve, whatever its own
// table holds; unlinked it shows its own.
TEST(OverviewPictures, LinkedOutputsDrawTheLeftCurve) {
    // A designed section 0 is put into both right tables so that they differ from the left ones.
    // right_is_left compares the end y of each red segment with the green one at the same index.
    const SetupRecord base = test::edited_record();
    SetupRecord rec = base;
    rec.Eq_main_right_v.set_section(0, dsp::design_section(1, 300, -12, 1, rec.Fs));
    rec.Eq_line_right_v.set_section(0, dsp::design_section(1, 300, -12, 1, rec.Fs));

    const auto right_is_left = [](const Picture& p) {
        const auto left = lines_of(p, kRed);
        const auto right = lines_of(p, kGreen);
        if (left.size() != right.size()) return false;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i].y2 != right[i].y2) return false;
        return true;
    };
    // On the total graph the line outputs are dots, so their red and green dots are compared point
    // by point.
    const auto total_dots_equal = [](const Picture& p) {
        const auto left = dots_of(p, kRed);
        const auto right = dots_of(p, kGreen);
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i].y != right[i].y) return false;
        return true;
    };
    for (bool linked : {true, false}) {
        SCOPED_TRACE(linked);
        rec.main_link = rec.line_link = linked;
        EXPECT_EQ(right_is_left(DrawMainDriverEqMini(rec)), linked);
        EXPECT_EQ(right_is_left(DrawLineDriverEqMini(rec)), linked);
        EXPECT_EQ(right_is_left(DrawMainTotalMini(rec)), linked);
        EXPECT_EQ(right_is_left(DrawLineTotalMini(rec)), linked);
        const Picture total = draw_total_graph(rec);
        EXPECT_EQ(right_is_left(total), linked);
        EXPECT_EQ(total_dots_equal(total), linked);
    }
}

// Gains, polarity, delays and mutes do not enter any response.
TEST(OverviewPictures, OutputStageLeavesEveryCurveUnchanged) {
    const SetupRecord rec = test::edited_record();
    SetupRecord changed = rec;
    // Only gains, polarity, a delay, a mute and the volume change. The pictures must compare equal
    // as wholes.
    changed.main_left_gain = -12;
    changed.line_right_gain = 6;
    changed.main_left_pol = true;
    changed.line_left_delay = 500;
    changed.mute_main_right = true;
    changed.volume = 300;
    EXPECT_EQ(draw_overview(changed).main_total, draw_overview(rec).main_total);
    EXPECT_EQ(draw_overview(changed).line_total, draw_overview(rec).line_total);
    EXPECT_EQ(draw_total_graph(changed), draw_total_graph(rec));
}

// Values only a file can bring: a bottom at or above top, a table of other
// bounds. The picture is still drawn, with finite coordinates only.
TEST(OverviewPictures, OddRecordValuesStillDraw) {
    // A global bottom of 12 equals the global top, leaving a zero span, and a total bottom of 30
    // lies above the total top. Three sections where the window draws more are also handled.
    SetupRecord rec = SetupRecord::defaults();
    rec.GlobalEq_bot = 12;
    rec.total_bot = 30;
    rec.Eq_glob_v = CoefTable::pass_through(3, 0, 2);  // sections 3..5 missing
    Picture global, total;
    ASSERT_NO_THROW(global = DrawGlobalMini(rec));
    ASSERT_NO_THROW(total = draw_total_graph(rec));
    EXPECT_TRUE(all_finite(global));
    EXPECT_TRUE(all_finite(total));
    EXPECT_EQ(lines_of(global, kGreen).size(), kSweepPoints);
}

TEST(PointerReadOut, TextsAndMarker) {
    struct Case {
        double x, y;
        int top, bottom;
        const char* freq;
        const char* gain;
    };
    // Global window: PW 12200, PH 8000.
    const Case cases[] = {
        {600, 200, 12, -18, "10 Hz", "12 dB"},
        {600 + 12200 / 2.0, 200 + 8000 * 15.25 / 30, 12, -18, "1000 Hz", "-3.25 dB"},
        {600, 8200, 12, -18, "10 Hz", "-18 dB"},
        {0, 0, 12, -18, "6 Hz", "12.75 dB"},               // in the margin: outside the axes
        {600 + 12200 / 4.0, 200 + 8000 * 0.29 / 30, 12, -18, "100 Hz", "11.71 dB"},
        {600, 200 + 8000 * 0.001 / 30, 12, -18, "10 Hz", "11.99 dB"},  // 11.999 rounds down
        {600, 200 + 8000 * 12.001 / 30, 12, -18, "10 Hz", "-0.01 dB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        Picture p = global_graph(pass_through_table(kGlobalSections), c.top, c.bottom);
        Marker m;
        const auto r = Pct_Eq_MouseDown(p, m, 1, c.x, c.y, c.top, c.bottom);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->freq_text, c.freq);
        EXPECT_EQ(r->gain_text, c.gain);
    }
}

// Only button 1 acts: another button returns no value and draws nothing. Each click adds six
// items: a black dot and X over the stored marker, then a dot and X, each arm 100 twips out, at
// the new point in the marker colour.
TEST(PointerReadOut, ErasesTheOldMarkerAndDrawsTheNewOne) {
    Picture p = global_graph(pass_through_table(kGlobalSections), 12, -18);
    const std::size_t drawn = p.items.size();
    Marker m;

    // Other buttons do nothing.
    EXPECT_FALSE(Pct_Eq_MouseDown(p, m, 2, 5000, 3000, 12, -18).has_value());
    EXPECT_EQ(p.items.size(), drawn);

    ASSERT_TRUE(Pct_Eq_MouseDown(p, m, 1, 5000, 3000.6, 12, -18));
    EXPECT_EQ(m.x, 5000);
    EXPECT_EQ(m.y, 3001);  // stored as a whole number
    ASSERT_TRUE(Pct_Eq_MouseDown(p, m, 1, 7000, 4000, 12, -18, ','));
    ASSERT_EQ(p.items.size(), drawn + 12);

    // Second click: erase at the first marker (its whole-number y), then mark.
    const Dot erase = std::get<Dot>(p.items[drawn + 6]);
    EXPECT_EQ(erase.color, kBlack);
    EXPECT_EQ(erase.x, 5000);
    EXPECT_EQ(erase.y, 3001);
    const Line d1 = std::get<Line>(p.items[drawn + 7]);
    const Line d2 = std::get<Line>(p.items[drawn + 8]);
    EXPECT_EQ(d1, (Line{4900, 2901, 5100, 3101, kBlack, 1}));
    EXPECT_EQ(d2, (Line{4900, 3101, 5100, 2901, kBlack, 1}));
    const Dot mark = std::get<Dot>(p.items[drawn + 9]);
    EXPECT_EQ(mark, (Dot{7000, 4000, kMarkerColor}));
    EXPECT_EQ(std::get<Line>(p.items[drawn + 10]), (Line{6900, 3900, 7100, 4100, kMarkerColor, 1}));
    EXPECT_EQ(std::get<Line>(p.items[drawn + 11]), (Line{6900, 4100, 7100, 3900, kMarkerColor, 1}));
}

TEST(PointerReadOut, UsesTheDecimalSeparator) {
    Picture p = global_graph(pass_through_table(kGlobalSections), 12, -18);
    Marker m;
    // The separator argument replaces the decimal point, so -3.25 shows as -3,25.
    const auto r = Pct_Eq_MouseDown(p, m, 1, 600, 200 + 8000 * 15.25 / 30, 12, -18, ',');
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gain_text, "-3,25 dB");
}

TEST(YRange, RoundsDownToMultiplesOfSix) {
    // snap_yrange moves a value down to the next multiple of 6: -20 and -19 go to -24 and -1 goes
    // to -6. Multiples stay as they are, and 5 goes down to 0.
    const std::pair<int, int> cases[] = {{-20, -24}, {-19, -24}, {-18, -18}, {-7, -12}, {-6, -6},
                                         {-66, -66}, {-1, -6},   {0, 0},     {5, 0}};
    for (const auto& [v, stored] : cases) EXPECT_EQ(snap_yrange(v), stored) << v;
}

}  // namespace
}  // namespace zent::graphs
