// Which device each of the tool's port numbers COM1..COM16 means.
//
// On Windows COMn is the device COMn. Elsewhere each number is mapped through
// the settings file, section "Ports", keys "COM1".."COM16"; a missing key is
// written back with its default like every other key:
//   COM1..COM4   /dev/ttyS0..3      built-in ports
//   COM5..COM12  /dev/ttyUSB0..7    USB adapters
//   COM13..COM16 /dev/ttyACM0..3    USB modems and boards
// Any path may be entered, for example the simulator's link.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/settings.h"

namespace zent::link {

inline constexpr int kPortCount = 16;

// The built-in default device of port n (1..16); empty for other numbers.
[[nodiscard]] std::string default_port_device(int n);

// The device of port n as the settings file maps it; empty for numbers
// outside 1..16.
[[nodiscard]] std::string port_device(Settings& settings, int n);

// Every port number with its device, COM1 first.
[[nodiscard]] std::vector<std::pair<int, std::string>> port_map(Settings& settings);

}  // namespace zent::link
