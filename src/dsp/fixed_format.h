// The amplifier's number format: x times 2^23 rounded half to even, held as a
// 32-bit two's-complement integer (so -256 <= x < 256). The frame writers
// send these integers; the response the amplifier really plays is that of the
// coefficients they stand for.
#pragma once

#include <cstdint>
#include <optional>

#include "model/arrays.h"
#include "model/setup_record.h"

namespace zent::dsp {

inline constexpr int kFixedFractionBits = 23;

// The integer the amplifier holds for x, or nullopt when x cannot be held:
// NaN, infinite, or outside -256 <= x < 256 after rounding.
[[nodiscard]] std::optional<std::int32_t> fixed_code(double x);

// The value the amplifier works with for x: fixed_code(x) / 2^23.
[[nodiscard]] std::optional<double> realised_value(double x);

// A coefficient set as the amplifier realises it. A coefficient the format
// cannot hold is left as designed and `representable` is false.
struct RealisedSet {
    CoefSet set;
    bool representable = true;
};
[[nodiscard]] RealisedSet realise(const CoefSet& designed);

// Every used row of a table realised (rows the table does not hold are
// pass-through sections, as the graphs take them).
[[nodiscard]] CoefTable realised_table(const CoefTable& table, int first, int last);

// The record with every coefficient table realised: its responses are what
// the amplifier plays.
[[nodiscard]] SetupRecord with_realised_tables(SetupRecord rec);

}  // namespace zent::dsp
