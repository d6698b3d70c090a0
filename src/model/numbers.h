// Number conversions the tool uses wherever text meets numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zent {

// The leading number of a text, as installers have always typed it: blanks
// skipped, an optional sign, digits with an optional "." fraction and an
// optional exponent. Text that does not begin with a number gives 0.
[[nodiscard]] double leading_number(std::string_view text);

// The whole text as a number with "." as the decimal separator, or nullopt
// when it is not exactly one finite number (blanks around it are allowed).
[[nodiscard]] std::optional<double> parse_number(std::string_view text);

// Nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4).
[[nodiscard]] double round_half_even(double x);

// A value as a Byte: nearest whole number, halves to even; nullopt when it
// does not fit in 0..255 or is not finite.
[[nodiscard]] std::optional<std::uint8_t> to_byte(double x);

// Shortest plain text of a number, up to 15 significant digits, "." as the
// decimal separator: 1.25 -> "1.25", -5 -> "-5", 0.1+0.2 -> "0.3".
[[nodiscard]] std::string number_text(double x);

// A number as print output shows it: a leading blank in place of the sign of
// a non-negative number, and a trailing blank (" 10 ", "-6 ").
[[nodiscard]] std::string print_number_text(double x);

}  // namespace zent
