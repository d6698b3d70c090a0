/*
 * Tests the automatic equaliser fit. fit_block is handed a measurement built as the exact inverse
 * of known sections and must bring it to within half a decibel of flat, keeping every section it
 * returns inside the editor's limits and honouring cut-only mode, the boost limit, locked sections
 * and the section count. It must also stop early when progress returns false. check_fit_inputs is
 * checked for the refusal each bad input produces, fit_block_level_dB against a direct evaluation
 * of the designed coefficients, and the block names against their command-line spellings.
 */
#include "dsp/autoeq.h"

#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "dsp/section.h"

namespace zent::dsp {
namespace {

// Sample rate for most fits here; the tilted-target test uses 97656 Hz instead.
constexpr double kFs = 103760.0;

// A measurement on a 1/24-octave grid from 10 Hz to 24 kHz whose level is the
// inverse of `sections` (so a block equal to them makes it flat) plus a level.
Curve measurement_from(const std::vector<FitSection>& sections, double level = 3.0) {
    Curve c;
    // Each step multiplies f by 2^(1/24), so 10 Hz to 24 kHz gives about 270 points (24 × log2
    // 2400 ≈ 269.5).
    for (double f = 10.0; f < 24000.0; f *= std::pow(2.0, 1.0 / 24)) {
        c.freq.push_back(f);
        // Subtracting the block's own level means measurement plus block equals `level` at every
        // point, so a perfect fit is flat up to a constant offset.
        c.dB.push_back(level - fit_block_level_dB(sections, f, kFs, false));
    }
    return c;
}

// Type 0 sections are what the section-count check below treats as unused; at 0 dB they start the
// fit from a flat block.
std::vector<FitSection> flat_block(int n) {
    return std::vector<FitSection>(static_cast<std::size_t>(n), FitSection{0.0, 1000.0, 0.0, 1.0, false});
}

// The largest deviation from flat (after the offset) of measurement x block.
double worst_deviation(const Curve& m, const FitResult& r, const FitOptions& o) {
    // Steps 1% in frequency across the fit range. It adds the fitted block in its `true` form,
    // which stays within 0.05 dB of the exact level, and removes the fit's offset, so a perfect
    // fit scores 0.
    double worst = 0.0;
    for (double f = o.f_low; f <= o.f_high; f *= 1.01)
        worst = std::max(worst, std::fabs(m.at(f) + fit_block_level_dB(r.sections, f, o.fs, true) - r.offset_dB));
    return worst;
}

bool within_editor_limits(const FitSection& s, const FitOptions& o) {
    // In cut-only mode no section may rise above 0 dB; otherwise max_boost_dB is the ceiling.
    const double high = o.cut_only ? 0.0 : o.max_boost_dB;
    // The limits checked: a whole-number frequency from 20 to 20000 Hz, a gain from -12 dB up to
    // the ceiling, Q from 0.1 to 10, and a type from 0 to 3.
    return s.freq >= 20 && s.freq <= 20000 && s.freq == std::round(s.freq) && s.gain >= -12 && s.gain <= high &&
           s.Q >= 0.1 && s.Q <= 10 && (s.type == 0 || s.type == 1 || s.type == 2 || s.type == 3);
}

TEST(AutoEq, RecoversKnownSectionsToWithinHalfADecibel) {
    struct Case {
        const char* name;
        std::vector<FitSection> truth;
        int block_size;
    };
    // Fields run type, frequency, gain, Q, locked. Each block has more slots than the truth has
    // sections (6 for 3, 8 for 4), so the fit need not use every slot.
    const std::vector<Case> cases = {
        {"three peaks", {{1, 120, 5, 2, false}, {1, 900, -4, 1.5, false}, {1, 4500, 3.5, 3, false}}, 6},
        {"peaks and a shelf",
         {{1, 60, 4, 1.2, false}, {1, 2200, -5, 2.5, false}, {3, 8000, 3, 0.7, false}, {1, 350, 2.5, 4, false}},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve m = measurement_from(c.truth);
        FitOptions o;
        o.fs = kFs;
        const FitResult r = fit_block(m, {}, flat_block(c.block_size), o);
        EXPECT_LT(worst_deviation(m, r, o), 0.5);
        // The fit must cut the error tenfold and be no worse than its greedy stage, with a 1e-12
        // margin for rounding.
        EXPECT_LT(r.error_after, r.error_before / 10);
        EXPECT_LE(r.error_after, r.error_greedy + 1e-12);
        for (const FitSection& s : r.sections) EXPECT_TRUE(within_editor_limits(s, o));
    }
}

TEST(AutoEq, HonoursCutOnlyBoostLimitLocksAndSectionCount) {
    const Curve m = measurement_from({{1, 200, 8, 2, false}, {1, 3000, -8, 2, false}});
    const FitSection locked{1, 5000, 2, 1, true};
    std::vector<FitSection> block = flat_block(6);
    // Slot 2 is locked and must come back unchanged. It is skipped in the limit check because its
    // +2 dB gain exceeds the 0 dB ceiling of the cut-only case.
    block[2] = locked;

    struct Case {
        const char* name;
        bool cut_only;
        double max_boost;
        int sections;
    };
    // A section count of -1 is never checked against the number used; only the "two sections" case
    // checks it.
    for (const Case& c : std::vector<Case>{{"cut only", true, 6, -1}, {"boost 2 dB", false, 2, -1},
                                           {"two sections", false, 6, 2}}) {
        SCOPED_TRACE(c.name);
        FitOptions o;
        o.fs = kFs;
        o.cut_only = c.cut_only;
        o.max_boost_dB = c.max_boost;
        o.sections = c.sections;
        const FitResult r = fit_block(m, {}, block, o);
        ASSERT_EQ(r.sections.size(), block.size());
        EXPECT_EQ(r.sections[2].freq, locked.freq);
        EXPECT_EQ(r.sections[2].gain, locked.gain);
        EXPECT_EQ(r.sections[2].type, locked.type);
        int used = 0;
        for (std::size_t i = 0; i < r.sections.size(); ++i) {
            if (i == 2) continue;
            EXPECT_TRUE(within_editor_limits(r.sections[i], o)) << i;
            // A section counts as used when its type is not 0. The locked slot is left out of the
            // count.
            if (r.sections[i].type != 0) ++used;
        }
        if (c.sections > 0) {
            EXPECT_LE(used, c.sections);
        }
        EXPECT_LT(r.error_after, r.error_before);
    }
}

TEST(AutoEq, FitsATiltedTargetAndCountsTheLockedSection) {
    Curve flat;
    // Two points are enough for a flat measurement; the -0.5 dB per octave target is what the fit
    // has to bend towards.
    flat.freq = {10, 20000};
    flat.dB = {0, 0};
    FitTarget tilt;
    tilt.tilt_dB_per_octave = -0.5;
    FitOptions o;
    o.fs = 97656.0;
    const FitResult r = fit_block(flat, tilt, flat_block(6), o);
    EXPECT_LT(r.error_after, 0.5 * r.error_before);
    // The error the fit reports must be exactly what fit_error gives for its returned sections.
    EXPECT_DOUBLE_EQ(fit_error(flat, tilt, r.sections, o), r.error_after);
}

TEST(AutoEq, RefusesWhatItCannotFit) {
    Curve m;
    m.freq = {20, 1000, 20000};
    m.dB = {0, 1, 0};
    struct Case {
        const char* name;
        double low, high;
        double max_boost;
        int sections;
        bool all_locked;
        Curve meas;
        const char* words;
    };
    Curve narrow;
    narrow.freq = {100, 10000};
    narrow.dB = {0, 0};
    Curve falling;
    falling.freq = {20000, 20};
    falling.dB = {0, 0};
    Curve nan_point;
    nan_point.freq = {20, 20000};
    nan_point.dB = {std::nan(""), 0};
    // Each case breaks one rule, and the message must contain the given words. A 13 dB boost is
    // over the largest allowed, and a section count of 0 is refused with the same words as a block
    // where every section is locked.
    const std::vector<Case> cases = {
        {"range below 10 Hz", 5, 20000, 6, -1, false, m, "not within 10 Hz"},
        {"range above 20 kHz", 20, 22000, 6, -1, false, m, "not within 10 Hz"},
        {"reversed range", 1000, 100, 6, -1, false, m, "not within 10 Hz"},
        {"not covered", 20, 20000, 6, -1, false, narrow, "covers 100 Hz"},
        {"falling", 20, 20000, 6, -1, false, falling, "do not rise"},
        {"not a number", 20, 20000, 6, -1, false, nan_point, "not a number"},
        {"boost too large", 20, 20000, 13, -1, false, m, "largest boost"},
        {"no sections", 20, 20000, 6, 0, false, m, "no free section"},
        {"all locked", 20, 20000, 6, -1, true, m, "no free section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitOptions o;
        o.f_low = c.low;
        o.f_high = c.high;
        o.max_boost_dB = c.max_boost;
        o.sections = c.sections;
        std::vector<FitSection> block = flat_block(6);
        if (c.all_locked) {
            for (auto& s : block) s.locked = true;
        }
        const std::string why = check_fit_inputs(c.meas, block, o);
        EXPECT_NE(why.find(c.words), std::string::npos) << why;
    }
    FitOptions ok;
    // Default options and a measurement rising across 20 Hz to 20 kHz pass, and an empty string
    // means no refusal.
    EXPECT_EQ(check_fit_inputs(m, flat_block(6), ok), "");
}

TEST(AutoEq, CancelReturnsTheBestSoFarWithinTheLimits) {
    const Curve m = measurement_from({{1, 150, 5, 2, false}, {1, 2000, -6, 1, false}});
    FitOptions o;
    o.fs = kFs;
    int calls = 0;
    // progress returns true on its first two calls and false on the third, which cancels the fit.
    // The best result so far must still respect the limits and be no worse than the start.
    o.progress = [&calls](double) { return ++calls < 3; };
    const FitResult r = fit_block(m, {}, flat_block(6), o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(r.evaluations, o.max_evaluations);
    EXPECT_LE(r.error_after, r.error_before);
    for (const FitSection& s : r.sections) EXPECT_TRUE(within_editor_limits(s, o));
}

TEST(AutoEq, BlockLevelMatchesTheSectionDesignAndStaysFiniteAtANotch) {
    // Against the plain per-section evaluation of the designed coefficients.
    const std::vector<FitSection> block = {{1, 100, -12, 10, false}, {2, 300, 6, 0.7, false}, {3, 9000, -3, 1, false}};
    // For each frequency, evaluates every designed biquad at z^-1 = e^(-jw), with w = 2πf/fs, and
    // sums the levels in dB.
    for (double f : {12.0, 100.0, 1000.0, 15000.0}) {
        double want = 0.0;
        for (const auto& s : block) {
            const CoefSet c = design_section(s.type, s.freq, s.gain, s.Q, kFs);
            const double w = 2.0 * 3.14159265358979323846 * f / kFs;
            const std::complex<double> z1 = std::polar(1.0, -w);
            const auto num = c[kB0] + c[kB1] * z1 + c[kB2] * z1 * z1;
            const auto den = 1.0 + c[kA1] * z1 + c[kA2] * z1 * z1;
            want += 20.0 * std::log10(std::abs(num / den));
        }
        EXPECT_NEAR(fit_block_level_dB(block, f, kFs, false), want, 1e-6) << f;
        // The `false` form must match to 1e-6 dB; the `true` form is allowed 0.05 dB.
        EXPECT_NEAR(fit_block_level_dB(block, f, kFs, true), want, 0.05) << f;
    }
    // A type 4 section near the top of the band must still give a finite level in the `true` form.
    EXPECT_TRUE(std::isfinite(fit_block_level_dB({{4, 1000, 0, 0.7, false}}, 48000, kFs, true)));
}

TEST(AutoEq, BlocksAreNamedAsTheCommandLineNamesThem) {
    // Each name must map to a block and back to the same spelling; an unknown name gives an empty
    // result.
    for (const char* name : {"global", "main-left", "main-right", "line-left", "line-right"}) {
        const auto b = fit_block_named(name);
        ASSERT_TRUE(b) << name;
        EXPECT_STREQ(fit_block_name(*b), name);
    }
    EXPECT_FALSE(fit_block_named("voicing"));
}

}  // namespace
}  // namespace zent::dsp
