// The output-stage rules without a window: conversions and the delay rule.
#include <gtest/gtest.h>

#include "model/output_stage.h"

using namespace zent;
using namespace zent::stage;

// The millisecond and metre texts are cut, not rounded, and trailing zeros are dropped. 1297
// samples is exactly 12.5 ms at the default rate, and the slower rate turns the same 2030 samples
// into more time.
TEST(OutputStage, DelayTextsAreTruncated) {
    struct Case {
        int samples;
        double fs;
        const char* ms;
        const char* m;
    };
    const Case cases[] = {
        {0, kFsDefault, "0", "0"},
        {1, kFsDefault, "0.009", "0.003"},
        {2030, kFsDefault, "19.564", "6.691"},
        {1297, kFsDefault, "12.5", "4.275"},  // an exact quotient stays exact
        {2030, kFsSlow, "20.787", "7.109"},
    };
    for (const Case& c : cases) {
        // On failure, the case's sample count and rate are printed next to the expectation.
        EXPECT_EQ(delay_ms_text(c.samples, c.fs), c.ms) << c.samples << " at " << c.fs;
        EXPECT_EQ(delay_m_text(c.samples, c.fs), c.m) << c.samples << " at " << c.fs;
    }
}

TEST(OutputStage, TypedDelayBecomesSamples) {
    // 20 ms gives 2075.2 samples, held to the 2030 limit; a negative time, which only a paste can
    // bring in, never goes below 0.
    EXPECT_EQ(delay_samples_from_ms(20, kFsDefault), 2030);  // 2075.2 is limited
    EXPECT_EQ(delay_samples_from_ms(1, kFsDefault), 104);    // 103.76
    EXPECT_EQ(delay_samples_from_ms(0, kFsDefault), 0);
    EXPECT_EQ(delay_samples_from_ms(-3, kFsDefault), 0);     // pasted minus: never below 0
    // 2.5 samples rounds to 2, 3.5 to 4 (halves to even).
    EXPECT_EQ(delay_samples_from_ms(2.5 * 1000 / kFsDefault, kFsDefault), 2);
    EXPECT_EQ(delay_samples_from_ms(3.5 * 1000 / kFsDefault, kFsDefault), 4);
}

TEST(OutputStage, GainEntryAndSlider) {
    // parse_entry returns nothing for a malformed text, such as "1.2.3" or a lone minus, while
    // empty text counts as 0 and a comma is accepted as the decimal point.
    EXPECT_EQ(parse_entry(""), 0.0);
    EXPECT_EQ(parse_entry("1,25"), 1.25);
    EXPECT_EQ(parse_entry("-5"), -5.0);
    EXPECT_FALSE(parse_entry("1.2.3"));
    EXPECT_FALSE(parse_entry("-"));
    EXPECT_EQ(clamp_gain(Channel::Main, 13), 12.0);
    EXPECT_EQ(clamp_gain(Channel::Main, -13), -12.0);
    EXPECT_EQ(clamp_gain(Channel::Line, -30), -24.0);
    // The slider position is ten times the gain: 1.25 gives 12, 1.35 gives 14, and 0.04 gives 0.
    EXPECT_EQ(gain_slider_position(1.25), 12);
    EXPECT_EQ(gain_slider_position(1.35), 14);
    EXPECT_EQ(gain_slider_position(0.04), 0);
    EXPECT_EQ(gain_text(1.2), "1.2");
    EXPECT_EQ(gain_text(-24), "-24");
}

TEST(OutputStage, DelayRuleReducesTheOtherOutputOfTheSameSide) {
    SetupRecord r;
    r.main_left_delay = 1500;
    r.line_left_delay = 600;
    r.main_right_delay = 1500;
    r.line_right_delay = 530;
    // Line left 600 plus Main left 1500 makes 2100, 70 over, so the Main output drops to 1430 and
    // a warning is returned.
    EXPECT_EQ(apply_delay_rule(r, Channel::Line, Side::Left),
              "Warning - max Left delay exceeded, Main delay reduced");
    EXPECT_EQ(r.main_left_delay, 1430);
    EXPECT_EQ(r.line_left_delay, 600);
    // Main right 1500 plus Line right 530 is exactly 2030, so nothing is returned and nothing
    // changes.
    EXPECT_FALSE(apply_delay_rule(r, Channel::Main, Side::Right));  // exactly 2030
    EXPECT_EQ(r.main_right_delay, 1500);
    // A Main delay of 2030 on its own leaves no room, so the Line delay on that side is reduced
    // all the way to 0.
    r.main_right_delay = 2030;
    EXPECT_EQ(apply_delay_rule(r, Channel::Main, Side::Right),
              "Warning - max Right delay exceeded, Line delay reduced");
    EXPECT_EQ(r.line_right_delay, 0);
}
