/*
 * Converts between typed text, values and slider positions for the editor's number boxes; typed
 * text and logarithmic sliders go through clamp_value.
 */
#include "ui/editor_rules.h"

#include <algorithm>
#include <cmath>

#include "model/numbers.h"

namespace zent::ui {

bool key_allowed(const NumberField& field, char32_t ch) {
    if (ch == U'\b' || ch == U'\r' || ch == U'\n') return true;
    if (ch >= U'0' && ch <= U'9') return true;
    if (ch == U'-') return field.allow_minus;
    if (ch == U',' || ch == U'.') return field.allow_decimal;
    return false;
}

double clamp_value(const NumberField& field, double value) {
    // std::clamp would pass NaN through, since every comparison with it fails, so NaN is sent to
    // the low limit.
    if (std::isnan(value)) return field.low;
    return std::clamp(value, field.low, field.high);
}

double commit_value(const NumberField& field, std::string_view text) {
    // An empty box commits the field's default: an empty gain box gives 0.
    std::string used(text.empty() ? std::string_view(field.empty_text) : text);
    // "," is a decimal separator like "." ("4,5" is 4.5); a whole-number box
    // never holds either.
    std::replace(used.begin(), used.end(), ',', '.');
    return clamp_value(field, leading_number(used));
}

int slider_position(const NumberField& field, double value) {
    if (field.log_slider) {
        // The slider stands on the nearer whole hertz, halves to even.
        const double whole = round_half_even(clamp_value(field, value));
        // At 1000 Hz on kFrequencyField: log(50)/log(1000) = 0.56632, and times 200000 that gives
        // position 113265.
        const double share = std::log(whole / field.low) / std::log(field.high / field.low);
        return static_cast<int>(std::lround(share * kLogSliderTravel));
    }
    return static_cast<int>(round_half_even(clamp_value(field, value) * field.slider_scale));
}

double slider_value(const NumberField& field, int position) {
    if (field.log_slider) {
        const double share = std::clamp(position, 0, kLogSliderTravel) / double(kLogSliderTravel);
        return clamp_value(field, std::round(field.low * std::pow(field.high / field.low, share)));
    }
    return position / field.slider_scale;
}

int frequency_small_step(double v) {
    // Zero, negative and NaN give 1. At 1000 Hz: log10(1066.7) - 1 = 2.03, which rounds to 2 and
    // gives a step of 10 Hz.
    if (!(v > 0)) return 1;
    const double r = round_half_even(std::log10(1.0667 * v) - 1.0);
    const double step = std::pow(10.0, r) / 10.0;
    return step < 1.0 ? 1 : static_cast<int>(round_half_even(step));
}

std::string value_text(double value) { return number_text(value); }

}  // namespace zent::ui
