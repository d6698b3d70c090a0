// Byte strings and their hex text, as the traffic window and the log show them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zent::link {

// A frame, a reply or whatever arrived: one element per byte on the wire.
using Bytes = std::vector<std::uint8_t>;

// One hex digit for 0..15; any other value gives a single space.
[[nodiscard]] std::string myDecToChar(std::uint8_t value);

// The byte as exactly two upper-case hex digits (10 -> "0A").
[[nodiscard]] std::string myDecToHexString(std::uint8_t value);

// Two hex digits and one space per byte ("05 01 C8 "); empty for no bytes.
[[nodiscard]] std::string HexStringToReadable(std::span<const std::uint8_t> bytes);

// The value of a two-character hex text (either case); any other length gives
// 0, and a character that is not a hex digit counts as 0 ("1G" -> 16).
[[nodiscard]] std::uint8_t ConvertHexStringToByte(std::string_view text);

// Hex text for a line of output: two digits per byte, one space between
// bytes, no trailing space.
[[nodiscard]] std::string hex_line(std::span<const std::uint8_t> bytes);

}  // namespace zent::link
