#include "dsp/coef_updates.h"

#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"

namespace zent::dsp {

EqArrays eq_arrays(SetupRecord& r, EqBlock block, bool right) {
    switch (block) {
        case EqBlock::Global:
            return {&r.Eq_glob_gain_v, &r.Eq_glob_Q_v, &r.Eq_glob_freq_v, &r.Eq_glob_type_v, &r.Eq_glob_v,
                    kGlobalSections};
        case EqBlock::MainDriver:
            if (right)
                return {&r.Eq_main_right_gain_v, &r.Eq_main_right_Q_v, &r.Eq_main_right_freq_v,
                        &r.Eq_main_right_type_v, &r.Eq_main_right_v, kMainDriverSections};
            return {&r.Eq_main_left_gain_v, &r.Eq_main_left_Q_v, &r.Eq_main_left_freq_v, &r.Eq_main_left_type_v,
                    &r.Eq_main_left_v, kMainDriverSections};
        case EqBlock::LineDriver:
            if (right)
                return {&r.Eq_line_right_gain_v, &r.Eq_line_right_Q_v, &r.Eq_line_right_freq_v,
                        &r.Eq_line_right_type_v, &r.Eq_line_right_v, kLineDriverSections};
            return {&r.Eq_line_left_gain_v, &r.Eq_line_left_Q_v, &r.Eq_line_left_freq_v, &r.Eq_line_left_type_v,
                    &r.Eq_line_left_v, kLineDriverSections};
    }
    return {};
}

double get_sample_rate(SetupRecord& rec, std::uint8_t product_code) {
    rec.Fs = sample_rate_for_product(product_code);
    return rec.Fs;
}

void update_coefs(SetupRecord& rec, EqBlock block, int section, double type, std::uint8_t product_code) {
    const bool right = block != EqBlock::Global && rec.side;
    const EqArrays a = eq_arrays(rec, block, right);
    const double fs = get_sample_rate(rec, product_code);
    const CoefSet set = design_section(type, (*a.freq)[section], (*a.gain)[section], (*a.Q)[section], fs);
    a.table->set_section(section, set);
}

void update_voicing_coefs(SetupRecord& rec, double type, std::uint8_t product_code) {
    const double fs = get_sample_rate(rec, product_code);
    const auto rows = design_voicing(type, rec.Eq_mainvoice_gain_v[0], rec.Eq_mainvoice_freqlow_v[0],
                                     rec.Eq_mainvoice_freqhigh_v[0], fs);
    for (int s = 0; s < kVoicingSections; ++s) rec.Eq_mainvoice_v.set_section(s, rows[static_cast<std::size_t>(s)]);
}

namespace {
void update_cross(CoefTable& table, std::uint8_t ch, std::uint8_t ord, std::uint8_t type, int freq, double fs) {
    const auto secs = design_crossover(ch, ord, type, static_cast<double>(freq), fs);
    for (int s = kCrossFirst; s <= kCrossLast; ++s) table.set_section(s, secs[static_cast<std::size_t>(s - 1)]);
}
}  // namespace

void update_main_coefs(SetupRecord& r) {
    update_cross(r.Cross_main_v, r.Cross_char_main, r.Cross_ord_main, r.Cross_type_main, r.Cross_freq_main, r.Fs);
}

void update_line_coefs(SetupRecord& r) {
    update_cross(r.Cross_line_v, r.Cross_char_line, r.Cross_ord_line, r.Cross_type_line, r.Cross_freq_line, r.Fs);
}

void design_all(SetupRecord& rec, std::uint8_t product_code) {
    const bool side = rec.side;
    for (EqBlock b : {EqBlock::Global, EqBlock::MainDriver, EqBlock::LineDriver}) {
        for (bool right : {false, true}) {
            if (b == EqBlock::Global && right) continue;
            rec.side = right;
            const EqArrays a = eq_arrays(rec, b, right);
            for (int s = 0; s < a.sections; ++s) update_coefs(rec, b, s, (*a.type)[s], product_code);
        }
    }
    rec.side = side;
    update_voicing_coefs(rec, rec.Eq_mainvoice_type_v[0], product_code);
    get_sample_rate(rec, product_code);
    update_line_coefs(rec);
    update_main_coefs(rec);
}

}  // namespace zent::dsp
