// The coefficient updates of the editors: each reads a block's parameters from
// the setup record, designs the sections and writes the block's coefficient
// table back into the record. Nothing here redraws.
#pragma once

#include <cstdint>

#include "model/setup_record.h"

namespace zent::dsp {

enum class EqBlock : std::uint8_t { Global, MainDriver, LineDriver };

// The parameter arrays and table of one equalizer (one side of a driver block).
struct EqArrays {
    ParamArray* gain;
    ParamArray* Q;
    ParamArray* freq;
    ParamArray* type;
    CoefTable* table;
    int sections;
};
[[nodiscard]] EqArrays eq_arrays(SetupRecord& rec, EqBlock block, bool right_side);

// Sets rec.Fs from the product code and returns it; called for every section
// design, so each set is computed with the rate in force at that moment.
double get_sample_rate(SetupRecord& rec, std::uint8_t product_code);

// Designs one section of the global or a driver equalizer with `type` and the
// section's gain, Q and frequency from the record. Driver blocks use the side
// that rec.side names now. Values without a defined design (Q <= 0, a
// frequency at or above Fs/2, NaN) store the pass-through set.
void update_coefs(SetupRecord& rec, EqBlock block, int section, double type, std::uint8_t product_code);

// Designs the four voicing sections from element 0 of the voicing arrays.
void update_voicing_coefs(SetupRecord& rec, double type, std::uint8_t product_code);

// Crossover of one channel at the record's current Fs (not re-derived from
// the product code).
void update_main_coefs(SetupRecord& rec);
void update_line_coefs(SetupRecord& rec);

// The one rule for the tables of a record: every coefficient table is the
// design of its parameters at the sample rate in force. Sets rec.Fs to fs and
// designs every table (both sides of the driver blocks, the voicing and both
// crossovers). A section whose stored coefficients already equal its design
// keeps them bit for bit, so a file made at this rate saves to the same
// bytes. Returns whether any coefficient changed.
bool design_tables_at(SetupRecord& rec, double fs);

// design_tables_at with the rate of a product code.
void design_all(SetupRecord& rec, std::uint8_t product_code);

// After the product code changed: when its rate differs from rec.Fs, designs
// every table afresh at the new rate and returns true (the caller redraws).
bool redesign_for_product(SetupRecord& rec, std::uint8_t product_code);

}  // namespace zent::dsp
