// Crossover design: Linkwitz-Riley or Butterworth highpass or lowpass of order
// 1 to 8, realised as four cascaded sections (rows 1..4 of the table). The
// analog prototype comes from a fixed table of damping values; first-order
// and second-order sections are transformed separately.
#pragma once

#include <array>
#include <cstdint>

#include "model/arrays.h"

namespace zent::dsp {

enum class CrossChar : std::uint8_t { LinkwitzRiley = 0, Butterworth = 1, Bypass = 2 };
enum class CrossType : std::uint8_t { Highpass = 0, Lowpass = 1 };

inline constexpr const char* kCrossCharNames[] = {"Linkwitz-Riley", "Butterworth", "Bypass"};
inline constexpr const char* kCrossTypeNames[] = {"Highpass", "Lowpass"};

// Order list of a characteristic: "2","4","6","8" for Linkwitz-Riley, "1".."8" otherwise.
[[nodiscard]] int order_list_size(std::uint8_t characteristic);
[[nodiscard]] int order_from_index(std::uint8_t characteristic, std::uint8_t order_index);
// The stored index after the characteristic changed: above 3 becomes 3 when
// the new list has four entries; otherwise it is kept (Butterworth 3 becomes LR 6).
[[nodiscard]] std::uint8_t order_index_after_char_change(std::uint8_t new_characteristic,
                                                         std::uint8_t order_index);

// One prototype section; c4 = 0 and c5 != 0 marks a first-order section,
// c4 = c5 = 0 a unit section.
using CrossProto = std::array<double, 7>;

// Prototype sections 1..4 (array index 0 = section 1).
[[nodiscard]] std::array<CrossProto, 4> crossover_prototype(std::uint8_t characteristic,
                                                            std::uint8_t order_index,
                                                            std::uint8_t type);

// Digital sections 1..4 (array index 0 = section 1) at corner freq_Hz and rate fs.
// A corner outside 0 < f < fs/2 or a non-finite rate gives pass-through sections.
[[nodiscard]] std::array<CoefSet, 4> design_crossover(std::uint8_t characteristic,
                                                      std::uint8_t order_index, std::uint8_t type,
                                                      double freq_Hz, double fs);

}  // namespace zent::dsp
