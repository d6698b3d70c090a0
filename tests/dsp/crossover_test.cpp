/*
 * Tests design_crossover, which returns four biquad sections for a characteristic, an order index,
 * a type and a corner frequency. Bypass and corners outside the band give pass-through sections.
 * First-order Butterworth and fourth-order Linkwitz-Riley are checked against closed forms,
 * Butterworth against an independent reference table, and each Linkwitz-Riley level against twice
 * the Butterworth level at the same index. Identical settings must give identical Main and Line
 * tables, and the order-index mapping is checked for when the characteristic changes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "dsp/crossover.h"
#include "dsp/response.h"

namespace zent::dsp {
namespace {

constexpr double kFs = 103760.0;

// Sums the levels in dB of all four sections, which gives the level of the whole cascade at f.
double level(const std::array<CoefSet, 4>& secs, double f) {
    double sum = 0;
    for (const CoefSet& s : secs) sum += section_level_dB(s, f, kFs);
    return sum;
}

TEST(Crossover, BypassIsPassThroughForEveryOrderAndType) {
    // Characteristic 2 must give four pass-through sections for every order index and both types.
    for (std::uint8_t ord = 0; ord < 8; ++ord)
        for (std::uint8_t type : {0, 1})
            for (const CoefSet& s : design_crossover(2, ord, type, 1000, kFs)) EXPECT_EQ(s, kPassThrough);
}

TEST(Crossover, ButterworthFirstOrderLowpass) {
    // Order index 0 uses only the last slot. K = cot(π·500/kFs), which is written as
    // 2π·500/(2·kFs).
    const auto secs = design_crossover(1, 0, 1, 500, kFs);
    const double K = 1.0 / std::tan(6.28318530718 * 500 / (2 * kFs));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(secs[static_cast<std::size_t>(i)], kPassThrough);
    EXPECT_EQ(secs[3][kB2], 0.0);
    EXPECT_EQ(secs[3][kA2], 0.0);
    EXPECT_DOUBLE_EQ(secs[3][kB0], 1.0 / (K + 1));
    EXPECT_DOUBLE_EQ(secs[3][kB1], 1.0 / (K + 1));
    EXPECT_DOUBLE_EQ(secs[3][kA1], (1 - K) / (1 + K));
}

TEST(Crossover, LinkwitzRiley4HasTwoIdenticalSectionsAndMinus6AtCorner) {
    // Characteristic 0 at index 1 fills the last two slots with the same section. The total of
    // -6.02 dB at the corner is twice -3.01 dB.
    const auto secs = design_crossover(0, 1, 0, 2000, kFs);
    EXPECT_EQ(secs[0], kPassThrough);
    EXPECT_EQ(secs[1], kPassThrough);
    EXPECT_EQ(secs[2], secs[3]);
    EXPECT_NEAR(level(secs, 2000), -6.02, 0.01);
}

TEST(Crossover, SameSettingsGiveSameCoefficientsForMainAndLine) {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_char_main = rec.Cross_char_line = 1;
    rec.Cross_ord_main = rec.Cross_ord_line = 5;
    rec.Cross_type_main = rec.Cross_type_line = 1;
    rec.Cross_freq_main = rec.Cross_freq_line = 321;
    update_main_coefs(rec);
    update_line_coefs(rec);
    EXPECT_EQ(rec.Cross_main_v, rec.Cross_line_v);
}

TEST(Crossover, OrderIndexAfterCharacteristicChange) {
    // Moving to characteristic 0 keeps the order where the list allows it (Butterworth 3 becomes
    // index 2, LR 6) and otherwise takes the last entry (Butterworth 8 becomes index 3, LR 8).
    EXPECT_EQ(order_index_after_char_change(0, 7), 3);  // Butterworth 8 -> LR 8
    EXPECT_EQ(order_index_after_char_change(0, 2), 2);  // Butterworth 3 -> LR 6
    EXPECT_EQ(order_from_index(0, 2), 6);
    EXPECT_EQ(order_index_after_char_change(1, 3), 3);
    EXPECT_EQ(order_list_size(2), 8);
}

TEST(Crossover, CornerOutsideTheBandGivesPassThrough) {
    // A corner of zero, below zero, at or above Nyquist, or NaN must give pass-through sections.
    for (double f : {0.0, -100.0, kFs / 2, 60000.0, std::nan("")})
        for (const CoefSet& s : design_crossover(1, 3, 0, f, kFs)) EXPECT_EQ(s, kPassThrough) << f;
}

// Reference levels of Butterworth filters from an independent design (a
// well-known filter-design library's digital Butterworth with the bilinear
// transform pre-warped at the corner), corner 1000 Hz at 103760 Hz.
struct Reference {
    int order;
    int type;  // 0 highpass, 1 lowpass
    double f;
    double dB;
};
#include "butterworth_reference.inc"

TEST(Crossover, ButterworthAgreesWithIndependentDesign) {
    for (const Reference& r : kButterworthReference) {
        // The reference counts orders from 1 while the order index counts from 0, hence order - 1.
        const auto secs = design_crossover(1, static_cast<std::uint8_t>(r.order - 1), static_cast<std::uint8_t>(r.type), 1000, kFs);
        // The listed q values have six decimals; that moves the level by well under 0.001 dB.
        EXPECT_NEAR(level(secs, r.f), r.dB, 2e-3) << "order " << r.order << " type " << r.type << " f " << r.f;
    }
}

TEST(Crossover, LinkwitzRileyIsButterworthSquared) {
    // At each of indices 0 to 3 and for both types, the Linkwitz-Riley level must equal twice the
    // Butterworth level to 1e-9 dB.
    for (std::uint8_t lr = 0; lr < 4; ++lr)
        for (std::uint8_t type : {0, 1})
            for (double f : {200.0, 1000.0, 3000.0})
                EXPECT_NEAR(level(design_crossover(0, lr, type, 1000, kFs), f), 2 * level(design_crossover(1, lr, type, 1000, kFs), f), 1e-9);
}

}  // namespace
}  // namespace zent::dsp
