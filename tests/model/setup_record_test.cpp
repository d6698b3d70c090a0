/*
 * Checks the starting values that SetupRecord::defaults builds. Every filter table starts as
 * pass-through over its used rows, and table and vector sizes match the saved layout. Scalar
 * parameters and codes start at fixed values, and the left and right tables are independent. It
 * also checks the product-code rule for the sample rate and the bounds checking of CoefTable.
 */
#include <gtest/gtest.h>

#include "model/setup_record.h"

namespace zent {
namespace {

void expect_pass_through(const CoefTable& t, int first, int last, const char* name) {
    // In rows first..last, only column kB0 may be 1 and the other five 0, which makes each row a
    // filter that passes the signal unchanged.
    for (int r = first; r <= last; ++r)
        for (int c = 0; c <= 5; ++c) EXPECT_EQ(t.at(r, c), c == kB0 ? 1.0 : 0.0) << name << " row " << r << " col " << c;
}

TEST(SetupRecord, DefaultTablesArePassThrough) {
    const SetupRecord r = SetupRecord::defaults();
    expect_pass_through(r.Eq_glob_v, 0, 5, "glob");
    expect_pass_through(r.Eq_main_left_v, 0, 7, "main left");
    expect_pass_through(r.Eq_main_right_v, 0, 7, "main right");
    expect_pass_through(r.Eq_line_left_v, 0, 5, "line left");
    expect_pass_through(r.Eq_line_right_v, 0, 5, "line right");
    expect_pass_through(r.Eq_mainvoice_v, 0, 3, "voicing");
    // Crossover tables use rows 1..4 only.
    expect_pass_through(r.Cross_main_v, 1, 4, "cross main");
    expect_pass_through(r.Cross_line_v, 1, 4, "cross line");
    // The spare row and row 0 of the crossover tables stay zero.
    EXPECT_EQ(r.Eq_glob_v.at(6, kB0), 0.0);
    EXPECT_EQ(r.Cross_main_v.at(0, kB0), 0.0);
}

TEST(SetupRecord, DefaultShapesMatchTheSavedFileLayout) {
    const SetupRecord r = SetupRecord::defaults();
    // Each count is one above the last used row: glob uses 0..5 of 7 and main 0..7 of 9. Voicing
    // uses 0..3 of 5, and crossover 1..4 of 5 with row 0 left zero.
    EXPECT_EQ(r.Eq_glob_v.row_count, 7);
    EXPECT_EQ(r.Eq_main_left_v.row_count, 9);
    EXPECT_EQ(r.Eq_line_left_v.row_count, 7);
    EXPECT_EQ(r.Eq_mainvoice_v.row_count, 5);
    EXPECT_EQ(r.Cross_main_v.row_count, 5);
    EXPECT_EQ(r.Eq_glob_v.col_count, 6);
    EXPECT_EQ(r.Eq_glob_gain_v.values.size(), 7u);
    EXPECT_EQ(r.Eq_main_left_Q_v.values.size(), 9u);
    EXPECT_EQ(r.Eq_mainvoice_type_v.values.size(), 5u);
}

TEST(SetupRecord, DefaultParametersAndCodes) {
    const SetupRecord r = SetupRecord::defaults();
    EXPECT_EQ(r.Cross_type_main, 0);
    EXPECT_EQ(r.Cross_type_line, 1);
    EXPECT_EQ(r.Cross_char_main, 0);
    EXPECT_EQ(r.Cross_ord_line, 0);
    EXPECT_EQ(r.Cross_freq_main, 100);
    EXPECT_EQ(r.Cross_freq_line, 100);
    EXPECT_EQ(r.Eq_glob_Q_v[5], 1.0);
    EXPECT_EQ(r.Eq_glob_Q_v[6], 0.0);  // spare element
    EXPECT_EQ(r.Eq_main_right_freq_v[7], 1000.0);
    EXPECT_EQ(r.Eq_mainvoice_freqlow_v[0], 100.0);
    EXPECT_EQ(r.Eq_mainvoice_freqhigh_v[0], 10000.0);
    EXPECT_TRUE(r.main_link);
    EXPECT_TRUE(r.line_link);
    EXPECT_EQ(r.mono_mode, MonoMode::Stereo);
    // This is the rate used for every product code except 3 and 5.
    EXPECT_EQ(r.Fs, 103760.0);
    EXPECT_EQ(r.Time_out, 1);
    EXPECT_EQ(r.Cross_bot, -36);
    EXPECT_EQ(r.Voicing_bot, -12);
    EXPECT_EQ(r.measrange, -40);
}

TEST(SetupRecord, LeftAndRightDriverTablesAreSeparateCopies) {
    SetupRecord r = SetupRecord::defaults();
    // Changes to the right tables must leave the left ones at their defaults.
    r.Eq_main_right_v.at(2, kB0) = 0.5;
    r.Eq_line_right_gain_v[1] = 3.0;
    EXPECT_EQ(r.Eq_main_left_v.at(2, kB0), 1.0);
    EXPECT_EQ(r.Eq_line_left_gain_v[1], 0.0);
}

TEST(SetupRecord, SampleRateFollowsProductCode) {
    for (int code = 0; code < 256; ++code) {
        // All 256 codes are checked so that no code besides 3 and 5 switches the rate.
        const double expected = (code == 3 || code == 5) ? 97656.0 : 103760.0;
        EXPECT_EQ(sample_rate_for_product(static_cast<std::uint8_t>(code)), expected) << code;
    }
}

TEST(CoefTable, BoundsAreHonoured) {
    CoefTable t = CoefTable::pass_through(5, 1, 4);
    // With 5 rows and 6 columns, row 5 and column 6 both lie past the end.
    EXPECT_THROW((void)t.at(5, 0), std::out_of_range);
    EXPECT_THROW((void)t.at(0, 6), std::out_of_range);
    EXPECT_TRUE(t.covers(1, 4));
    EXPECT_FALSE(t.covers(1, 5));
    t.row_lower = 1;  // a table loaded with other bounds still indexes by section
    // With row_lower 1, section 1 maps to the first stored row, which pass_through left zero. The
    // covered range now runs 1..5, so 0..3 is not covered.
    EXPECT_EQ(t.at(1, kB0), 0.0);
    EXPECT_FALSE(t.covers(0, 3));
}

}  // namespace
}  // namespace zent
