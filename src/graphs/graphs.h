// The response graphs of the tool, drawn as pictures in twips.
//
// Every graph shares one layout: a logarithmic frequency axis scaled for
// 10 Hz .. 100 kHz whose frame and grid stop at 50 kHz (X50), a level axis
// from `top` at the plot's top edge to `bottom` at its bottom edge, a grey
// grid, white frame and labels, and coloured curves over the 429-point sweep.
// Levels are clipped to the axis; every curve is a polyline whose first
// segment starts at the plot's top-left corner (the frame's left edge, which
// the final frame redraw paints over).
//
// The editor windows call the draw_*_graph functions with their working
// tables; the main window calls the overview functions with the record; the
// total window calls draw_total_graph. All of them return a complete picture
// and never throw.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "graphs/picture.h"
#include "model/arrays.h"
#include "model/setup_record.h"

namespace zent::graphs {

// ---- Colours -------------------------------------------------------------

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};            // frame, axis labels
inline constexpr Rgb kGridColor{200, 200, 200};        // vertical and 6 dB grid lines
inline constexpr Rgb kFineGridColor{100, 100, 100};    // 2 dB grid lines
inline constexpr Rgb kGreen{100, 255, 100};            // voicing, active section, main branch, right outputs
inline constexpr Rgb kRed{255, 100, 100};              // total of all sections, crossover sum, left outputs
inline constexpr Rgb kOrange{255, 192, 128};           // crossover line branch
inline constexpr Rgb kMeasColor{190, 190, 0};          // "Measurement"
inline constexpr Rgb kMeasLabelColor{192, 192, 0};     // the "Measurement" legend label
inline constexpr Rgb kMeasGlobalColor{255, 255, 100};  // "Measurement + Global"
inline constexpr Rgb kMarkerColor{255, 100, 255};      // pointer marker

// ---- Picture sizes and level tops ----------------------------------------

struct PictureSize {
    double width;   // twips
    double height;  // twips
};

inline constexpr PictureSize kVoicingSize{13000, 9000};
inline constexpr PictureSize kGlobalEqSize{13000, 8400};
inline constexpr PictureSize kDriverEqSize{13000, 8280};  // main-driver and line-driver windows
inline constexpr PictureSize kCrossoverSize{13000, 9000};
inline constexpr PictureSize kTotalSize{13000, 9400};
inline constexpr PictureSize kOverviewSize{2300, 1800};

inline constexpr int kVoicingTop = 6;     // voicing window
inline constexpr int kEqTop = 12;         // the three equalizer windows
inline constexpr int kCrossoverTop = 6;   // crossover window
inline constexpr int kTotalTop = 12;      // total response window

// ---- Plot geometry ---------------------------------------------------------

// Where the plot sits in a picture. Editor graphs and the total window use
// left 600, top 200, PW = W - 800, PH = H - 400; the overview pictures use
// left 300, top 100, PW = W - 400, PH = H - 200.
struct PlotFrame {
    double left = 600;
    double top = 200;
    double pw = 0;   // plot width: 10 Hz .. 100 kHz
    double ph = 0;   // plot height: top dB .. bottom dB
    double x50 = 0;  // x offset of 50 kHz, a whole number: the frame's right edge
};

[[nodiscard]] PlotFrame editor_frame(double width, double height);
[[nodiscard]] PlotFrame overview_frame(double width, double height);

// x offset of a frequency inside the plot (not rounded, not clipped).
[[nodiscard]] double map_x(const PlotFrame& frame, double f);
// y offset of a level: clipped to [bottom, top], then rounded to a whole number.
[[nodiscard]] double map_y(const PlotFrame& frame, double level, int top, int bottom);

// ---- Measurement overlay ---------------------------------------------------

// The imported measurement as the equalizer graphs overlay it: points
// 1..count of freq and gain (index 0 unused), shifted by offset dB.
struct Measurement {
    bool read = false;
    int count = 0;
    const std::vector<double>* freq = nullptr;
    const std::vector<double>* gain = nullptr;
    int offset = 0;
};

