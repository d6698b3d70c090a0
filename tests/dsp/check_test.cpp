// The realised response: the amplifier's rounding, the realised levels
// against an independent evaluation, and the check of a whole record.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "dsp/check.h"
#include "dsp/coef_updates.h"
#include "dsp/crossover.h"
#include "dsp/fixed_format.h"
#include "dsp/section.h"
#include "dsp/sweep.h"

namespace zent::dsp {
namespace {

// A code is x times 2^23 with halves rounded to even, so the format holds [-256, 256): 256 × 2^23
// = 2^31. For example 1.5 lsb and 2.5 lsb both give 2. Also, 256 - 0.25 lsb rounds up to 2^31,
// which does not fit.
TEST(FixedFormat, RoundsHalvesToEvenAndRefusesWhatItCannotHold) {
    const double lsb = std::ldexp(1.0, -23);
    struct Case {
        double x;
        std::optional<std::int32_t> code;
    };
    const Case cases[] = {
        {1.0, 8388608},         {-1.0, -8388608},       {0.5 * lsb, 0},       {1.5 * lsb, 2},
        {2.5 * lsb, 2},         {-0.5 * lsb, 0},        {-1.5 * lsb, -2},     {-256.0, INT32_MIN},
        {256.0 - lsb, INT32_MAX}, {256.0 - 0.25 * lsb, std::nullopt},  // rounds up to 2^31
        {256.0, std::nullopt},  {-256.0 - lsb, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_code(c.x), c.code) << c.x;
    // realised_value is the value the code stands for: 0.1 rounded to the nearest multiple of
    // 2^-23.
    EXPECT_EQ(realised_value(0.1), std::round(0.1 * 8388608) / 8388608);
}

// Butterworth order 4 highpass at 20 Hz at 97656 Hz, rounded to 2^-23 by
// numpy (np.round, halves to even) and evaluated by scipy.signal.sosfreqz:
// frequency, designed level, realised level (dB).
struct Reference {
    double f, designed, realised;
};
// Both the designed and the realised levels must match this table to 2e-6 dB.
constexpr Reference kScipyButterworth4At20Hz[] = {
    {10.0, -24.099335, -30.124208},  {15.0, -10.409474, -12.868868}, {20.0, -3.010301, -4.310428},
    {25.0, -0.673582, -1.453070},    {30.0, -0.166233, -0.689555},   {50.0, -0.002845, -0.183598},
    {100.0, -0.000011, -0.044336},   {1000.0, 0.000000, -0.000439},
};

// As in product5_highpass below: characteristic 1, order index 3, type 0, corner 20 Hz. The four
// sections are copied into a vector.
std::vector<CoefSet> butterworth4_highpass_20Hz(double fs) {
    const auto d = design_crossover(1, 3, 0, 20, fs);
    return {d.begin(), d.end()};
}

TEST(Realised, LevelsAgreeWithAnIndependentRoundingAndEvaluation) {
    const double fs = sample_rate_for_product(5);
    const std::vector<CoefSet> designed = butterworth4_highpass_20Hz(fs);
    std::vector<CoefSet> realised;
    // realise rounds each coefficient to the amplifier's format; `.set` is the rounded section.
    for (const CoefSet& c : designed) realised.push_back(realise(c).set);
    std::vector<double> f;
    for (const Reference& r : kScipyButterworth4At20Hz) f.push_back(r.f);
    const Sweep points(f, fs);
    const auto d = cascade_levels(points, designed);
    const auto r = cascade_levels(points, realised);
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(d[i], kScipyButterworth4At20Hz[i].designed, 2e-6) << f[i];
        EXPECT_NEAR(r[i], kScipyButterworth4At20Hz[i].realised, 2e-6) << f[i];
    }
}

// Sets a fourth-order Butterworth highpass at 20 Hz on the Main crossover, then designs every
// block for product 5.
SetupRecord product5_highpass() {
    SetupRecord rec = SetupRecord::defaults();
    rec.Fs = sample_rate_for_product(5);
    rec.Cross_char_main = 1;  // Butterworth
    rec.Cross_ord_main = 3;   // order 4
    rec.Cross_type_main = 0;  // highpass
    rec.Cross_freq_main = 20;
    design_all(rec, 5);
    return rec;
}

TEST(Check, Butterworth4HighpassAt20HzOnProduct5IsAmberAndNamesTheSection) {
    const SetupRecord rec = product5_highpass();
    const CheckReport rep = check_setup(rec);
    EXPECT_EQ(rep.level, CheckLevel::Amber) << rep.reason;
    EXPECT_NE(rep.reason.find("Crossover main section"), std::string::npos) << rep.reason;
    // Visibly apart below 30 Hz: the realised cascade is over a dB down at 20 Hz.
    const Sweep points({10, 20, 30}, rec.Fs);
    // Realised against designed rows of the Main crossover. The table above gives the size of the
    // gap: at 20 Hz it is -4.31 against -3.01 dB (-1.30), at 30 Hz -0.69 against -0.17 dB (-0.52).
    const auto rows = table_rows(rec.Cross_main_v, kCrossFirst, kCrossLast);
    const auto d = cascade_levels(points, rows);
    const auto r = cascade_levels(points, table_rows(realised_table(rec.Cross_main_v, kCrossFirst, kCrossLast),
                                                     kCrossFirst, kCrossLast));
    EXPECT_LT(r[1] - d[1], -1.0);
    EXPECT_LT(r[2] - d[2], -0.4);
    // Every section passes both the stability and the format test, so this report is Amber without
    // any section being unstable or unrepresentable.
    for (const SectionCheck& s : rep.sections) EXPECT_TRUE(s.stable && s.representable) << s.block << s.section;
}

TEST(Check, DefaultsAreGreenAndBadSectionsAreRed) {
    SetupRecord rec = SetupRecord::defaults();
    design_all(rec, 0);
    EXPECT_EQ(check_setup(rec).level, CheckLevel::Green) << check_setup(rec).reason;

    struct Case {
        CoefSet set;
        const char* says;
    };
    // The first case's coefficient of 300 lies outside the ±256 range of the format.
    const Case cases[] = {
        {{0, 0, 0, 300.0, 0, 0}, "does not fit"},              // beyond the format
        {{0, 0, 0, 1, 1.00000004, -1.9}, "unstable"},          // pole radius rounds to 1
        {{0, 0, 0, 1, 0.25, -2.5}, "unstable"},                // a real pole at 2
    };
    for (const Case& c : cases) {
        SetupRecord bad = rec;
        // Slot 2 is reported as "section 3": section numbers in messages count from 1.
        bad.Eq_glob_v.set_section(2, c.set);
        const CheckReport rep = check_setup(bad);
        EXPECT_EQ(rep.level, CheckLevel::Red) << c.says;
        EXPECT_NE(rep.reason.find("Global Eq section 3"), std::string::npos) << rep.reason;
        EXPECT_NE(rep.reason.find(c.says), std::string::npos) << rep.reason;
    }
}

// One headroom entry per output, with index 0 for Main Left and index 2 for Line Left. A +6 dB
// peak in the global Eq raises every output, while the -24 dB output gain pulls Line Left below 0
// dB. clip_input_dB is the negated peak.
TEST(Check, HeadroomCountsTheWholeChainAndTheOutputGain) {
    SetupRecord rec = SetupRecord::defaults();
    design_all(rec, 0);
    rec.Eq_glob_v.set_section(0, design_section(1, 1000, 6, 1, rec.Fs));
    rec.line_left_gain = -24;
    const CheckReport rep = check_setup(rec);
    ASSERT_EQ(rep.headroom.size(), 4u);
    EXPECT_NEAR(rep.headroom[0].peak_dB, 6.0, 0.2);  // Main Left: the global boost, between sweep points
    EXPECT_NEAR(rep.headroom[0].clip_input_dB, -rep.headroom[0].peak_dB, 1e-12);
    EXPECT_LT(rep.headroom[2].peak_dB, 0.0);  // Line Left: -24 dB of output gain
    ASSERT_FALSE(rep.warnings.empty());
    EXPECT_NE(rep.warnings[0].find("Main Left"), std::string::npos);
    // The warning names the output and suggests a negative global gain change.
    EXPECT_NE(rep.warnings[0].find("global gain change of -"), std::string::npos);
}

TEST(Check, PoleRadius) {
    // The poles are the roots of z² + a1·z + a2. For (0, 0.81) the roots are ±0.9j, radius 0.9;
    // for (-1.5, 0.5) they are 1 and 0.5, and the larger counts.
    EXPECT_DOUBLE_EQ(pole_radius(0, 0.81), 0.9);     // complex pair
    EXPECT_DOUBLE_EQ(pole_radius(-1.5, 0.5), 1.0);   // real poles 1 and 0.5
    EXPECT_DOUBLE_EQ(pole_radius(0, 0), 0.0);
}

}  // namespace
}  // namespace zent::dsp
