#include "link/fixed_point.h"

#include <cmath>

#include "link/hex.h"
#include "model/numbers.h"

namespace zent::link {

std::optional<FixedPoint> encode_fixed(double x) {
    if (!std::isfinite(x) || x < -256.0 || x >= 256.0) return std::nullopt;
    const double scaled = round_half_even(std::ldexp(x, 23));
    // Just below 256 a value can round up to 2^31, which no longer fits.
    if (scaled < -2147483648.0 || scaled > 2147483647.0) return std::nullopt;
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
    return FixedPoint{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                      static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::string EncodeCoefficient(double x) {
    const auto bytes = encode_fixed(x);
    if (!bytes) return {};
    std::string out;
    for (const auto b : *bytes) out += myDecToHexString(b);
    return out;
}

}  // namespace zent::link
