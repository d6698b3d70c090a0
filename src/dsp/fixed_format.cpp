/*
 * Converts doubles to the amplifier's fixed-point codes and back. It applies that round trip to
 * every coefficient of a set, of a table's rows or of all of a record's tables, so later responses
 * are computed from the values the amplifier holds.
 */
#include "dsp/fixed_format.h"

#include <cmath>

#include "model/numbers.h"

namespace zent::dsp {

std::optional<std::int32_t> fixed_code(double x) {
    if (!std::isfinite(x) || x < -256.0 || x >= 256.0) return std::nullopt;
    // Example: 1.0 becomes 2^23 = 8388608, and 0.5 becomes 4194304.
    const double scaled = round_half_even(std::ldexp(x, kFixedFractionBits));
    // Just below 256 a value can round up to 2^31, which no longer fits.
    if (scaled < -2147483648.0 || scaled > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(scaled);
}

std::optional<double> realised_value(double x) {
    const auto code = fixed_code(x);
    if (!code) return std::nullopt;
    return std::ldexp(static_cast<double>(*code), -kFixedFractionBits);
}

RealisedSet realise(const CoefSet& designed) {
    RealisedSet r{designed, true};
    // A coefficient that cannot be coded keeps its designed value, and one such failure clears
    // representable for the whole set.
    for (int i = kB2; i <= kA1; ++i) {
        if (const auto v = realised_value(designed[static_cast<std::size_t>(i)]))
            r.set[static_cast<std::size_t>(i)] = *v;
        else
            r.representable = false;
    }
    return r;
}

CoefTable realised_table(const CoefTable& table, int first, int last) {
    CoefTable out = table;
    // Rows the table does not cover keep their copied values.
    for (int s = first; s <= last; ++s)
        if (out.covers(s, s)) out.set_section(s, realise(table.section(s)).set);
    return out;
}

SetupRecord with_realised_tables(SetupRecord rec) {
    for (CoefTable* t : {&rec.Cross_main_v, &rec.Cross_line_v, &rec.Eq_glob_v, &rec.Eq_main_left_v, &rec.Eq_main_right_v,
                         &rec.Eq_line_left_v, &rec.Eq_line_right_v, &rec.Eq_mainvoice_v})
        *t = realised_table(*t, t->row_lower, t->row_lower + t->row_count - 1);
    return rec;
}

}  // namespace zent::dsp
