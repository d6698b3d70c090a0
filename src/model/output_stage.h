// The output stage of the main window as plain rules: gain, delay, polarity
// and mute of the four outputs, the conversions between samples, ms and m,
// and the rule that keeps the Main and Line delays of one side within what
// the amplifier's delay memory holds.
//
// The window only moves values between its controls and these functions, so
// every rule here can be checked without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/setup_record.h"

namespace zent::stage {

enum class Channel : std::uint8_t { Main, Line };
enum class Side : std::uint8_t { Left, Right };

// Main delay + Line delay of one side, in samples.
inline constexpr int kMaxDelaySum = 2030;
inline constexpr int kDelaySliderMax = 2030;
inline constexpr int kDelayLargeStep = 100;
inline constexpr double kSpeedOfSound = 342.0;  // m/s

// Gain sliders run in tenths of a dB.
inline constexpr int kGainLargeStep = 10;
inline constexpr double kGainMax = 12.0;
[[nodiscard]] constexpr double gain_min(Channel c) { return c == Channel::Main ? -12.0 : -24.0; }
[[nodiscard]] constexpr int gain_slider_min(Channel c) { return c == Channel::Main ? -120 : -240; }
[[nodiscard]] constexpr int gain_slider_max() { return 120; }

inline constexpr int kVolumeMax = 999;
inline constexpr int kVolumeLargeStep = 10;

// The record fields of one output.
[[nodiscard]] double& gain_field(SetupRecord& rec, Channel c, Side s);
[[nodiscard]] std::int16_t& delay_field(SetupRecord& rec, Channel c, Side s);
[[nodiscard]] bool& pol_field(SetupRecord& rec, Channel c, Side s);
[[nodiscard]] bool& mute_field(SetupRecord& rec, Channel c, Side s);

// ---- Gain ----------------------------------------------------------------

// Slider position of a gain: gain x 10, halves to even.
[[nodiscard]] int gain_slider_position(double gain);
[[nodiscard]] constexpr double gain_from_slider(int position) { return position / 10.0; }
[[nodiscard]] double clamp_gain(Channel c, double gain);

// A typed number: "." or "," as the decimal separator, an empty text counts
// as 0; nullopt when the text is not one number ("1.2.3", "-").
[[nodiscard]] std::optional<double> parse_entry(std::string_view text);

// The gain as its text box shows it: a plain number, no fixed decimals.
[[nodiscard]] std::string gain_text(double gain);

// ---- Delay ---------------------------------------------------------------

// Milliseconds shown for a delay, truncated to whole microseconds ("19.564").
[[nodiscard]] std::string delay_ms_text(int samples, double fs);
// Distance shown for a delay at 342 m/s, truncated to whole millimetres.
[[nodiscard]] std::string delay_m_text(int samples, double fs);
// Samples for a typed delay in ms: at most 2030 (and never below 0), then
// rounded to a whole sample, halves to even.
[[nodiscard]] int delay_samples_from_ms(double ms, double fs);

// The warning shown when a delay had to be reduced.
[[nodiscard]] std::string delay_warning(Side side, Channel reduced);

// After the delay of (changed, side) has taken its new value: when the sum of
// the side's two delays exceeds 2030, the other output's delay becomes 2030
// minus the changed one. Returns the warning when it did; the delay the user
// changed is never touched.
[[nodiscard]] std::optional<std::string> apply_delay_rule(SetupRecord& rec, Channel changed, Side side);

}  // namespace zent::stage
