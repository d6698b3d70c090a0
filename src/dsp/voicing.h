// Voicing: a treble tilt of the Main channel made of four cascaded high-shelf
// sections of a quarter of the gain each, at the low corner, twice at the
// geometric middle and at the high corner.
#pragma once

#include <array>
#include <cstdint>

#include "model/arrays.h"

namespace zent::dsp {

enum class VoicingType : std::uint8_t { Bypass = 0, Soft = 1, Hard = 2 };

inline constexpr const char* kVoicingTypeNames[] = {"Bypass", "Soft Voicing", "Hard Voicing"};

// Rows 0..3 of the voicing table.
[[nodiscard]] std::array<CoefSet, 4> design_voicing(double type, double gain_dB, double flow_Hz,
                                                    double fhigh_Hz, double fs);

// Geometric mean of the corners, with the logarithms taken as ln(x)/ln(10).
[[nodiscard]] double voicing_middle_frequency(double flow_Hz, double fhigh_Hz);

}  // namespace zent::dsp
