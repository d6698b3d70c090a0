/*
 * Evaluates biquad sections of coefficient tables on the unit circle. It gives either a magnitude
 * in dB, summed over cascades and over each output's whole chain, or the complex product of the
 * crossover rows for the Main plus Line sum. output_chain lists the table blocks and row ranges
 * each output passes through, with the right-side driver equalizer taken from the left table when
 * linked. sweep_frequencies is the shared log-spaced frequency grid.
 */
#include "dsp/response.h"

#include <cmath>
#include <complex>

namespace zent::dsp {

namespace {

constexpr double kPi = 3.14159265359;

struct Parts {
    double reN, imN, reD, imD;
};

Parts section_parts(const CoefSet& c, double f, double fs) {
    const double w = kPi * f / (fs / 2.0);
    const double cw = std::cos(w), c2w = std::cos(2.0 * w);
    const double sw = std::sin(w), s2w = std::sin(2.0 * w);
    // Real and imaginary parts of numerator and denominator at e^{+jw}; the response at z =
    // e^{-jw} is their conjugate, and the magnitude is the same either way.
    return {c[kB0] + c[kB1] * cw + c[kB2] * c2w, c[kB1] * sw + c[kB2] * s2w, 1.0 + c[kA1] * cw + c[kA2] * c2w,
            c[kA1] * sw + c[kA2] * s2w};
}

// Complex response of rows 1..4 of a crossover table at f: the product of
// the sections' N(e^jw) / D(e^jw). Summing complex responses needs no phase
// unwrapping, so the sum is right in every quadrant.
std::complex<double> branch_response(const CoefTable& t, double f, double fs) {
    std::complex<double> h{1.0, 0.0};
    for (int i = kCrossFirst; i <= kCrossLast; ++i) {
        const Parts p = section_parts(t.section(i), f, fs);
        // Negating the imaginary parts takes the conjugate, giving N and D at e^{-jw}.
        h *= std::complex<double>(p.reN, -p.imN) / std::complex<double>(p.reD, -p.imD);
    }
    return h;
}

}  // namespace

double section_level_dB(const CoefSet& c, double f, double fs) {
    const Parts p = section_parts(c, f, fs);
    // The 1e-13 floor keeps a zero numerator at 20 log10(1e-13) = -260 dB.
    return 20.0 * std::log(std::sqrt((p.reN * p.reN + p.imN * p.imN) / (p.reD * p.reD + p.imD * p.imD)) + 1e-13) /
           std::log(10.0);
}

double cascade_level_dB(const CoefTable& table, int first, int last, double f, double fs) {
    double sum = 0.0;
    // Magnitudes multiply, so the dB levels of the sections add.
    for (int s = first; s <= last; ++s) sum += section_level_dB(table.section(s), f, fs);
    return sum;
}

const std::vector<double>& sweep_frequencies() {
    static const std::vector<double> sweep = [] {
        std::vector<double> v;
        // Steps of 2 % from 10 Hz while below 48 kHz, about 429 points, built once on the first
        // call and shared by every caller.
        for (double f = 10.0; f < 48000.0; f *= 1.02) v.push_back(f);
        return v;
    }();
    return sweep;
}

double crossover_sum_dB(const CoefTable& main_table, const CoefTable& line_table, double f, double fs,
                        bool invert) {
    const double sign = invert ? -1.0 : 1.0;
    // With invert the Line branch is subtracted; only rows kCrossFirst..kCrossLast of each table
    // enter.
    const std::complex<double> h = branch_response(main_table, f, fs) + sign * branch_response(line_table, f, fs);
    const double re = h.real(), im = h.imag();
    // The 1e-11 floor keeps a full cancellation at -220 dB.
    return 20.0 * std::log(std::sqrt(re * re + im * im) + 1e-11) / std::log(10.0);
}

std::vector<ChainBlock> output_chain(const SetupRecord& r, Output out) {
    switch (out) {
        case Output::MainLeft:
            // The blocks point into r, so they are valid only while the record lives. Line outputs
            // have no voicing block, and an Output outside the enumerators gives an empty chain.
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

double channel_total_dB(const SetupRecord& rec, Output out, double f) {
    double sum = 0.0;
    // The sum is magnitude only and leaves out output gain, polarity and delay.
    for (const ChainBlock& b : output_chain(rec, out)) sum += cascade_level_dB(*b.table, b.first, b.last, f, rec.Fs);
    return sum;
}

}  // namespace zent::dsp
