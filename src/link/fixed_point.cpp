/*
 * Converts a double to the four-byte fixed-point form sent to the amplifier and to its hex text;
 * EncodeCoefficient builds on encode_fixed and turns its failure into an empty string.
 */
#include "link/fixed_point.h"

#include "dsp/fixed_format.h"
#include "link/hex.h"

namespace zent::link {

std::optional<FixedPoint> encode_fixed(double x) {
    const auto code = dsp::fixed_code(x);
    if (!code) return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*code);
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
