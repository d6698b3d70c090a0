// The fixed-point number of every coefficient, mixer value and delay: x times
// 2^23 rounded half to even, a 32-bit two's-complement integer sent most
// significant byte first (1.0 -> 00 80 00 00, -1.0 -> FF 80 00 00). The
// rounding itself is dsp::fixed_code, which the realised responses share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zent::link {

using FixedPoint = std::array<std::uint8_t, 4>;

// The four bytes of x, or nullopt when x cannot be represented: NaN, or
// outside -256 <= x < 256 after rounding.
[[nodiscard]] std::optional<FixedPoint> encode_fixed(double x);

// The same value as 8 upper-case hex digits ("00800000"); empty when x
// cannot be represented.
[[nodiscard]] std::string EncodeCoefficient(double x);

}  // namespace zent::link