// The record's measurement with its `measrange` offset.
[[nodiscard]] Measurement measurement_of(const SetupRecord& rec);

// ---- Editor graphs -----------------------------------------------------------

enum class EqWindow { Global, LineDriver, MainDriver };

// Picture size and number of sections (from 0) of an equalizer window.
[[nodiscard]] PictureSize eq_picture_size(EqWindow window);
[[nodiscard]] int eq_section_count(EqWindow window);

// Voicing window: the cascade of sections 0..3 in green.
[[nodiscard]] Picture draw_voicing_graph(const CoefTable& voicing, int top, int bottom, double fs);

// Equalizer windows: "Total All Sections" in red, the active section alone in
// green over it, then the measurement overlay.
[[nodiscard]] Picture draw_eq_graph(EqWindow window, const CoefTable& table, int active_section, int top,
                                    int bottom, double fs, const Measurement& meas);

// Crossover window: per sweep point the main branch (green), the line branch
// (orange) and their sum, or main minus line when `invert` (red).
[[nodiscard]] Picture draw_crossover_graph(const CoefTable& main_table, const CoefTable& line_table, bool invert,
                                           int top, int bottom, double fs);

// ---- Total response window -------------------------------------------------

// Pct_Total: Main totals as polylines, Line totals as one dot per sweep point;
// top 12, bottom = rec.total_bot.
[[nodiscard]] Picture draw_total_graph(const SetupRecord& rec);

struct LegendEntry {
    std::string label;
    Rgb color;
    bool dotted;  // sample line drawn dotted
};

// The "Graph legend" of the total window, in order.
[[nodiscard]] const std::array<LegendEntry, 4>& total_legend();
// The four coloured labels of the equalizer windows, in order.
[[nodiscard]] const std::array<LegendEntry, 4>& eq_legend();

// ---- Overview pictures of the main window ------------------------------------

[[nodiscard]] Picture DrawGlobalMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawCrossoverMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawMainDriverEqMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawLineDriverEqMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawVoicingMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawMainTotalMini(const SetupRecord& rec);
[[nodiscard]] Picture DrawLineTotalMini(const SetupRecord& rec);

// The seven pictures in the order the main window redraws them.
struct OverviewPictures {
    Picture crossover, global, line_driver, main_driver, voicing, main_total, line_total;
};
[[nodiscard]] OverviewPictures draw_overview(const SetupRecord& rec);

// ---- Pointer read-out and axis rules -----------------------------------------

// Last marker position of an equalizer graph; (0, 0) when the window opens.
struct Marker {
    double x = 0;
    double y = 0;
};

struct ReadOut {
    std::string freq_text;  // Text_cs_x, e.g. "1000 Hz"
    std::string gain_text;  // Text_cs_y, e.g. "-3.25 dB"
};

// Mouse-down on an equalizer graph at (x, y) twips. Only the left button
// (bit 0 of `button`) acts: it appends the erasure of the old marker (black)
// and the new marker to the picture, stores the new position in `marker` and
// returns the two read-out texts. W and H are the picture's own size. Numbers
// use `decimal_separator`. Other buttons change nothing and give nullopt.
std::optional<ReadOut> Pct_Eq_MouseDown(Picture& picture, Marker& marker, int button, double x, double y,
                                        int top, int bottom, char decimal_separator = '.');

// The y-range scroll value as it is stored: the largest multiple of 6 not
// above v (-20 -> -24, -18 -> -18, -7 -> -12).
[[nodiscard]] int snap_yrange(int v);

// Grid, labels and frame of an editor graph with the level axis top..bottom
// dB, for graphs drawn elsewhere in the same style.
void draw_editor_axes(Picture& picture, const PlotFrame& frame, int top, int bottom);

}  // namespace zent::graphs
