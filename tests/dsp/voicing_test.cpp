/*
 * These tests check design_voicing, which returns four high-shelf CoefSets that share a total gain
 * between two corner frequencies. The mode sets the shape: mode 0 gives unit sections, mode 2
 * gives Q 0.4 and mode 1 gives Q 0.1. Each row carries a quarter of the gain. The rows sit at the
 * first corner, twice at the geometric middle, and at the second corner. The helper total() sums
 * the four section levels at the test rate.
 */
#include <gtest/gtest.h>

#include "dsp/response.h"
#include "dsp/section.h"
#include "dsp/voicing.h"

namespace zent::dsp {
namespace {

constexpr double kFs = 103760.0;

double total(const std::array<CoefSet, 4>& rows, double f) {
    double sum = 0;
    for (const CoefSet& s : rows) sum += section_level_dB(s, f, kFs);
    return sum;
}

TEST(Voicing, BypassIsFourUnitSections) {
    for (const CoefSet& s : design_voicing(0, 9, 100, 10000, kFs)) {
        EXPECT_NEAR(s[kB0], 1.0, 1e-7);
        EXPECT_NEAR(s[kB1], s[kA1], 1e-7);
        EXPECT_NEAR(s[kB2], s[kA2], 1e-7);
    }
    EXPECT_NEAR(total(design_voicing(0, 9, 100, 10000, kFs), 5000), 0.0, 1e-6);
}

TEST(Voicing, HardVoicingIsFourQuarterGainShelves) {
    const auto rows = design_voicing(2, 8, 100, 10000, kFs);
    // The two inner rows are identical because both sit at the middle frequency.
    EXPECT_EQ(rows[1], rows[2]);
    EXPECT_EQ(rows[0], design_section(3, 100, 2, 0.4, kFs));
    EXPECT_EQ(rows[1], design_section(3, voicing_middle_frequency(100, 10000), 2, 0.4, kFs));
    EXPECT_EQ(rows[3], design_section(3, 10000, 2, 0.4, kFs));
    EXPECT_NEAR(total(rows, 10), 0.0, 0.1);
    // Far above every corner, the four 2 dB shelves add up to 4 × 2 = 8 dB.
    EXPECT_NEAR(total(rows, 45000), 8.0, 0.2);
}

TEST(Voicing, SoftVoicingUsesQ01) {
    EXPECT_EQ(design_voicing(1, 4, 200, 8000, kFs)[0], design_section(3, 200, 1, 0.1, kFs));
}

TEST(Voicing, MiddleFrequencyIsTheGeometricMean) {
    // √(100·10000) = 1000, whichever corner comes first.
    EXPECT_NEAR(voicing_middle_frequency(100, 10000), 1000.0, 1e-9);
    EXPECT_NEAR(voicing_middle_frequency(10000, 100), 1000.0, 1e-9);
}

TEST(Voicing, CornersInEitherOrderAndZeroGain) {
    const auto swapped = design_voicing(2, 8, 10000, 100, kFs);
    // Swapping the corners swaps the outer rows.
    EXPECT_EQ(swapped[0], design_section(3, 10000, 2, 0.4, kFs));
    EXPECT_EQ(swapped[3], design_section(3, 100, 2, 0.4, kFs));
    // A total gain of 0 is flat in both the soft and the hard mode.
    for (double type : {1.0, 2.0}) EXPECT_NEAR(total(design_voicing(type, 0, 100, 10000, kFs), 3000), 0.0, 1e-6);
}

}  // namespace
}  // namespace zent::dsp
