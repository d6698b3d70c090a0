/*
 * Builds the start-up state of a setup record: defaults() makes a record and applies the flag,
 * table and crossover defaults in the same order run_startup uses them, and
 * sample_rate_for_product picks the design sample rate from a product code. The coefficient tables
 * start as pass-through tables and are not designed from the crossover parameters here.
 */
#include "model/setup_record.h"

namespace zent {

namespace {

struct EqDefaults {
    ParamArray gain, q, freq, type;
};

// Parameter arrays of an equalizer with `count` elements (one spare): gain 0 dB,
// Q 1, 1000 Hz, type 0 ("Bypass") for each used section.
EqDefaults eq_defaults(int used_sections) {
    // One element more than the used sections: for the main drivers 8 sections give 9 elements,
    // indexes 0..7 are set below and index 8 is left as constructed.
    const auto n = static_cast<std::size_t>(used_sections + 1);
    EqDefaults d{ParamArray(0, n), ParamArray(0, n), ParamArray(0, n), ParamArray(0, n)};
    for (int s = 0; s < used_sections; ++s) {
        d.q[s] = 1.0;
        d.freq[s] = 1000.0;
    }
    return d;
}

}  // namespace

double sample_rate_for_product(std::uint8_t product_code) {
    return (product_code == 3 || product_code == 5) ? kFsSlow : kFsDefault;
}

// Leaves gains, delays, volume, preset and the tables alone; the callers and the other two apply
// functions set those.
void SetupRecord::apply_flag_defaults() {
    mute_main_left = mute_main_right = mute_line_left = mute_line_right = false;
    main_link = true;
    line_link = true;
    main_left_pol = main_right_pol = line_left_pol = line_right_pol = false;
    measrange = -40;
    Voicing_bot = -12;
    GlobalEq_bot = -18;
    MainEq_bot = -18;
    LineEq_bot = -18;
    Cross_bot = -36;
    total_bot = -18;
    Time_out = 1;
}

void SetupRecord::apply_table_defaults() {
    // Crossover tables have 5 rows with rows 1..4 passing the signal; each equalizer table below
    // has one spare row beyond its last section.
    Cross_main_v = CoefTable::pass_through(5, kCrossFirst, kCrossLast);
    Cross_line_v = CoefTable::pass_through(5, kCrossFirst, kCrossLast);

    Eq_main_left_v = CoefTable::pass_through(kMainDriverSections + 1, 0, kMainDriverSections - 1);
    Eq_main_right_v = Eq_main_left_v;
    auto md = eq_defaults(kMainDriverSections);
    // The chained assignments give left and right equal copies of the same defaults.
    Eq_main_left_gain_v = Eq_main_right_gain_v = md.gain;
    Eq_main_left_Q_v = Eq_main_right_Q_v = md.q;
    Eq_main_left_freq_v = Eq_main_right_freq_v = md.freq;
    Eq_main_left_type_v = Eq_main_right_type_v = md.type;

    Eq_line_left_v = CoefTable::pass_through(kLineDriverSections + 1, 0, kLineDriverSections - 1);
    Eq_line_right_v = Eq_line_left_v;
    auto ld = eq_defaults(kLineDriverSections);
    Eq_line_left_gain_v = Eq_line_right_gain_v = ld.gain;
    Eq_line_left_Q_v = Eq_line_right_Q_v = ld.q;
    Eq_line_left_freq_v = Eq_line_right_freq_v = ld.freq;
    Eq_line_left_type_v = Eq_line_right_type_v = ld.type;

    Eq_mainvoice_v = CoefTable::pass_through(kVoicingSections + 1, 0, kVoicingSections - 1);
    const auto nv = static_cast<std::size_t>(kVoicingSections + 1);
    Eq_mainvoice_gain_v = ParamArray(0, nv);
    Eq_mainvoice_freqhigh_v = ParamArray(0, nv);
    Eq_mainvoice_freqlow_v = ParamArray(0, nv);
    Eq_mainvoice_type_v = ParamArray(0, nv);
    // Voicing sections 0..3 get a 100 Hz to 10000 Hz band; gain and type stay as constructed.
    for (int s = 0; s < kVoicingSections; ++s) {
        Eq_mainvoice_freqhigh_v[s] = 10000.0;
        Eq_mainvoice_freqlow_v[s] = 100.0;
    }

    Eq_glob_v = CoefTable::pass_through(kGlobalSections + 1, 0, kGlobalSections - 1);
    auto gd = eq_defaults(kGlobalSections);
    Eq_glob_gain_v = gd.gain;
    Eq_glob_Q_v = gd.q;
    Eq_glob_freq_v = gd.freq;
    Eq_glob_type_v = gd.type;
}

void SetupRecord::apply_crossover_defaults() {
    Cross_char_main = 0;
    Cross_char_line = 0;
    Cross_type_main = 0;
    Cross_type_line = 1;
    Cross_ord_main = 0;
    Cross_ord_line = 0;
    Cross_freq_main = 100;
    Cross_freq_line = 100;
}

SetupRecord SetupRecord::defaults() {
    SetupRecord r;
    r.apply_flag_defaults();
    r.volume = 0;
    r.preset = 1;
    r.Fs = kFsDefault;
    r.apply_table_defaults();
    r.apply_crossover_defaults();
    return r;
}

}  // namespace zent
