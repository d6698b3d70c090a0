// Level evaluation shared by every graph: the level in dB of a coefficient set
// at a frequency, summed over a cascade, the frequency sweep, the crossover
// sum with phase, and the four output totals. Curves over many points come
// from the response engine (dsp/sweep.h); the single-frequency functions here
// use it too, except section_level_dB, which is the per-section formula the
// engine is held to.
#pragma once

#include <cstdint>
#include <vector>

#include "model/arrays.h"
#include "model/setup_record.h"

namespace zent::dsp {
class Sweep;
}

namespace zent::dsp {

// Level in dB of one section at f Hz for sample rate fs. The 1e-13 keeps the
// logarithm finite at a zero of the response (about -260 dB).
[[nodiscard]] double section_level_dB(const CoefSet& set, double f, double fs);

// The rows first..last of a table; rows the table does not hold count as
// pass-through sections.
[[nodiscard]] std::vector<CoefSet> table_rows(const CoefTable& table, int first, int last);

// Level of the cascade of rows first..last of a table (the sum of the
// section levels).
[[nodiscard]] double cascade_level_dB(const CoefTable& table, int first, int last, double f, double fs);

// 10 Hz, times 1.02 per point, while below 48000 Hz: 429 points.
[[nodiscard]] const std::vector<double>& sweep_frequencies();

// Level of main + line (or main - line when `invert`): the complex responses
// of the two branches (rows 1..4) are summed.
[[nodiscard]] std::vector<double> crossover_sum_levels(const Sweep& sweep, const CoefTable& main_table,
                                                       const CoefTable& line_table, bool invert);
[[nodiscard]] double crossover_sum_dB(const CoefTable& main_table, const CoefTable& line_table,
                                      double f, double fs, bool invert);

enum class Output : std::uint8_t { MainLeft = 0, MainRight = 1, LineLeft = 2, LineRight = 3 };

// The tables and row ranges that feed one output, in chain order, with the
// links of the record honoured.
struct ChainBlock {
    const CoefTable* table;
    int first;
    int last;
};
[[nodiscard]] std::vector<ChainBlock> output_chain(const SetupRecord& rec, Output out);

// Every section of a chain, in order.
[[nodiscard]] std::vector<CoefSet> chain_sections(const std::vector<ChainBlock>& chain);

// Total level of an output over a sweep and at f: the sum of its blocks'
// cascade levels.
[[nodiscard]] std::vector<double> channel_total_levels(const SetupRecord& rec, Output out, const Sweep& sweep);
[[nodiscard]] double channel_total_dB(const SetupRecord& rec, Output out, double f);

}  // namespace zent::dsp
