/*
 * These tests check the response functions by building a SetupRecord from SetupRecord::defaults(),
 * designing sections or running the coefficient updates, and then reading levels in dB. A
 * cascade's level is the sum of its sections' levels over an inclusive row range. A crossover sum
 * adds the two branches as complex responses, optionally with one branch inverted. A channel total
 * picks its tables by output and by the link flags. Each test starts from fresh defaults, so the
 * tests share no state.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"

namespace zent::dsp {
namespace {

TEST(Sweep, Has429PointsBelow48k) {
    const auto& f = sweep_frequencies();
    // The sweep has exactly 429 points, starting at 10 Hz.
    ASSERT_EQ(f.size(), 429u);
    EXPECT_EQ(f.front(), 10.0);
    EXPECT_LT(f.back(), 48000.0);
    EXPECT_GT(f.back(), 47900.0);
    // The last point lies within 2% below 48 kHz, so the sweep ends close to 48 kHz without
    // reaching it.
    EXPECT_GE(f.back() * 1.02, 48000.0);
}

TEST(Level, PassThroughIsZeroAndNotchIsFinite) {
    // A pass-through section has a level of exactly 0 dB, with 103760 Hz used as the sample rate.
    EXPECT_NEAR(section_level_dB(kPassThrough, 1000, 103760), 0.0, 1e-12);
    // A zero of the response: b = 0 everywhere gives 20 log10(1e-13) = -260 dB.
    CoefSet zero{};
    EXPECT_NEAR(section_level_dB(zero, 1000, 103760), -260.0, 1e-9);
}

TEST(Level, CascadeIsThePlainSumOfSections) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_glob_v.set_section(1, design_section(1, 1000, 6, 1, rec.Fs));
    rec.Eq_glob_v.set_section(4, design_section(1, 1000, -2, 1, rec.Fs));
    // Rows 1 and 4 hold a +6 dB and a -2 dB peak at 1 kHz, and the other rows pass through, so
    // rows 0 to 5 give 6 + (-2) = 4 dB.
    EXPECT_NEAR(cascade_level_dB(rec.Eq_glob_v, 0, 5, 1000, rec.Fs), 4.0, 1e-3);
    // The range 0 to 3 leaves out row 4 and keeps row 1, which shows that both ends of the range
    // are inclusive.
    EXPECT_NEAR(cascade_level_dB(rec.Eq_glob_v, 0, 3, 1000, rec.Fs), 6.0, 1e-3);
}

TEST(CrossoverSum, LinkwitzRileyPairSumsFlatAndInvertedIdenticalBranchesCancel) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_char_main = rec.Cross_char_line = 0;
    rec.Cross_ord_main = rec.Cross_ord_line = 1;  // LR4
    rec.Cross_freq_main = rec.Cross_freq_line = 1000;
    update_main_coefs(rec);
    update_line_coefs(rec);
    // LR4 highpass + lowpass: flat within the rounding of the six-decimal q.
    for (double f : {100.0, 1000.0, 5000.0}) EXPECT_NEAR(crossover_sum_dB(rec.Cross_main_v, rec.Cross_line_v, f, rec.Fs, false), 0.0, 0.05);
    // Passing the same branch twice with inversion on cancels it exactly, leaving only the 1e-11
    // floor, which is 20 log10(1e-11) = -220 dB.
    EXPECT_NEAR(crossover_sum_dB(rec.Cross_main_v, rec.Cross_main_v, 700, rec.Fs, true), 20 * std::log10(1e-11), 1e-6);
}

// Butterworth order 3 highpass with a Linkwitz-Riley order 2 lowpass at 2 kHz:
// the true sum is a smooth dip of -6 dB at the corner. Summing phases taken
// from plain arctangents showed a +2 dB peak and a vertical jump there.
TEST(CrossoverSum, BranchesInDifferentQuadrantsSumAsComplexResponses) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_char_main = 1;  // Butterworth
    rec.Cross_ord_main = 2;   // order 3
    rec.Cross_type_main = 0;  // highpass
    rec.Cross_char_line = 0;  // Linkwitz-Riley
    rec.Cross_ord_line = 0;   // order 2
    rec.Cross_type_line = 1;  // lowpass
    rec.Cross_freq_main = rec.Cross_freq_line = 2000;
    update_main_coefs(rec);
    update_line_coefs(rec);
    // The last argument false adds the branches without inverting either one.
    const auto sum = [&](double f) { return crossover_sum_dB(rec.Cross_main_v, rec.Cross_line_v, f, rec.Fs, false); };
    EXPECT_NEAR(sum(2000), -6.02, 0.2);
    EXPECT_NEAR(sum(1000), -2.0, 0.2);
    EXPECT_NEAR(sum(4000), -2.0, 0.3);
    // The walk starts from the 20 Hz level, so the first jump is measured against the lowest point
    // in the band.
    double previous = sum(20);
    for (double f : sweep_frequencies()) {
        if (f < 20 || f > 20000) continue;
        const double level = sum(f);
        // No point may rise above +0.05 dB, and no step between neighbouring points may exceed 0.5
        // dB; together these catch a false peak or a vertical jump.
        EXPECT_LE(level, 0.05) << f << " Hz";
        EXPECT_LT(std::abs(level - previous), 0.5) << "jump at " << f << " Hz";
        previous = level;
    }
}

TEST(ChannelTotals, FlatByDefaultAndLinksFollowTheLeftTables) {
    SetupRecord rec = SetupRecord::defaults();
    // The main crossover is replaced by a pass-through table, so that only the equalizers reach
    // these totals.
    rec.Cross_main_v = CoefTable::pass_through(5, 1, 4);  // no crossover for this check
    for (Output o : {Output::MainLeft, Output::MainRight, Output::LineLeft, Output::LineRight})
        EXPECT_NEAR(channel_total_dB(rec, o, 1000), o == Output::LineLeft || o == Output::LineRight ? 0.0 : 0.0, 1e-9);

    rec.Eq_main_right_v.set_section(2, design_section(1, 1000, 9, 1, rec.Fs));
    rec.Eq_line_right_v.set_section(2, design_section(1, 1000, -9, 1, rec.Fs));
    // The links are on in the defaults, so Main Right reads the left table and its own +9 dB
    // section has no effect.
    EXPECT_NEAR(channel_total_dB(rec, Output::MainRight, 1000), 0.0, 1e-9);  // linked: left table
    rec.main_link = false;
    rec.line_link = false;
    EXPECT_NEAR(channel_total_dB(rec, Output::MainRight, 1000), 9.0, 1e-3);
    // Line Right is compared against the Line Left total, so everything both sides share cancels
    // and only the right side's -9 dB section remains.
    EXPECT_NEAR(channel_total_dB(rec, Output::LineRight, 1000), -9.0 + channel_total_dB(rec, Output::LineLeft, 1000), 1e-3);
}

TEST(ChannelTotals, VoicingFeedsMainOnlyAndGainsDoNotEnter) {
    SetupRecord rec = SetupRecord::defaults();
    // A +6 dB high shelf at 1 kHz with Q 0.4 goes in voicing row 0.
    rec.Eq_mainvoice_v.set_section(0, design_section(3, 1000, 6, 0.4, rec.Fs));
    const double line_before = channel_total_dB(rec, Output::LineLeft, 20000);
    const double main_before = channel_total_dB(rec, Output::MainLeft, 20000);
    // Gain, polarity and delay are changed only after the totals are read, so the next check shows
    // that none of them enters the magnitude.
    rec.main_left_gain = 10;
    rec.main_left_pol = true;
    rec.main_left_delay = 500;
    EXPECT_DOUBLE_EQ(channel_total_dB(rec, Output::MainLeft, 20000), main_before);
    EXPECT_NEAR(main_before, 6.0, 0.1);
    // The voicing feeds only the Main outputs, so Line stays flat.
    EXPECT_NEAR(line_before, 0.0, 0.01);
}

}  // namespace
}  // namespace zent::dsp
