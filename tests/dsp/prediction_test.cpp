#include "dsp/prediction.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "dsp/fixed_format.h"
#include "graphs/picture_query.h"
#include "model/output_stage.h"

namespace zent {
namespace {

using dsp::Complex;
using dsp::DriverMeasurement;
using stage::Side;

constexpr double kPi = std::numbers::pi;

// A design with every block of both chains in use, gains, delays and a
// reversed Line on the left.
SetupRecord busy_design() {
    SetupRecord r = test::edited_record();
    r.main_left_gain = -2.5;
    r.line_left_gain = 1.5;
    r.main_left_delay = 7;
    r.line_left_delay = 31;
    r.line_left_pol = true;
    return r;
}

// The impulse response of one output run through its sections sample by
// sample (the difference equation the amplifier runs), with its gain,
// polarity and delay: an evaluation independent of the frequency domain.
std::vector<double> impulse_response(const SetupRecord& rec, dsp::Output out, std::size_t n) {
    std::vector<double> x(n, 0.0);
    x[0] = 1.0;
    for (const dsp::ChainBlock& b : dsp::output_chain(rec, out))
        for (int s = b.first; s <= b.last; ++s) {
            // The coefficients the amplifier runs: rounded to its format.
            const CoefSet c = dsp::realise(b.table->section(s)).set;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : x) {
                const double y = c[kB0] * v + c[kB1] * x1 + c[kB2] * x2 - c[kA1] * y1 - c[kA2] * y2;
                x2 = x1;
                x1 = v;
                y2 = y1;
                y1 = y;
                v = y;
            }
        }
    const bool left = out == dsp::Output::MainLeft || out == dsp::Output::LineLeft;
    const auto ch = out == dsp::Output::MainLeft || out == dsp::Output::MainRight ? stage::Channel::Main
                                                                                 : stage::Channel::Line;
    SetupRecord r = rec;
    const Side side = left ? Side::Left : Side::Right;
    const double g = std::pow(10.0, stage::gain_field(r, ch, side) / 20.0) * (stage::pol_field(r, ch, side) ? -1 : 1);
    const auto d = static_cast<std::size_t>(stage::delay_field(r, ch, side));
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i + d < n; ++i) y[i + d] = g * x[i];
    return y;
}

Complex dft_at(const std::vector<double>& h, double f, double fs) {
    Complex acc;
    for (std::size_t k = 0; k < h.size(); ++k) acc += h[k] * std::polar(1.0, -2 * kPi * f * static_cast<double>(k) / fs);
    return acc;
}

DriverMeasurement flat_driver() {
    DriverMeasurement m;
    for (double f = 5; f < 60000; f *= 1.5) {
        m.freq.push_back(f);
        m.level_dB.push_back(0);
        m.phase_deg.push_back(0);
    }
    return m;
}

// Flat drivers (a measurement of 0 dB and 0 degrees, or none at all) predict
// exactly the electrical sum of the two chains, checked against the impulse
// responses of the chains run through their difference equations.
TEST(Prediction, FlatDriversGiveTheElectricalSumOfTheChains) {
    const SetupRecord rec = busy_design();
    const DriverMeasurement flat = flat_driver();
    const auto measured = dsp::predict_side(rec, Side::Left, &flat, &flat);
    const auto none = dsp::predict_side(rec, Side::Left, nullptr, nullptr);
    EXPECT_FALSE(none.main_measured);
    EXPECT_TRUE(measured.main_measured);

    constexpr std::size_t kLength = 1u << 14;
    // The branch level equals the channel total of the realised tables.
    SetupRecord realised = rec;
    for (CoefTable* t : {&realised.Cross_main_v, &realised.Cross_line_v, &realised.Eq_glob_v, &realised.Eq_main_left_v,
                         &realised.Eq_main_right_v, &realised.Eq_line_left_v, &realised.Eq_line_right_v,
                         &realised.Eq_mainvoice_v})
        *t = dsp::realised_table(*t, t->row_lower, t->row_lower + t->row_count - 1);
    const auto hm = impulse_response(rec, dsp::Output::MainLeft, kLength);
    const auto hl = impulse_response(rec, dsp::Output::LineLeft, kLength);
    for (std::size_t i = 20; i < measured.freq.size(); i += 23) {
        const double f = measured.freq[i];
        const Complex m = dft_at(hm, f, rec.Fs), l = dft_at(hl, f, rec.Fs);
        SCOPED_TRACE(f);
        EXPECT_LT(std::abs(measured.main[i] - m), 1e-6 * std::abs(m) + 1e-9);
        EXPECT_LT(std::abs(measured.line[i] - l), 1e-6 * std::abs(l) + 1e-9);
        EXPECT_LT(std::abs(measured.sum[i] - (m + l)), 1e-6 * std::abs(m + l) + 1e-9);
        EXPECT_LT(std::abs(none.sum[i] - measured.sum[i]), 1e-12);
        // The branch level is the channel total of the pictures plus the gain.
        EXPECT_NEAR(dsp::level_dB({measured.main[i]})[0],
                    dsp::channel_total_dB(realised, dsp::Output::MainLeft, f) + rec.main_left_gain, 1e-6);
    }
}

