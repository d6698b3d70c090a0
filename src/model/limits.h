// The ranges the editor windows allow for the design parameters. A set-up
// file or a JSON design holding a value outside them is refused at load:
// the windows could not have made it, and the amplifier must never be sent
// what no window shows.
#pragma once

namespace zent::limits {

inline constexpr double kFreqMin = 20, kFreqMax = 20000;  // equalizer, voicing and crossover corners
inline constexpr double kEqGainMin = -12, kEqGainMax = 12;  // equalizer sections and voicing
inline constexpr double kQMin = 0.1, kQMax = 10;

}  // namespace zent::limits
