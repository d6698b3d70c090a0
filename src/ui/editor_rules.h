// The number rules of the editor windows, free of widgets: which keys a box
// takes, what an empty box means, the limits, the slider mapping and the
// frequency slider's arrow step.
#pragma once

#include <string>
#include <string_view>

namespace zent::ui {

// One kind of number box with its slider.
struct NumberField {
    const char* empty_text;  // an empty box commits this text
    double low, high;        // clamp limits of the value
    double slider_scale;     // slider position = value x scale
    bool allow_minus;
    bool allow_decimal;      // "," and "." may be typed
    // The slider moves on a logarithmic scale from low to high in
    // kLogSliderTravel positions (slider_scale unused); values are whole.
    bool log_slider = false;
};

inline constexpr NumberField kFrequencyField{"1000", 20, 20000, 1, false, false, true};
inline constexpr NumberField kGainField{"0", -12, 12, 10, true, true};
inline constexpr NumberField kQField{"1", 0.1, 10, 10, false, true};
inline constexpr NumberField kVoicingLowField{"100", 20, 20000, 1, false, false, true};
inline constexpr NumberField kVoicingHighField{"10000", 20, 20000, 1, false, false, true};
// Crossover corner: whole hertz, no slider.
inline constexpr NumberField kCrossFrequencyField{"100", 20, 20000, 1, false, false};

// Whether a typed character may go into a box of this kind. Backspace and
// Enter are always allowed; every other character not listed is dropped.
[[nodiscard]] bool key_allowed(const NumberField& field, char32_t ch);

// The value a box commits on Enter: the empty text replaced by the default,
// the leading number read with "." or "," as the decimal separator, then
// clamped to the limits.
[[nodiscard]] double commit_value(const NumberField& field, std::string_view text);

[[nodiscard]] double clamp_value(const NumberField& field, double value);

// Positions of a logarithmic slider: every octave gets the same travel, and
// fine enough that each whole hertz up to the top has a position of its own.
inline constexpr int kLogSliderTravel = 200000;

// Slider position of a value: value x scale, halves to even; on a
// logarithmic slider the share of the way from low to high in octaves of
// the nearer whole value (halves to even).
[[nodiscard]] int slider_position(const NumberField& field, double value);
// Value of a slider position (whole on a logarithmic slider).
[[nodiscard]] double slider_value(const NumberField& field, int position);

// Arrow step of a frequency slider at v Hz (the arrow keys move the value
// by this many hertz, whatever the slider's scale): 10^r / 10 with
// r = round(log10(1.0667 v) - 1), at least 1. 1 Hz below 297 Hz, 10 Hz from
// 297 to 2964 Hz, 100 Hz from 2965 Hz.
[[nodiscard]] int frequency_small_step(double v);

// Large step of each slider kind.
inline constexpr int kGainLargeStep = 10;
inline constexpr int kQLargeStep = 5;

// Display text of a value.
[[nodiscard]] std::string value_text(double value);

}  // namespace zent::ui
