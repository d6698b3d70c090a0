/*
 * Connects the editors' parameter arrays in the setup record to the section, voicing and crossover
 * designers. eq_arrays resolves a block and side to its arrays and table. Each update then
 * resolves the sample rate, designs, and stores every set through store_section, which writes only
 * sets that differ. design_tables_at runs every table through this path at one rate, and
 * design_all and redesign_for_product take that rate from a product code. The Eq and voicing
 * updates refresh rec.Fs from the product code, while the crossover updates read it as stored.
 */
#include "dsp/coef_updates.h"

#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"

namespace zent::dsp {

// Global has one side, so right is ignored for it; a block value outside the enum yields null
// pointers and zero sections.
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

// Writes rec.Fs as a side effect, so later crossover updates that read rec.Fs use this rate.
double get_sample_rate(SetupRecord& rec, std::uint8_t product_code) {
    rec.Fs = sample_rate_for_product(product_code);
    return rec.Fs;
}

namespace {

// Writes a designed section only when it differs from the stored one, so a
// table that already holds its design keeps its exact bits (a stored -0.0
// stays -0.0). Returns whether anything was written.
bool store_section(CoefTable& table, int row, const CoefSet& set) {
    if (table.section(row) == set) return false;
    table.set_section(row, set);
    return true;
}

// The type comes from the caller, not from the type array, while freq, gain and Q are read at the
// same index from the record.
bool design_eq_section(const EqArrays& a, int section, double type, double fs) {
    return store_section(*a.table, section,
                         design_section(type, (*a.freq)[section], (*a.gain)[section], (*a.Q)[section], fs));
}

bool design_voicing_table(SetupRecord& rec, double type, double fs) {
    const auto rows = design_voicing(type, rec.Eq_mainvoice_gain_v[0], rec.Eq_mainvoice_freqlow_v[0],
                                     rec.Eq_mainvoice_freqhigh_v[0], fs);
    bool changed = false;
    for (int s = 0; s < kVoicingSections; ++s)
        changed |= store_section(rec.Eq_mainvoice_v, s, rows[static_cast<std::size_t>(s)]);
    return changed;
}

bool update_cross(CoefTable& table, std::uint8_t ch, std::uint8_t ord, std::uint8_t type, int freq, double fs) {
    const auto secs = design_crossover(ch, ord, type, static_cast<double>(freq), fs);
    bool changed = false;
    for (int s = kCrossFirst; s <= kCrossLast; ++s)
        changed |= store_section(table, s, secs[static_cast<std::size_t>(s - 1)]);
    return changed;
}

}  // namespace

void update_coefs(SetupRecord& rec, EqBlock block, int section, double type, std::uint8_t product_code) {
    // rec.side matters only for the driver blocks; whether the design changed anything is
    // discarded.
    const bool right = block != EqBlock::Global && rec.side;
    const double fs = get_sample_rate(rec, product_code);
    design_eq_section(eq_arrays(rec, block, right), section, type, fs);
}

void update_voicing_coefs(SetupRecord& rec, double type, std::uint8_t product_code) {
    design_voicing_table(rec, type, get_sample_rate(rec, product_code));
}

void update_main_coefs(SetupRecord& r) {
    update_cross(r.Cross_main_v, r.Cross_char_main, r.Cross_ord_main, r.Cross_type_main, r.Cross_freq_main, r.Fs);
}

void update_line_coefs(SetupRecord& r) {
    update_cross(r.Cross_line_v, r.Cross_char_line, r.Cross_ord_line, r.Cross_type_line, r.Cross_freq_line, r.Fs);
}

bool design_tables_at(SetupRecord& rec, double fs) {
    rec.Fs = fs;
    bool changed = false;
    // Both sides of each driver block are designed whether or not they are linked; Global is
    // visited once.
    for (EqBlock b : {EqBlock::Global, EqBlock::MainDriver, EqBlock::LineDriver}) {
        for (bool right : {false, true}) {
            if (b == EqBlock::Global && right) continue;
            const EqArrays a = eq_arrays(rec, b, right);
            for (int s = 0; s < a.sections; ++s) changed |= design_eq_section(a, s, (*a.type)[s], fs);
        }
    }
    changed |= design_voicing_table(rec, rec.Eq_mainvoice_type_v[0], fs);
    changed |= update_cross(rec.Cross_line_v, rec.Cross_char_line, rec.Cross_ord_line, rec.Cross_type_line,
                            rec.Cross_freq_line, fs);
    changed |= update_cross(rec.Cross_main_v, rec.Cross_char_main, rec.Cross_ord_main, rec.Cross_type_main,
                            rec.Cross_freq_main, fs);
    return changed;
}

void design_all(SetupRecord& rec, std::uint8_t product_code) {
    design_tables_at(rec, sample_rate_for_product(product_code));
}

bool redesign_for_product(SetupRecord& rec, std::uint8_t product_code) {
    const double fs = sample_rate_for_product(product_code);
    // Exact comparison: at an unchanged rate nothing is redesigned, even if a table no longer
    // matches its parameters.
    if (fs == rec.Fs) return false;
    design_tables_at(rec, fs);
    return true;
}

}  // namespace zent::dsp
