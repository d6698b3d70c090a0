// Equalizer section design: an analog second-order prototype normalised to the
// section frequency, then a bilinear transform pre-warped at that frequency.
//
// The two single-precision steps of the prototype (2*pi held as a float and
// the shifted frequency Wc rounded to float) are kept on purpose: they make
// every coefficient identical to what the amplifier has always been sent.
#pragma once

#include <array>
#include <cstdint>

#include "model/arrays.h"

namespace zent::dsp {

// Equalizer section type codes; the code is the position in the type list.
enum class EqType : std::uint8_t { Bypass = 0, Parametric = 1, LowShelf = 2, HighShelf = 3, Lowpass = 4, Highpass = 5 };

inline constexpr const char* kEqTypeNames[] = {"Bypass", "Parametric", "Low-shelf", "High-shelf", "Lowpass", "Highpass"};

// [1..6] = c1..c6 of H(s) = (c1 s^2 + c2 s + c3) / (c4 s^2 + c5 s + c6), s normalised
// to the section's angular frequency; [0] unused.
using AnalogProto = std::array<double, 7>;

// The type code is compared exactly against 2.0, 3.0, ...; any other value
// designs a parametric section, as stored files have always been read.
[[nodiscard]] AnalogProto design_analog_section(double gain_dB, double freq_Hz, double Q, double type);

[[nodiscard]] CoefSet transform_section_analog_digital(double freq_Hz, const AnalogProto& proto, double fs);

// True when a section with these values has a defined design: finite values,
// Q > 0 and 0 < freq < fs/2. The editors never produce anything else; a
// set-up file can.
[[nodiscard]] bool section_params_valid(double gain_dB, double freq_Hz, double Q, double type, double fs);

// Prototype then transform. Values without a defined design give the
// pass-through set, so a bad file can never put NaN or infinity into a table.
[[nodiscard]] CoefSet design_section(double type, double freq_Hz, double gain_dB, double Q, double fs);

}  // namespace zent::dsp
