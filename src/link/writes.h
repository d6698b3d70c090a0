// The three write frames (biquad, mixer value, delay), the map of DSP slots
// and the download plans built from the setup record.
//
// Write frame layout, P = 1 for a preset (EEPROM) write, 0 for working memory:
//   0      L = 27+P (biquad), 11+P (mixer value), 19+P (delay)
//   1, 2   device address low, high
//   3      code 60/61 biquad, 69/70 mixer value, 71/72 delay (preset form second)
//   4      preset number 1..7 (preset form only)
//   4+P    DSP number 0 or 1
//   5+P    slot, low byte
//   6+P..  values, 4 bytes each: biquad -a1 -a2 b0 b1 b2; mixer the value;
//          delay delay_1 delay_2 delay_3
//   L-1    checksum
// Every value is a fixed-point number (link/fixed_point.h); one that cannot be
// represented stops the plan before anything is sent.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/frame.h"
#include "model/module_values.h"
#include "model/setup_record.h"

namespace zent::link {

// A value that the fixed-point format cannot carry, with where it was headed.
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// nullopt: working memory; otherwise the preset 1..7 written to.
using PresetTarget = std::optional<std::uint8_t>;

[[nodiscard]] Bytes bq_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, const CoefSet& coefs,
                             PresetTarget preset);
[[nodiscard]] Bytes mixcoef_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, double value,
                                  PresetTarget preset);
[[nodiscard]] Bytes delay_frame(DeviceAddress address, std::uint8_t DSP_num, std::int16_t Subadress, double delay_1,
                                double delay_2, double delay_3, PresetTarget preset);

// One write of a download, and the status text shown just before it (empty:
// the status stays as it is).
struct PlannedWrite {
    Bytes frame;
    std::string status;
};
using DownloadPlan = std::vector<PlannedWrite>;

// "DSP Update": every block into working memory (112 writes for a default
// record). Throws EncodeError for a value out of range and std::out_of_range
// for a table without the sections the map needs.
[[nodiscard]] DownloadPlan dsp_update_plan(const SetupRecord& rec, const ModuleValues& m);

// Everything into preset 1..7 (88 writes): no repeat of the global equalizer,
// mute flags ignored, the gain writes in their preset order.
[[nodiscard]] DownloadPlan preset_plan(const SetupRecord& rec, const ModuleValues& m, std::uint8_t preset);

// The six gain writes of the output stage into working memory, mutes applied.
[[nodiscard]] DownloadPlan gain_plan(const SetupRecord& rec, const ModuleValues& m);

// Linear gain of a level in dB.
[[nodiscard]] double linear_gain(double dB);

}  // namespace zent::link
