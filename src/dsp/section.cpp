/*
 * Turns one equalizer section's values into the digital coefficients of the tables. design_section
 * first checks the values, then builds the analog prototype and maps it through a bilinear
 * transform pre-warped at the same frequency. Invalid values, or any non-finite coefficient in
 * rows 1..5, give kPassThrough instead.
 */
#include "dsp/section.h"

#include <cmath>

namespace zent::dsp {

namespace {
// 2*pi as the prototype has always held it: a single-precision constant.
constexpr double kTwoPiSingle = static_cast<double>(6.2831855f);
// 2*pi of the bilinear transform: the double nearest to this decimal literal.
constexpr double kTwoPiTransform = 6.28318530718;
}  // namespace

AnalogProto design_analog_section(double gain_dB, double freq_Hz, double Q, double type) {
    // Only code 2 (S = -1) and code 3 (S = +1) shift the corner frequency; every other code keeps
    // S = 0.
    const double S = type == 2.0 ? -1.0 : type == 3.0 ? 1.0 : 0.0;  // shelf sign
    const double N2 = type == 4.0 ? 0.0 : 1.0;                       // lowpass drops c1, c2
    const double D = type == 5.0 ? 0.0 : 1.0;                        // highpass drops c2, c3

    // Bypass forces A = 1, so its gain value never reaches the coefficients.
    const double A = type == 0.0 ? 1.0 : std::pow(10.0, gain_dB / 20.0);
    const double W = kTwoPiSingle * freq_Hz;
    // For a high shelf at +12 dB, A is about 3.98 and A^(-1/4) is about 0.71, so Wc is about 0.71
    // W.
    const double Wc = static_cast<double>(static_cast<float>(W * std::pow(A, -S / 4.0)));
    const double P = W * W / Wc;
    // Shelves keep Qe = Q; other types get Q / A. A parametric section at +6 dB (A about 2) then
    // has c2 = A / Q over c5 = 1 / Q, so at s = j the gain is A.
    const double Qe = Q * std::pow(A, std::fabs(S) - 1.0);
    double M = 1.0;
    if (S > 0) {
        const double r = P / Wc;
        M = r * r;
    }

    AnalogProto c{};
    c[1] = M * N2;
    c[2] = D * N2 * M * Wc / Qe / W;
    c[3] = M * D * (Wc * Wc) / (W * W);
    c[4] = 1.0;
    c[5] = P / Q / W;
    c[6] = (P * P) / (W * W);
    return c;
}

CoefSet transform_section_analog_digital(double freq_Hz, const AnalogProto& c, double fs) {
    // K = cot(w/2) maps s = j exactly onto freq_Hz, which is why the prototype is normalised to
    // that frequency.
    const double K = 1.0 / std::tan(kTwoPiTransform * freq_Hz / (2.0 * fs));
    const double K2 = K * K;
    // Dividing every term by D0 makes a0 = 1, so a0 is not stored.
    const double D0 = c[4] * K2 + c[5] * K + c[6];
    CoefSet s{};
    s[kB2] = (c[1] * K2 - c[2] * K + c[3]) / D0;
    s[kB1] = 2.0 * (c[3] - c[1] * K2) / D0;
    s[kB0] = (c[1] * K2 + c[2] * K + c[3]) / D0;
    s[kA2] = (c[4] * K2 - c[5] * K + c[6]) / D0;
    s[kA1] = 2.0 * (c[6] - c[4] * K2) / D0;
    return s;
}

bool section_params_valid(double gain_dB, double freq_Hz, double Q, double type, double fs) {
    if (!std::isfinite(gain_dB) || !std::isfinite(freq_Hz) || !std::isfinite(Q) ||
        !std::isfinite(type) || !std::isfinite(fs))
        return false;
    if (type == 0.0) return freq_Hz > 0 && freq_Hz < fs / 2 && Q > 0;
    // Gains beyond a few hundred dB overflow the prototype; the editors allow +-12.
    return Q > 0 && freq_Hz > 0 && freq_Hz < fs / 2 && std::fabs(gain_dB) <= 200.0;
}

CoefSet design_section(double type, double freq_Hz, double gain_dB, double Q, double fs) {
    // The check runs first so that no non-finite value reaches pow or tan.
    if (!section_params_valid(gain_dB, freq_Hz, Q, type, fs)) return kPassThrough;
    CoefSet s = transform_section_analog_digital(freq_Hz, design_analog_section(gain_dB, freq_Hz, Q, type), fs);
    for (int i = 1; i <= 5; ++i)
        if (!std::isfinite(s[i])) return kPassThrough;
    return s;
}

}  // namespace zent::dsp
