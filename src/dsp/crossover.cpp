/*
 * Designs a crossover as four second-order sections. A characteristic and order index pick a row
 * of analog prototype sections from the Butterworth or Linkwitz-Riley table. crossover_prototype
 * turns that row into polynomial coefficients in s for lowpass or highpass. design_crossover maps
 * each one through the bilinear transform with the cutoff prewarped. Unused slots stay unit
 * sections and come out as pass-through.
 */
#include "dsp/crossover.h"

#include <cmath>

namespace zent::dsp {

namespace {

constexpr double kTwoPiTransform = 6.28318530718;

// A prototype section: unit, first order, or second order with damping q.
struct Sec {
    enum Kind { Unit, First, Second } kind = Unit;
    double q = 0.0;
};
constexpr Sec U{Sec::Unit, 0};
constexpr Sec F{Sec::First, 0};
constexpr Sec Q(double q) { return Sec{Sec::Second, q}; }

// Butterworth damping terms 2 sin((2k-1) pi / 2n), written with six decimals.
constexpr std::array<std::array<Sec, 4>, 8> kButterworth{{
    {U, U, U, F},
    {U, U, U, Q(1.414214)},
    {U, U, F, Q(1.0)},
    {U, U, Q(0.765367), Q(1.847759)},
    {U, F, Q(0.618034), Q(1.618034)},
    {U, Q(0.517638), Q(1.414214), Q(1.931852)},
    {F, Q(0.445042), Q(1.24698), Q(1.801938)},
    {Q(0.390181), Q(1.11114), Q(1.662939), Q(1.961571)},
}};

// Linkwitz-Riley of order 2m: the Butterworth filter of order m applied twice.
constexpr std::array<std::array<Sec, 4>, 4> kLinkwitzRiley{{
    {U, U, F, F},
    {U, U, Q(1.414214), Q(1.414214)},
    {F, F, Q(1.0), Q(1.0)},
    {Q(0.765367), Q(1.847759), Q(0.765367), Q(1.847759)},
}};

// Layout used throughout: index 0 unused, 1..3 numerator s^2, s, 1, and 4..6 denominator s^2, s,
// 1; this one is 1/1.
CrossProto unit_proto() { return {0, 0, 0, 1, 0, 0, 1}; }

}  // namespace

int order_list_size(std::uint8_t characteristic) {
    return characteristic == static_cast<std::uint8_t>(CrossChar::LinkwitzRiley) ? 4 : 8;
}

// Linkwitz-Riley lists even orders only, index 0 as order 2 and index 3 as order 8; otherwise
// index 0 is order 1.
int order_from_index(std::uint8_t characteristic, std::uint8_t order_index) {
    return characteristic == static_cast<std::uint8_t>(CrossChar::LinkwitzRiley) ? 2 * (order_index + 1)
                                                                                 : order_index + 1;
}

std::uint8_t order_index_after_char_change(std::uint8_t new_characteristic, std::uint8_t order_index) {
    // Switching to Linkwitz-Riley with index 5 gives 3, its last entry; a switch to an eight-entry
    // list keeps the index.
    if (order_list_size(new_characteristic) == 4 && order_index > 3) return 3;
    return order_index;
}

std::array<CrossProto, 4> crossover_prototype(std::uint8_t characteristic, std::uint8_t order_index,
                                              std::uint8_t type) {
    std::array<CrossProto, 4> t{unit_proto(), unit_proto(), unit_proto(), unit_proto()};
    const std::array<Sec, 4>* row = nullptr;
    if (characteristic == static_cast<std::uint8_t>(CrossChar::Butterworth) && order_index < 8)
        row = &kButterworth[order_index];
    else if (characteristic == static_cast<std::uint8_t>(CrossChar::LinkwitzRiley) && order_index < 4)
        row = &kLinkwitzRiley[order_index];
    if (row == nullptr) return t;  // Bypass, or a code no list offers: unit sections

    // Any type other than Highpass is designed as lowpass.
    const bool highpass = type == static_cast<std::uint8_t>(CrossType::Highpass);
    for (std::size_t i = 0; i < 4; ++i) {
        CrossProto& c = t[i];
        switch ((*row)[i].kind) {
            case Sec::Unit:
                break;
            case Sec::First:  // s/(s+1) or 1/(s+1)
                c[5] = 1.0;
                if (highpass) {
                    c[2] = 1.0;
                    c[3] = 0.0;
                }
                break;
            case Sec::Second:  // s^2/(s^2+qs+1) or 1/(s^2+qs+1)
                c[4] = 1.0;
                c[5] = (*row)[i].q;
                if (highpass) {
                    c[1] = 1.0;
                    c[3] = 0.0;
                }
                break;
        }
    }
    return t;
}

std::array<CoefSet, 4> design_crossover(std::uint8_t characteristic, std::uint8_t order_index,
                                        std::uint8_t type, double freq_Hz, double fs) {
    std::array<CoefSet, 4> out{kPassThrough, kPassThrough, kPassThrough, kPassThrough};
    if (!std::isfinite(freq_Hz) || !std::isfinite(fs) || freq_Hz <= 0 || freq_Hz >= fs / 2) return out;

    // Prewarp constant of the substitution s = K (1 - z^-1)/(1 + z^-1), used by both branches
    // below.
    const double K = 1.0 / std::tan(kTwoPiTransform * freq_Hz / (2.0 * fs));
    const double K2 = K * K;
    const auto proto = crossover_prototype(characteristic, order_index, type);
    for (std::size_t i = 0; i < 4; ++i) {
        const CrossProto& c = proto[i];
        CoefSet& s = out[i];
        // Dividing by D0 normalises a0 to 1; the order 2 Butterworth lowpass (q = 1.414214) gets
        // b0 = 1/(K^2 + 1.414214 K + 1).
        if (c[4] == 1.0) {
            const double D0 = c[4] * K2 + c[5] * K + c[6];
            s[kB0] = (c[1] * K2 + c[2] * K + c[3]) / D0;
            s[kB1] = 2.0 * (c[3] - c[1] * K2) / D0;
            s[kB2] = (c[1] * K2 - c[2] * K + c[3]) / D0;
            s[kA1] = 2.0 * (c[6] - c[4] * K2) / D0;
            s[kA2] = (c[4] * K2 - c[5] * K + c[6]) / D0;
        } else if (c[4] == 0.0 && c[5] != 0.0) {
            const double D1 = K * c[5] + c[6];
            s[kB0] = (K * c[2] + c[3]) / D1;
            s[kB1] = (c[3] - K * c[2]) / D1;
            s[kB2] = 0.0;
            s[kA1] = (c[6] - K * c[5]) / D1;
            s[kA2] = 0.0;
        } else {
            s = kPassThrough;
        }
    }
    return out;
}

}  // namespace zent::dsp
