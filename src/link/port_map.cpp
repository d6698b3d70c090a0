/*
 * Gives the device path behind each port number 1..kPortCount. default_port_device computes the
 * built-in default for the platform. port_device reads the "Ports" setting for that number, using
 * the default as the fallback. port_map lists every number with its device, in order.
 */
#include "link/port_map.h"

namespace zent::link {

std::string default_port_device(int n) {
    if (n < 1 || n > kPortCount) return {};
#ifdef _WIN32
    return "COM" + std::to_string(n);
#else
    // Example: n = 6 maps to /dev/ttyUSB1, and n = 13 maps to /dev/ttyACM0.
    if (n <= 4) return "/dev/ttyS" + std::to_string(n - 1);
    if (n <= 12) return "/dev/ttyUSB" + std::to_string(n - 5);
    return "/dev/ttyACM" + std::to_string(n - 13);
#endif
}

std::string port_device(Settings& settings, int n) {
    if (n < 1 || n > kPortCount) return {};
#ifdef _WIN32
    (void)settings;
    // On Windows the settings are never consulted; COMn is always the device.
    return default_port_device(n);
#else
    return settings.ReadIniValue("Ports", "COM" + std::to_string(n), default_port_device(n));
#endif
}

std::vector<std::pair<int, std::string>> port_map(Settings& settings) {
    std::vector<std::pair<int, std::string>> out;
    for (int n = 1; n <= kPortCount; ++n) out.emplace_back(n, port_device(settings, n));
    return out;
}

}  // namespace zent::link
