/*
 * Conversions between text and numbers that ignore the process locale by using from_chars and
 * to_chars. leading_number is lenient and falls back to 0, while parse_number is strict and
 * returns nullopt. to_byte builds on round_half_even, and print_number_text builds on number_text.
 */
#include "model/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace zent {

double leading_number(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        // An 'e' with no digits after it is left out: "12e" reads as 12.
        if (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) {
            while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
            i = j;
        }
    }
    // from_chars ignores the process locale, unlike strtod: a window running
    // in a locale with a decimal comma must still read "1000.5" as typed.
    std::string_view num = t.substr(start, i - start);
    // from_chars rejects a leading '+', so it is dropped first.
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double v = 0.0;
    const auto res = std::from_chars(num.data(), num.data() + num.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

std::optional<double> parse_number(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return std::nullopt;
    if (t.front() == '+') t.remove_prefix(1);
    double v = 0.0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double round_half_even(double x) {
    const double r = std::round(x);
    // Exact halves are halved, rounded and doubled: 2.5 gives round(1.25)=1, so 2; 3.5 gives
    // round(1.75)=2, so 4.
    if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
    return r;
}

std::optional<std::uint8_t> to_byte(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    const double r = round_half_even(x);
    // Rounding comes before the range test, so 255.4 gives 255 and -0.4 gives 0.
    if (r < 0 || r > 255) return std::nullopt;
    return static_cast<std::uint8_t>(r);
}

std::string number_text(double x) {
    // Zero prints as "0", -0 included.
    if (x == 0) return "0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

std::string print_number_text(double x) {
    const std::string n = number_text(x);
    return (x >= 0 ? " " : "") + n + " ";
}

}  // namespace zent
