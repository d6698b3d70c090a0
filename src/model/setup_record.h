// The setup record: every design parameter and coefficient table of one
// amplifier, the output stage, and the few working values the windows share.
//
// One record exists per run. The main window owns it and hands it to every
// editor, the downloads read it, and the set-up file saves and restores most
// of it. Field names are the ones every part of the tool uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/arrays.h"

namespace zent {

inline constexpr double kFsDefault = 103760.0;
inline constexpr double kFsSlow = 97656.0;  // product codes 3 and 5

// Mono input mode as the option buttons "Stereo", "Dual Left", "Dual Right"
// select it; the numeric value is what the set-up file and the mixer use.
enum class MonoMode : std::uint8_t { Stereo = 0, DualLeft = 1, DualRight = 2 };

// Section ranges of the equalizer tables (inclusive).
inline constexpr int kGlobalSections = 6;      // 0..5
inline constexpr int kMainDriverSections = 8;  // 0..7
inline constexpr int kLineDriverSections = 6;  // 0..5
inline constexpr int kVoicingSections = 4;     // 0..3
inline constexpr int kCrossFirst = 1;          // crossover rows 1..4
inline constexpr int kCrossLast = 4;

inline constexpr int kMaxMeasPoints = 1000;

// A driver's measured response (taken with the amplifier's filters flat):
// rising frequencies (Hz), levels (dB) and, when measured, phase (degrees).
// Kept beside the design, never in the set-up file itself.
struct DriverResponse {
    std::vector<double> freq;
    std::vector<double> level_dB;
    std::vector<double> phase_deg;  // empty: no phase measured
    std::string file;               // the name it was imported from

    [[nodiscard]] bool has_phase() const { return !phase_deg.empty(); }
    [[nodiscard]] bool empty() const { return freq.empty(); }
    bool operator==(const DriverResponse&) const = default;
};

// Driver measurements in output order: Main left, Main right, Line left, Line right.
inline constexpr const char* kDriverKeys[] = {"main_left", "main_right", "line_left", "line_right"};

struct SetupRecord {
    // Output stage.
    double main_left_gain = 0, main_right_gain = 0, line_left_gain = 0, line_right_gain = 0;
    std::int16_t main_left_delay = 0, main_right_delay = 0, line_left_delay = 0, line_right_delay = 0;
    bool main_left_pol = false, main_right_pol = false, line_left_pol = false, line_right_pol = false;
    bool mute_main_left = false, mute_main_right = false, mute_line_left = false, mute_line_right = false;
    bool main_link = true;
    bool line_link = true;
    std::int16_t volume = 0;  // 0..999, tenths of a dB
    MonoMode mono_mode = MonoMode::Stereo;

    // Crossovers.
    std::int16_t Cross_freq_main = 100, Cross_freq_line = 100;
    std::uint8_t Cross_char_main = 0, Cross_char_line = 0;
    std::uint8_t Cross_type_main = 0, Cross_type_line = 1;
    std::uint8_t Cross_ord_main = 0, Cross_ord_line = 0;
    CoefTable Cross_main_v, Cross_line_v;

    // Global equalizer.
    ParamArray Eq_glob_gain_v, Eq_glob_Q_v, Eq_glob_freq_v, Eq_glob_type_v;
    CoefTable Eq_glob_v;

    // Main driver equalizers.
    ParamArray Eq_main_left_gain_v, Eq_main_left_Q_v, Eq_main_left_freq_v, Eq_main_left_type_v;
    ParamArray Eq_main_right_gain_v, Eq_main_right_Q_v, Eq_main_right_freq_v, Eq_main_right_type_v;
    CoefTable Eq_main_left_v, Eq_main_right_v;

    // Line driver equalizers.
    ParamArray Eq_line_left_gain_v, Eq_line_left_Q_v, Eq_line_left_freq_v, Eq_line_left_type_v;
    ParamArray Eq_line_right_gain_v, Eq_line_right_Q_v, Eq_line_right_freq_v, Eq_line_right_type_v;
    CoefTable Eq_line_left_v, Eq_line_right_v;

    // Voicing equalizer (element 0 of each parameter array is used).
    ParamArray Eq_mainvoice_gain_v, Eq_mainvoice_freqhigh_v, Eq_mainvoice_freqlow_v, Eq_mainvoice_type_v;
    CoefTable Eq_mainvoice_v;

    // Working values shared by the windows.
    double Fs = kFsDefault;
    bool side = false;  // driver-equalizer window edits: false = left, true = right
    std::int16_t Time_out = 1;
    std::uint8_t preset = 1;
    std::int16_t Voicing_bot = -12, GlobalEq_bot = -18, MainEq_bot = -18, LineEq_bot = -18,
                 Cross_bot = -36, total_bot = -18;
    std::int16_t measrange = -40;
    bool Check_Invert_Cross = false;

    // Imported measurement, points 1..Meas_count (index 0 is never used).
    // Held as numbers: the import has already checked and converted them.
    bool Meas_Read = false;
    std::int16_t Meas_count = 0;
    std::uint8_t Meas_smoothing = 0;  // display smoothing, 1/n octave; 0 none
    std::vector<double> Meas_Freq_P = std::vector<double>(kMaxMeasPoints + 1, 0.0);
    std::vector<double> Meas_Gain_P = std::vector<double>(kMaxMeasPoints + 1, 0.0);

    // One measurement per driver, in kDriverKeys order.
    std::array<DriverResponse, 4> Driver_meas;

    // A record with every default applied, as after start-up.
    static SetupRecord defaults();

    // The start-up defaults in the order the load handler applies them.
    void apply_flag_defaults();        // mutes, links, polarity, graph settings, Time_out
    void apply_table_defaults();       // coefficient tables and parameter arrays
    void apply_crossover_defaults();   // crossover codes and frequencies

    bool operator==(const SetupRecord&) const = default;
};

[[nodiscard]] inline std::uint8_t GetMonoMode(const SetupRecord& r) {
    return static_cast<std::uint8_t>(r.mono_mode);
}

// The sample rate that designs use for a product code: 97656 Hz for codes 3
// and 5, 103760 Hz for every other code (0, nothing connected, included).
[[nodiscard]] double sample_rate_for_product(std::uint8_t product_code);

}  // namespace zent
