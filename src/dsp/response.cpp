#include "dsp/response.h"

#include <cmath>

#include "dsp/sweep.h"

namespace zent::dsp {

namespace {

constexpr double kPi = 3.14159265359;

// The rows first..last of a table; a row the table does not hold (a table of
// other bounds brought by a file) counts as a pass-through section.
void append_rows(std::vector<CoefSet>& rows, const CoefTable& table, int first, int last) {
    for (int s = first; s <= last; ++s) rows.push_back(table.covers(s, s) ? table.section(s) : kPassThrough);
}

}  // namespace

double section_level_dB(const CoefSet& c, double f, double fs) {
    const double w = kPi * f / (fs / 2.0);
    const double cw = std::cos(w), c2w = std::cos(2.0 * w);
    const double sw = std::sin(w), s2w = std::sin(2.0 * w);
    const double reN = c[kB0] + c[kB1] * cw + c[kB2] * c2w, imN = c[kB1] * sw + c[kB2] * s2w;
    const double reD = 1.0 + c[kA1] * cw + c[kA2] * c2w, imD = c[kA1] * sw + c[kA2] * s2w;
    return 20.0 * std::log(std::sqrt((reN * reN + imN * imN) / (reD * reD + imD * imD)) + 1e-13) / std::log(10.0);
}

std::vector<CoefSet> table_rows(const CoefTable& table, int first, int last) {
    std::vector<CoefSet> rows;
    append_rows(rows, table, first, last);
    return rows;
}

double cascade_level_dB(const CoefTable& table, int first, int last, double f, double fs) {
    return cascade_levels(Sweep({f}, fs), table_rows(table, first, last)).front();
}

const std::vector<double>& sweep_frequencies() {
    static const std::vector<double> sweep = [] {
        std::vector<double> v;
        for (double f = 10.0; f < 48000.0; f *= 1.02) v.push_back(f);
        return v;
    }();
    return sweep;
}

std::vector<double> crossover_sum_levels(const Sweep& sweep, const CoefTable& main_table, const CoefTable& line_table,
                                         bool invert) {
    return sum_levels(cascade_response(sweep, table_rows(main_table, kCrossFirst, kCrossLast)),
                      cascade_response(sweep, table_rows(line_table, kCrossFirst, kCrossLast)), invert);
}

double crossover_sum_dB(const CoefTable& main_table, const CoefTable& line_table, double f, double fs,
                        bool invert) {
    return crossover_sum_levels(Sweep({f}, fs), main_table, line_table, invert).front();
}

std::vector<ChainBlock> output_chain(const SetupRecord& r, Output out) {
    switch (out) {
        case Output::MainLeft:
            return {{&r.Cross_main_v, kCrossFirst, kCrossLast},
                    {&r.Eq_glob_v, 0, kGlobalSections - 1},
                    {&r.Eq_main_left_v, 0, kMainDriverSections - 1},
                    {&r.Eq_mainvoice_v, 0, kVoicingSections - 1}};
        case Output::MainRight:
            return {{&r.Cross_main_v, kCrossFirst, kCrossLast},
                    {&r.Eq_glob_v, 0, kGlobalSections - 1},
                    {r.main_link ? &r.Eq_main_left_v : &r.Eq_main_right_v, 0, kMainDriverSections - 1},
                    {&r.Eq_mainvoice_v, 0, kVoicingSections - 1}};
        case Output::LineLeft:
            return {{&r.Cross_line_v, kCrossFirst, kCrossLast},
                    {&r.Eq_glob_v, 0, kGlobalSections - 1},
                    {&r.Eq_line_left_v, 0, kLineDriverSections - 1}};
        case Output::LineRight:
            return {{&r.Cross_line_v, kCrossFirst, kCrossLast},
                    {&r.Eq_glob_v, 0, kGlobalSections - 1},
                    {r.line_link ? &r.Eq_line_left_v : &r.Eq_line_right_v, 0, kLineDriverSections - 1}};
    }
    return {};
}

std::vector<CoefSet> chain_sections(const std::vector<ChainBlock>& chain) {
    std::vector<CoefSet> rows;
    for (const ChainBlock& b : chain) append_rows(rows, *b.table, b.first, b.last);
    return rows;
}

std::vector<double> channel_total_levels(const SetupRecord& rec, Output out, const Sweep& sweep) {
    return cascade_levels(sweep, chain_sections(output_chain(rec, out)));
}

double channel_total_dB(const SetupRecord& rec, Output out, double f) {
    return channel_total_levels(rec, out, Sweep({f}, rec.Fs)).front();
}

}  // namespace zent::dsp
