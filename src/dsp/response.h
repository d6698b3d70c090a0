// Level evaluation shared by every graph: the level in dB of a coefficient set
// at a frequency, summed over a cascade, the frequency sweep, the crossover
// sum with phase, and the four output totals.
#pragma once

#include <cstdint>
#include <vector>

#include "model/arrays.h"
#include "model/setup_record.h"

namespace zent::dsp {

// Level in dB of one section at f Hz for sample rate fs. The 1e-13 keeps the
// logarithm finite at a zero of the response (about -260 dB).
[[nodiscard]] double section_level_dB(const CoefSet& set, double f, double fs);

// Plain sum of the section levels over rows first..last of a table.
[[nodiscard]] double cascade_level_dB(const CoefTable& table, int first, int last, double f, double fs);

// 10 Hz, times 1.02 per point, while below 48000 Hz: 429 points.
[[nodiscard]] const std::vector<double>& sweep_frequencies();

// Level of main + line (or main - line when `invert`): the complex responses
// of the two branches (rows 1..4) are summed.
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

// Total level of an output at f: the sum of its blocks' cascade levels.
[[nodiscard]] double channel_total_dB(const SetupRecord& rec, Output out, double f);

}  // namespace zent::dsp
