// Small queries over the items of a picture, for the graph tests.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "dsp/coef_updates.h"
#include "graphs/graphs.h"
#include "model/setup_record.h"

namespace zent::test {

using graphs::Dot;
using graphs::Line;
using graphs::Picture;
using graphs::Rgb;
using graphs::Text;

inline std::vector<Line> lines_of(const Picture& p, Rgb c) {
    std::vector<Line> out;
    for (const auto& item : p.items)
        if (const auto* l = std::get_if<Line>(&item); l && l->color == c) out.push_back(*l);
    return out;
}

inline std::vector<Dot> dots_of(const Picture& p, Rgb c) {
    std::vector<Dot> out;
    for (const auto& item : p.items)
        if (const auto* d = std::get_if<Dot>(&item); d && d->color == c) out.push_back(*d);
    return out;
}

inline std::vector<Text> texts_of(const Picture& p) {
    std::vector<Text> out;
    for (const auto& item : p.items)
        if (const auto* t = std::get_if<Text>(&item)) out.push_back(*t);
    return out;
}

inline bool horizontal(const Line& l) { return l.y1 == l.y2 && l.x1 != l.x2; }
inline bool vertical(const Line& l) { return l.x1 == l.x2 && l.y1 != l.y2; }

// Every coordinate of every item is a finite number.
inline bool all_finite(const Picture& p) {
    for (const auto& item : p.items) {
        if (const auto* l = std::get_if<Line>(&item)) {
            if (!std::isfinite(l->x1) || !std::isfinite(l->y1) || !std::isfinite(l->x2) || !std::isfinite(l->y2))
                return false;
        } else if (const auto* d = std::get_if<Dot>(&item)) {
            if (!std::isfinite(d->x) || !std::isfinite(d->y)) return false;
        }
    }
    return true;
}

// A design an installer might make: crossovers at 2 kHz, a global peak, a
// cut on the main left driver, a line-driver shelf and a voicing gain.
inline SetupRecord edited_record() {
    SetupRecord r = SetupRecord::defaults();
    r.Cross_freq_main = 2000;
    r.Cross_freq_line = 2000;
    r.Cross_ord_main = 1;
    r.Cross_ord_line = 1;
    r.Cross_type_main = 0;
    r.Cross_type_line = 1;
    r.Eq_glob_type_v[1] = 1;
    r.Eq_glob_freq_v[1] = 1000;
    r.Eq_glob_gain_v[1] = 6;
    r.Eq_glob_Q_v[1] = 2;
    r.Eq_main_left_type_v[2] = 1;
    r.Eq_main_left_freq_v[2] = 5000;
    r.Eq_main_left_gain_v[2] = -9;
    r.Eq_main_left_Q_v[2] = 1.5;
    r.Eq_line_left_type_v[0] = 2;
    r.Eq_line_left_freq_v[0] = 200;
    r.Eq_line_left_gain_v[0] = 4;
    r.Eq_line_left_Q_v[0] = 0.7;
    r.Eq_mainvoice_gain_v[0] = 4;
    r.main_link = false;
    r.line_link = false;
    dsp::design_all(r, 0);
    return r;
}

}  // namespace zent::test
