// The values that live beside the setup record for the whole run and are not
// part of a set-up file: where the settings file is, which serial port and
// speed are selected, the device address text and the connected product.
#pragma once

#include <cstdint>
#include <string>

namespace zent {

// Speed codes of the "Speed" menu.
enum SpeedCode : std::uint8_t { kSpeed9600 = 0, kSpeed57600 = 1, kSpeed115200 = 2 };

[[nodiscard]] constexpr std::int32_t baud_for_speed_code(std::uint8_t code) {
    return code == kSpeed57600 ? 57600 : code == kSpeed115200 ? 115200 : 9600;
}

struct ModuleValues {
    std::string IniPath;          // full path of "setup.ini"
    std::uint8_t ComPort = 1;     // 1..16
    std::uint8_t ComSpeed = 0;    // SpeedCode
    std::string DevAdr = "?";     // device address text ("?" addresses device 0)
    std::uint8_t ProductCode = 0; // 0 = nothing identified
};

// Stores the identified product; nothing else happens on the call.
inline void SetProductCode(ModuleValues& m, std::uint8_t code) { m.ProductCode = code; }

}  // namespace zent
