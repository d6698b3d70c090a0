// Scanning a line for amplifiers: each address in a range is asked for its
// status (product, volume) and, when it answers, for its release. An address
// that stays silent for the scan's own short time-out is passed over, so a
// line of 100 addresses with a few amplifiers takes seconds, not minutes.
// The amplifiers keep no readable master/slave role (the role can only be
// set), so the scan reports none.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/com_link.h"
#include "model/module_values.h"
#include "model/settings.h"

namespace zent::link {

// The per-address time-out of a scan, in milliseconds: "Scan_time_out" in
// section [ComSettings] of setup.ini, written with its default when missing.
inline constexpr int kDefaultScanTimeOutMs = 60;
[[nodiscard]] std::chrono::milliseconds scan_time_out(Settings& settings);

struct ScannedAmplifier {
    int address = 0;
    std::uint8_t product = 0;
    std::int16_t volume = 0;
    std::optional<std::array<std::uint8_t, 2>> release;  // nullopt: the release request went unanswered
};

struct ScanRange {
    int from = 0;
    int to = 99;
};

// Asks every address from..to in turn, one transaction at a time, on the port
// and speed of `m`; `progress(address)` is called before each address. The
// port is opened once for the whole scan. Returns the amplifiers that
// answered, by address; an empty list when none did (or the port did not
// open, which the serial layer has reported).
[[nodiscard]] std::vector<ScannedAmplifier> scan_line(ComLink& link, const ModuleValues& m, ScanRange range,
                                                      std::chrono::milliseconds per_address,
                                                      const std::function<void(int)>& progress = {});

}  // namespace zent::link
