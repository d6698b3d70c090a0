// The preset lock byte as the "Enable Presets" window shows it: bit k (0..6)
// set locks preset k+1, bit 7 set locks "Bypass"; a clear bit is enabled.
#pragma once

#include <array>
#include <cstdint>

namespace zent::link {

// Index 0..6 presets 1..7, index 7 "Bypass"; true = enabled (box ticked).
using PresetEnables = std::array<bool, 8>;

[[nodiscard]] constexpr PresetEnables presets_enabled(std::uint8_t lock_byte) {
    PresetEnables e{};
    for (int k = 0; k < 8; ++k) e[static_cast<std::size_t>(k)] = ((lock_byte >> k) & 1) == 0;
    return e;
}

[[nodiscard]] constexpr std::uint8_t lock_byte(const PresetEnables& enabled) {
    std::uint8_t b = 0;
    for (int k = 0; k < 8; ++k)
        if (!enabled[static_cast<std::size_t>(k)]) b = static_cast<std::uint8_t>(b | (1u << k));
    return b;
}

}  // namespace zent::link
