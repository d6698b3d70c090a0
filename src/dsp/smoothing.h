// Display smoothing of a measured response: fraction 0 = none, otherwise
// 1/fraction octave. Each level becomes the mean power of the points within
// half that band either side of it, in dB again.
#pragma once

#include <vector>

namespace zent::dsp {

inline constexpr int kSmoothingFractions[] = {0, 48, 24, 12, 6, 3};
[[nodiscard]] std::vector<double> smooth_levels(const std::vector<double>& freq, const std::vector<double>& level,
                                                int fraction);

}  // namespace zent::dsp