// A measurement without phase gets the minimum phase of its magnitude: for a
// minimum-phase driver (a second-order highpass) that is its true phase.
TEST(Prediction, MinimumPhaseFromTheMagnitude) {
    DriverMeasurement m;
    std::vector<double> true_phase;
    for (double f = 10; f < 48000; f *= std::pow(2.0, 1.0 / 48)) {
        const Complex s(0, f / 200.0);
        const Complex h = s * s / (s * s + s / 0.7 + 1.0);
        m.freq.push_back(f);
        m.level_dB.push_back(20 * std::log10(std::abs(h)));
        true_phase.push_back(std::arg(h));
    }
    SetupRecord rec = SetupRecord::defaults();
    for (int s = kCrossFirst; s <= kCrossLast; ++s) {
        rec.Cross_main_v.section(s) = CoefSet{0, 0, 0, 1, 0, 0};
    }
    const auto p = dsp::predict_side(rec, Side::Left, &m, nullptr);
    EXPECT_TRUE(p.main_minimum_phase);
    EXPECT_FALSE(p.line_minimum_phase);
    const auto chain = dsp::chain_response(rec, dsp::Output::MainLeft, p.freq);
    for (std::size_t i = 0; i < p.freq.size(); ++i) {
        if (p.freq[i] < 50 || p.freq[i] > 5000) continue;
        const Complex s(0, p.freq[i] / 200.0);
        const Complex h = s * s / (s * s + s / 0.7 + 1.0);
        EXPECT_LT(std::abs(std::arg(p.main[i] / chain[i] / h)), 3.0 * kPi / 180) << p.freq[i];
    }
}

// The group delay of a pure delay is that delay at every frequency, even
// where the phase turns by far more than a half turn between sweep points.
TEST(Prediction, GroupDelayOfADelay) {
    SetupRecord rec = SetupRecord::defaults();
    for (CoefTable* t : {&rec.Cross_main_v, &rec.Cross_line_v})
        for (int s = kCrossFirst; s <= kCrossLast; ++s) t->section(s) = CoefSet{0, 0, 0, 1, 0, 0};
    rec.line_left_delay = 2000;
    const auto p = dsp::predict_side(rec, Side::Left, nullptr, nullptr);
    for (std::size_t i = 0; i < p.freq.size(); i += 17) {
        EXPECT_NEAR(p.line_delay_ms[i], 2000 / rec.Fs * 1000, 1e-6) << p.freq[i];
        EXPECT_NEAR(p.main_delay_ms[i], 0, 1e-6) << p.freq[i];
    }
}

// The search stays within the side's delay memory: Main + Line at most 2030
// samples, the Main delay kept; the record is not changed until applied.
TEST(Prediction, AlignmentKeepsTheDelayRule) {
    SetupRecord rec = busy_design();
    DriverMeasurement late = flat_driver();  // Line driver 1 ms behind: it cannot be delayed further
    for (std::size_t i = 0; i < late.freq.size(); ++i) late.phase_deg[i] = -360.0 * late.freq[i] * 1e-3;
    for (int main_delay : {0, 2000, 2030}) {
        rec.main_left_delay = static_cast<std::int16_t>(main_delay);
        const SetupRecord before = rec;
        const auto a = dsp::propose_alignment(rec, Side::Left, nullptr, &late);
        EXPECT_TRUE(rec == before);
        EXPECT_GE(a.line_delay, 0);
        EXPECT_LE(a.line_delay + main_delay, stage::kMaxDelaySum);
        EXPECT_LE(a.after_spread_dB, a.before_spread_dB + 1e-9);
        dsp::apply_alignment(rec, Side::Left, a);
        EXPECT_EQ(rec.line_left_delay, a.line_delay);
        EXPECT_EQ(rec.line_left_pol, a.line_inverted);
    }
}

}  // namespace
}  // namespace zent
