// The response engine against the per-section formula, evaluated here in
// quadruple precision so that the reference itself does not lose digits (in
// double or long double the formula's own cancellation at deep low notches
// is larger than the tolerance).
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <quadmath.h>

#include "dsp/response.h"
#include "dsp/section.h"
#include "dsp/sweep.h"

namespace zent::dsp {
namespace {

using Quad = __float128;

struct QuadTrig {
    Quad cw, c2w, sw, s2w;
};

// The trigonometry of the standard sweep at one rate, once per rate.
const QuadTrig& quad_trig(double fs, std::size_t i) {
    static std::map<double, std::vector<QuadTrig>> cache;
    auto& points = cache[fs];
    if (points.empty()) {
        for (double f : sweep_frequencies()) {
            const Quad w = angular_frequency(f, fs);
            points.push_back({cosq(w), cosq(2 * w), sinq(w), sinq(2 * w)});
        }
    }
    return points.at(i);
}

// 20 log10(|H| + 1e-13) of one section at point i of the sweep.
double reference_section_dB(const CoefSet& c, double fs, std::size_t i) {
    const auto& [cw, c2w, sw, s2w] = quad_trig(fs, i);
    const Quad b0 = c[kB0], b1 = c[kB1], b2 = c[kB2], a1 = c[kA1], a2 = c[kA2];
    const Quad reN = b0 + b1 * cw + b2 * c2w, imN = b1 * sw + b2 * s2w;
    const Quad reD = 1 + a1 * cw + a2 * c2w, imD = a1 * sw + a2 * s2w;
    // Once the sums are exact, rounding each squared magnitude to double
    // costs nothing that matters.
    const auto n = static_cast<double>(reN * reN + imN * imN), d = static_cast<double>(reD * reD + imD * imD);
    return 20 * std::log10(std::sqrt(n / d) + 1e-13);
}

// Compares the engine with the reference at every point where each section
// is above -200 dB; returns the number of points compared.
int expect_agreement(const std::vector<CoefSet>& sections, double fs, double tolerance_dB) {
    const Sweep& sweep = Sweep::standard(fs);
    const std::vector<double> levels = cascade_levels(sweep, sections);
    int compared = 0;
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        EXPECT_TRUE(std::isfinite(levels[i])) << "point " << i;
        double sum = 0;
        bool deep = false;
        for (const CoefSet& c : sections) {
            const double l = reference_section_dB(c, fs, i);
            deep = deep || l <= -200;
            sum += l;
        }
        if (deep) continue;
        ++compared;
        EXPECT_NEAR(levels[i], sum, tolerance_dB)
            << "f " << sweep.freqs()[i] << " fs " << fs << " sections " << sections.size();
    }
    return compared;
}

struct RandomDesigns {
    std::mt19937_64 rng{20240611};

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

    CoefSet section(double fs, double max_gain) {
        const double type = static_cast<double>(std::uniform_int_distribution<int>(0, 5)(rng));
        const double f = std::exp(uniform(std::log(5.0), std::log(0.49 * fs)));
        const double Q = std::exp(uniform(std::log(0.1), std::log(30.0)));
        return design_section(type, f, uniform(-max_gain, max_gain), Q, fs);
    }
};

TEST(Engine, AgreesWithThePerSectionFormulaOnRandomDesigns) {
    RandomDesigns r;
    int compared = 0;
    for (int design = 0; design < 3000; ++design) {
        const double fs = design % 3 == 0 ? kFsSlow : design % 3 == 1 ? kFsDefault : 48000.0;
        // Mostly editor gains; every fourth design with gains up to 200 dB.
        const double max_gain = design % 4 == 0 ? 200.0 : 24.0;
        std::vector<CoefSet> sections;
        const int count = 1 + design % 8;
        for (int s = 0; s < count; ++s) sections.push_back(r.section(fs, max_gain));
        compared += expect_agreement(sections, fs, 1e-6);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(compared, 3000 * 300);
}

TEST(Engine, AgreesAtDeepNotchesAndStaysFiniteOnThePoints) {
    const double fs = kFsSlow;
    const Sweep& sweep = Sweep::standard(fs);
    for (std::size_t k : {0u, 3u, 60u, 200u, 428u}) {
        // A zero pair exactly on the unit circle at sweep point k, under a
        // resonance near it.
        const double w0 = angular_frequency(sweep.freqs()[k], fs);
        const CoefSet notch{0, 1.0, -2.0 * std::cos(w0), 1.0, 0.0, 0.0};
        const CoefSet peak = design_section(1, sweep.freqs()[k] * 1.1, 12, 8, fs);
        expect_agreement({notch, peak}, fs, 1e-6);
        const std::vector<double> levels = cascade_levels(sweep, std::vector<CoefSet>{notch, peak});
        // On the point the floor of the per-section formula holds it.
        EXPECT_LT(levels[k], -150.0);
        EXPECT_GT(levels[k], -300.0);
        // Designed notches 100 to 200 dB deep.
        for (double gain : {-100.0, -150.0, -199.0})
            expect_agreement({design_section(1, sweep.freqs()[k], gain, 2, fs)}, fs, 1e-6);
    }
}

TEST(Engine, SectionsNoDesignGivesStayFinite) {
    const double fs = kFsDefault;
    const Sweep& sweep = Sweep::standard(fs);
    const double w0 = angular_frequency(sweep.freqs()[100], fs);
    const std::vector<std::vector<CoefSet>> cases{
        {{0, 1, -2 * std::cos(w0), 1, 1, -2 * std::cos(w0)}},  // zeros and poles on the unit circle at a point
        {{0, 0, 0, 1, 1, -2 * std::cos(w0)}},                   // a pole on the point
        {{0, 255, -255, 255, -255, 255}},                       // the largest values a table can hold
        {{0, 0, 0, 0, 0, 0}},                                   // nothing passes
        std::vector<CoefSet>(40, CoefSet{0, 0, 0, 1e-3, 0, 0}),     // products below any double
        std::vector<CoefSet>(40, CoefSet{0, 0, 0, 1e20, 0, 0}),     // products above any double
    };
    for (const auto& sections : cases) {
        for (double l : cascade_levels(sweep, sections)) EXPECT_TRUE(std::isfinite(l));
    }
    // Long products that leave the double range still give the plain sum.
    const auto quiet = cascade_levels(sweep, cases[4]);
    EXPECT_NEAR(quiet[10], 40 * 20 * std::log10(1e-3 + 1e-13), 1e-6);
}

TEST(Engine, SingleFrequencyFunctionsUseTheSameEngine) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_glob_v.set_section(2, design_section(1, 40, -9, 6, rec.Fs));
    rec.Eq_glob_v.set_section(4, design_section(5, 25, 0, 0.7, rec.Fs));
    const Sweep& sweep = Sweep::standard(rec.Fs);
    const auto levels = cascade_levels(sweep, table_rows(rec.Eq_glob_v, 0, kGlobalSections - 1));
    const auto totals = channel_total_levels(rec, Output::MainLeft, sweep);
    for (std::size_t i = 0; i < sweep.size(); i += 37) {
        EXPECT_NEAR(cascade_level_dB(rec.Eq_glob_v, 0, kGlobalSections - 1, sweep.freqs()[i], rec.Fs), levels[i], 1e-9);
        EXPECT_NEAR(channel_total_dB(rec, Output::MainLeft, sweep.freqs()[i]), totals[i], 1e-9);
    }
}

}  // namespace
}  // namespace zent::dsp
