#include <cmath>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "dsp/response.h"
#include "dsp/section.h"

namespace zent::dsp {
namespace {

TEST(Sweep, Has429PointsBelow48k) {
    const auto& f = sweep_frequencies();
    ASSERT_EQ(f.size(), 429u);
    EXPECT_EQ(f.front(), 10.0);
    EXPECT_LT(f.back(), 48000.0);
    EXPECT_GT(f.back(), 47900.0);
    EXPECT_GE(f.back() * 1.02, 48000.0);
}

TEST(Level, PassThroughIsZeroAndNotchIsFinite) {
    EXPECT_NEAR(section_level_dB(kPassThrough, 1000, 103760), 0.0, 1e-12);
    // A zero of the response: b = 0 everywhere gives 20 log10(1e-13) = -260 dB.
    CoefSet zero{};
    EXPECT_NEAR(section_level_dB(zero, 1000, 103760), -260.0, 1e-9);
}

TEST(Level, CascadeIsThePlainSumOfSections) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_glob_v.set_section(1, design_section(1, 1000, 6, 1, rec.Fs));
    rec.Eq_glob_v.set_section(4, design_section(1, 1000, -2, 1, rec.Fs));
    EXPECT_NEAR(cascade_level_dB(rec.Eq_glob_v, 0, 5, 1000, rec.Fs), 4.0, 1e-3);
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
    EXPECT_NEAR(crossover_sum_dB(rec.Cross_main_v, rec.Cross_main_v, 700, rec.Fs, true), 20 * std::log10(1e-11), 1e-6);
}

TEST(ChannelTotals, FlatByDefaultAndLinksFollowTheLeftTables) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_main_v = CoefTable::pass_through(5, 1, 4);  // no crossover for this check
    for (Output o : {Output::MainLeft, Output::MainRight, Output::LineLeft, Output::LineRight})
        EXPECT_NEAR(channel_total_dB(rec, o, 1000), o == Output::LineLeft || o == Output::LineRight ? 0.0 : 0.0, 1e-9);

    rec.Eq_main_right_v.set_section(2, design_section(1, 1000, 9, 1, rec.Fs));
    rec.Eq_line_right_v.set_section(2, design_section(1, 1000, -9, 1, rec.Fs));
    EXPECT_NEAR(channel_total_dB(rec, Output::MainRight, 1000), 0.0, 1e-9);  // linked: left table
    rec.main_link = false;
    rec.line_link = false;
    EXPECT_NEAR(channel_total_dB(rec, Output::MainRight, 1000), 9.0, 1e-3);
    EXPECT_NEAR(channel_total_dB(rec, Output::LineRight, 1000), -9.0 + channel_total_dB(rec, Output::LineLeft, 1000), 1e-3);
}

TEST(ChannelTotals, VoicingFeedsMainOnlyAndGainsDoNotEnter) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Eq_mainvoice_v.set_section(0, design_section(3, 1000, 6, 0.4, rec.Fs));
    const double line_before = channel_total_dB(rec, Output::LineLeft, 20000);
    const double main_before = channel_total_dB(rec, Output::MainLeft, 20000);
    rec.main_left_gain = 10;
    rec.main_left_pol = true;
    rec.main_left_delay = 500;
    EXPECT_DOUBLE_EQ(channel_total_dB(rec, Output::MainLeft, 20000), main_before);
    EXPECT_NEAR(main_before, 6.0, 0.1);
    EXPECT_NEAR(line_before, 0.0, 0.01);
}

}  // namespace
}  // namespace zent::dsp
