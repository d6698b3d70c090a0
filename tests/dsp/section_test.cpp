/*
 * These tests check design_section, which turns a type code, a frequency, a gain and a Q into a
 * biquad CoefSet at a given sample rate, together with the update functions that write such sets
 * into a SetupRecord's tables. As these tests use them, type 0 is bypass, 1 a peak, 2 a low shelf,
 * 3 a high shelf, 4 a lowpass and 5 a highpass. Levels are read back through section_level_dB.
 * Invalid inputs fall back to kPassThrough.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"

namespace zent::dsp {
namespace {

constexpr double kFs = 103760.0;

double level(const CoefSet& s, double f) { return section_level_dB(s, f, kFs); }

// Numerator and denominator agree up to the float rounding of the shifted
// frequency (about one part in 1e7), so the response is unit to within 1e-6 dB.
TEST(Section, BypassIsUnitWhateverTheGain) {
    const CoefSet ref = design_section(0, 1000, 0, 1.0, kFs);
    for (double gain : {-12.0, 0.0, 7.5}) {
        const CoefSet s = design_section(0, 1000, gain, 1.0, kFs);
        // The bypass coefficients are the same bits whatever gain is asked for.
        EXPECT_EQ(s, ref);
        // b0 is 1 and the b terms equal the a terms, so the numerator equals the denominator at
        // every frequency.
        EXPECT_NEAR(s[kB0], 1.0, 1e-8);
        EXPECT_NEAR(s[kB1], s[kA1], 1e-8);
        EXPECT_NEAR(s[kB2], s[kA2], 1e-8);
        for (double f : {10.0, 50.0, 1000.0, 20000.0, 47000.0}) EXPECT_NEAR(level(s, f), 0.0, 1e-6);
    }
}

TEST(Section, ZeroGainIsUnitForPeakAndShelves) {
    for (double type : {1.0, 2.0, 3.0})
        for (double f : {30.0, 1000.0, 15000.0}) EXPECT_NEAR(level(design_section(type, 1000, 0, 2.0, kFs), f), 0.0, 1e-6);
}

TEST(Section, LowAndHighpassIgnoreGainAndShareTheParametricDenominator) {
    const CoefSet peak = design_section(1, 2000, 6, 0.7, kFs);
    for (double type : {4.0, 5.0}) {
        const CoefSet a = design_section(type, 2000, 0, 0.7, kFs);
        const CoefSet b = design_section(type, 2000, 9, 0.7, kFs);
        // Lowpass and highpass designs do not depend on the gain argument.
        EXPECT_EQ(a, b);
        // Their poles match, bit for bit, those of a peak with the same frequency and Q, even
        // though the peak has +6 dB of gain.
        EXPECT_DOUBLE_EQ(a[kA1], peak[kA1]);
        EXPECT_DOUBLE_EQ(a[kA2], peak[kA2]);
    }
    // At 10 Hz the second-order lowpass is flat; one decade above the corner it has fallen about
    // 40 dB, and the test checks for more than 38 dB.
    EXPECT_NEAR(level(design_section(4, 1000, 0, 0.7071, kFs), 10), 0.0, 1e-3);
    EXPECT_LT(level(design_section(4, 1000, 0, 0.7071, kFs), 10000), -38.0);
    EXPECT_LT(level(design_section(5, 1000, 0, 0.7071, kFs), 100), -38.0);
}

TEST(Section, PeakCarriesFullGainAtItsFrequency) {
    // A peak reaches its full gain at its centre frequency, for a boost and for a cut alike.
    EXPECT_NEAR(level(design_section(1, 1000, 6, 1.0, kFs), 1000), 6.0, 1e-3);
    EXPECT_NEAR(level(design_section(1, 1000, -12, 1.0, kFs), 1000), -12.0, 1e-3);
}

TEST(Section, ShelvesReachTheirGainAtTheEnds) {
    const CoefSet hs = design_section(3, 1000, 6, 0.7071, kFs);
    EXPECT_NEAR(level(hs, 10), 0.0, 0.01);
    // Far above the corner, the high shelf has risen by its whole 6 dB.
    EXPECT_NEAR(level(hs, 45000), 6.0, 0.05);
    const CoefSet ls = design_section(2, 1000, 6, 0.7071, kFs);
    EXPECT_NEAR(level(ls, 10), 6.0, 0.05);
    EXPECT_NEAR(level(ls, 45000), 0.0, 0.01);
    // Midpoint of a cookbook shelf: half the gain.
    EXPECT_NEAR(level(hs, 1000), 3.0, 0.01);
}

TEST(Section, SampleRateFollowsProduct) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_glob_type_v[0] = 4;
    // Each pair is a product code and the sample rate that code must give.
    for (auto [code, fs] : {std::pair{3, 97656.0}, std::pair{5, 97656.0}, std::pair{2, 103760.0}, std::pair{0, 103760.0}}) {
        update_coefs(rec, EqBlock::Global, 0, 4, static_cast<std::uint8_t>(code));
        // Codes 3 and 5 select 97656 Hz, and codes 2 and 0 select 103760 Hz. At 103760 Hz, K =
        // 1/tan(π·1000/103760) ≈ 33.02, so b0 ≈ 1/1124.2 ≈ 8.9e-4.
        EXPECT_EQ(rec.Fs, fs);
        // Lowpass at 1000 Hz, Q 1: b0 = 1/(K^2 + K + 1) with the pre-warped K.
        const double K = 1.0 / std::tan(6.28318530718 * 1000 / (2 * fs));
        EXPECT_NEAR(rec.Eq_glob_v.at(0, kB0), 1.0 / (K * K + K + 1.0), 1e-10);  // within the float rounding of Wc
    }
}

// The prototype holds 2*pi as a float and rounds the shifted frequency to a
// float; these reference bits pin both steps.
TEST(Section, SinglePrecisionStepsAreReproduced) {
    const AnalogProto p = design_analog_section(6, 1000, 1, 3);
    // W is built with 2π rounded to a float, as the prototype holds it.
    const double W = static_cast<double>(6.2831855f) * 1000;
    const double A = std::pow(10.0, 6.0 / 20);
    // Wc is the shifted frequency W·A^-0.25 rounded through a float; with A = 10^(6/20) ≈ 2, that
    // is about 0.84 W.
    const double Wc = static_cast<double>(static_cast<float>(W * std::pow(A, -0.25)));
    // An exact comparison, so any change in either single-precision step fails the test.
    EXPECT_EQ(p[6], (W * W / Wc) * (W * W / Wc) / (W * W));
    // This proves that the float rounding really moves Wc, so the exact check above could not pass
    // by accident.
    EXPECT_NE(Wc, W * std::pow(A, -0.25));
}

TEST(Section, ValuesOnlyAFileCanBringGivePassThrough) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        double type, freq, gain, q;
    };
    // The cases cover a Q that is zero or negative, a frequency at or above the Nyquist frequency
    // of 51880 Hz, a frequency that is zero or negative, a NaN in each field, an infinite gain,
    // and a shelf gain of 1e6 dB.
    const Case cases[] = {{1, 1000, 6, 0},   {1, 1000, 6, -1},  {1, 60000, 6, 1}, {1, kFs / 2, 6, 1},
                          {1, nan, 6, 1},    {1, 1000, nan, 1}, {1, 1000, 6, nan}, {nan, 1000, 6, 1},
                          {1, 1000, inf, 1}, {1, 0, 6, 1},      {1, -5, 6, 1},    {3, 1000, 1e6, 1}};
    for (const Case& c : cases) {
        const CoefSet s = design_section(c.type, c.freq, c.gain, c.q, kFs);
        EXPECT_EQ(s, kPassThrough) << c.type << " " << c.freq << " " << c.gain << " " << c.q;
    }
}

TEST(Section, UnknownTypeCodeDesignsParametric) {
    // Both an out-of-range code and a non-integer code fall back to the peak design.
    EXPECT_EQ(design_section(7, 1000, 6, 1, kFs), design_section(1, 1000, 6, 1, kFs));
    EXPECT_EQ(design_section(2.5, 1000, 6, 1, kFs), design_section(1, 1000, 6, 1, kFs));
}

TEST(CoefUpdates, DriverSideSelectsTheTable) {
    SetupRecord rec = SetupRecord::defaults();
    // With side true, the MainDriver block writes the right table and leaves the left one at its
    // defaults.
    rec.side = true;
    rec.Eq_main_right_type_v[3] = 1;
    rec.Eq_main_right_gain_v[3] = 6;
    update_coefs(rec, EqBlock::MainDriver, 3, 1, 0);
    EXPECT_EQ(rec.Eq_main_left_v, SetupRecord::defaults().Eq_main_left_v);
    // A b0 other than 1 shows that row 3 now holds a designed section.
    EXPECT_NE(rec.Eq_main_right_v.at(3, kB0), 1.0);

    // With side false, the LineDriver block writes the left table and leaves the right one at its
    // defaults.
    rec.side = false;
    rec.Eq_line_left_gain_v[5] = -3;
    update_coefs(rec, EqBlock::LineDriver, 5, 1, 0);
    EXPECT_EQ(rec.Eq_line_right_v, SetupRecord::defaults().Eq_line_right_v);
    EXPECT_NE(rec.Eq_line_left_v.at(5, kB0), 1.0);
}

TEST(CoefUpdates, DesignAllOfDefaultsKeepsPassThrough) {
    SetupRecord rec = SetupRecord::defaults();
    design_all(rec, 0);
    // All six global rows of the defaults stay flat after design_all.
    for (int s = 0; s < 6; ++s) EXPECT_NEAR(cascade_level_dB(rec.Eq_glob_v, s, s, 1234, rec.Fs), 0.0, 1e-6);
    // Default crossover: Linkwitz-Riley 2 highpass for Main, lowpass for Line, at 100 Hz.
    EXPECT_NEAR(cascade_level_dB(rec.Cross_main_v, 1, 4, 100, rec.Fs), -6.02, 0.01);
    // Each default branch is -6.02 dB at its corner, meaning half the amplitude.
    EXPECT_NEAR(cascade_level_dB(rec.Cross_line_v, 1, 4, 100, rec.Fs), -6.02, 0.01);
}

}  // namespace
}  // namespace zent::dsp
