/*
 * Converts bytes to upper-case hex text for display, and a two-character hex text back to a byte.
 * HexStringToReadable is built on myDecToHexString, which is built on myDecToChar. hex_line trims
 * the trailing space that HexStringToReadable leaves.
 */
#include "link/hex.h"

namespace zent::link {

std::string myDecToChar(std::uint8_t value) {
    if (value < 10) return std::string(1, static_cast<char>('0' + value));
    if (value < 16) return std::string(1, static_cast<char>('A' + value - 10));
    return " ";
}

std::string myDecToHexString(std::uint8_t value) {
    const auto low = static_cast<std::uint8_t>(value & 15);
    // Subtracting the low nibble leaves the high nibble times 16, so both halves stay in 0..15 and
    // never reach the space branch. For example, 0xC8 splits into 12 and 8, giving "C8".
    const auto high = static_cast<std::uint8_t>((value - low) / 16);
    return myDecToChar(high) + myDecToChar(low);
}

std::string HexStringToReadable(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const auto b : bytes) {
        out += myDecToHexString(b);
        out += ' ';
    }
    return out;
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // A character that is not a hex digit counts as 0 rather than being reported as an error.
    return 0;
}
}  // namespace

std::uint8_t ConvertHexStringToByte(std::string_view text) {
    if (text.size() != 2) return 0;
    return static_cast<std::uint8_t>(16 * hex_digit(text[0]) + hex_digit(text[1]));
}

std::string hex_line(std::span<const std::uint8_t> bytes) {
    std::string out = HexStringToReadable(bytes);
    // Removes the space that follows the last byte; empty input stays empty.
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace zent::link
