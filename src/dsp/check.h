// The check before a download: what the amplifier will really play.
//
// Every used section is realised in the amplifier's format; for each the
// report gives whether the format holds it, the pole radius of the realised
// section (stable below 1), and the largest difference between the realised
// and the designed level over 10 Hz .. 20 kHz with its frequency. Each output
// gets its headroom: the largest level of its whole chain with the output
// gain, and the input level at which it would clip.
//
// Green: every section held, stable, and within 0.1 dB of its design. Red: a
// value the format cannot hold, or an unstable realised section. Amber: any
// other finding (a realised difference of 0.1 dB or more).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/response.h"
#include "model/setup_record.h"

namespace zent::dsp {

enum class CheckLevel : std::uint8_t { Green = 0, Amber = 1, Red = 2 };

inline constexpr double kRealisedToleranceDb = 0.1;
inline constexpr double kCheckLowHz = 10.0;
inline constexpr double kCheckHighHz = 20000.0;

struct SectionCheck {
    std::string block;   // "Crossover main", "Global Eq", ...
    int section = 0;     // as the editor numbers it, from 1
    bool representable = true;
    bool stable = true;
    double pole_radius = 0;  // of the realised section
    double max_diff_dB = 0;  // realised minus designed, largest in size
    double at_Hz = 0;
};

struct OutputHeadroom {
    Output output;
    std::string name;      // "Main Left", ...
    double peak_dB = 0;    // largest level of the chain plus output gain
    double at_Hz = 0;
    double clip_input_dB = 0;  // input level (dB full scale) at which the output clips
};

struct CheckReport {
    CheckLevel level = CheckLevel::Green;
    std::string reason;  // one line; "All sections realised within 0.1 dB" when green
    std::vector<SectionCheck> sections;  // every used, non-pass-through section
    std::vector<OutputHeadroom> headroom;
    std::vector<std::string> warnings;   // boosts above 0 dB
};

// The check of a record at its sample rate (rec.Fs).
[[nodiscard]] CheckReport check_setup(const SetupRecord& rec);

[[nodiscard]] const char* check_level_name(CheckLevel level);  // "green", "amber", "red"
[[nodiscard]] std::string check_report_text(const CheckReport& report);
[[nodiscard]] std::string check_report_json(const CheckReport& report);

// Largest pole radius of 1 + a1 z^-1 + a2 z^-2.
[[nodiscard]] double pole_radius(double a1, double a2);

}  // namespace zent::dsp
