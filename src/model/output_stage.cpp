/*
 * Rules of the output stage. The four *_field functions return one output's record field by
 * reference, so callers read and assign through one path. The other functions convert between
 * slider positions, typed text, samples and displayed ms or m. apply_delay_rule reads the changed
 * delay from the record, so it must be called after that delay is stored.
 */
#include "model/output_stage.h"

#include <algorithm>
#include <cmath>

#include "model/numbers.h"

namespace zent::stage {

double& gain_field(SetupRecord& rec, Channel c, Side s) {
    if (c == Channel::Main) return s == Side::Left ? rec.main_left_gain : rec.main_right_gain;
    return s == Side::Left ? rec.line_left_gain : rec.line_right_gain;
}

std::int16_t& delay_field(SetupRecord& rec, Channel c, Side s) {
    if (c == Channel::Main) return s == Side::Left ? rec.main_left_delay : rec.main_right_delay;
    return s == Side::Left ? rec.line_left_delay : rec.line_right_delay;
}

bool& pol_field(SetupRecord& rec, Channel c, Side s) {
    if (c == Channel::Main) return s == Side::Left ? rec.main_left_pol : rec.main_right_pol;
    return s == Side::Left ? rec.line_left_pol : rec.line_right_pol;
}

bool& mute_field(SetupRecord& rec, Channel c, Side s) {
    if (c == Channel::Main) return s == Side::Left ? rec.mute_main_left : rec.mute_main_right;
    return s == Side::Left ? rec.mute_line_left : rec.mute_line_right;
}

// 0.25 dB gives 2.5, which rounds to slider 2, while 0.75 gives 7.5 and rounds to 8.
int gain_slider_position(double gain) { return static_cast<int>(round_half_even(gain * 10.0)); }

double clamp_gain(Channel c, double gain) { return std::clamp(gain, gain_min(c), kGainMax); }

std::optional<double> parse_entry(std::string_view text) {
    std::string t(text);
    std::replace(t.begin(), t.end(), ',', '.');
    // Only blanks or an empty text count as 0 rather than an error.
    if (t.find_first_not_of(" \t") == std::string::npos) return 0.0;
    return parse_number(t);
}

std::string gain_text(double gain) { return number_text(gain); }

namespace {
// value / fs truncated towards minus infinity to thousandths, as text. The
// product is formed first so that an exact quotient stays exact.
std::string truncated_thousandths(int samples, double scale, double fs) {
    // 941 samples at 48000 Hz: 941*1e6/48000 = 19604.17, floored to 19604, shown as "19.604".
    const double whole = std::floor(samples * scale / fs);
    return number_text(whole / 1000.0);
}
}  // namespace

std::string delay_ms_text(int samples, double fs) { return truncated_thousandths(samples, 1000.0 * 1000.0, fs); }

std::string delay_m_text(int samples, double fs) { return truncated_thousandths(samples, kSpeedOfSound * 1000.0, fs); }

int delay_samples_from_ms(double ms, double fs) {
    // Clamped before rounding, so a negative entry gives 0 and anything past 2030 samples gives
    // 2030.
    const double samples = std::clamp(fs * ms / 1000.0, 0.0, static_cast<double>(kDelaySliderMax));
    return static_cast<int>(round_half_even(samples));
}

std::string delay_warning(Side side, Channel reduced) {
    return std::string("Warning - max ") + (side == Side::Left ? "Left" : "Right") + " delay exceeded, " +
           (reduced == Channel::Main ? "Main" : "Line") + " delay reduced";
}

std::optional<std::string> apply_delay_rule(SetupRecord& rec, Channel changed, Side side) {
    const Channel other = changed == Channel::Main ? Channel::Line : Channel::Main;
    const int mine = delay_field(rec, changed, side);
    std::int16_t& theirs = delay_field(rec, other, side);
    // With mine at 1500 and theirs at 800, the sum 2300 exceeds 2030, so theirs becomes 530.
    if (mine + theirs <= kMaxDelaySum) return std::nullopt;
    // The max with 0 keeps theirs from going negative when mine alone is above 2030.
    theirs = static_cast<std::int16_t>(std::max(0, kMaxDelaySum - mine));
    return delay_warning(side, other);
}

}  // namespace zent::stage
