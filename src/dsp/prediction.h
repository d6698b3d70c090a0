// Acoustic prediction of one side of a two-way speaker: each driver's
// measured response times the complex response of its whole chain
// (crossover, global equalizer, driver equalizer, voicing for Main, output
// gain, polarity and delay), and the sum of the two branches; and the search
// for the Line delay and polarity that give the flattest sum around the
// crossover.
#pragma once

#include <complex>
#include <vector>

#include "dsp/response.h"
#include "model/output_stage.h"
#include "model/setup_record.h"

namespace zent::dsp {

using Complex = std::complex<double>;

// A driver measured with the amplifier's filters flat; without a phase the
// prediction derives the minimum phase from the magnitude.
using DriverMeasurement = DriverResponse;

// The driver at each frequency: level and unwrapped phase interpolated on a
// logarithmic frequency axis, the end values held beyond the measured range.
// Without a phase the minimum phase of the magnitude is used (computed over
// 0..fs/2).
[[nodiscard]] std::vector<Complex> driver_response(const DriverMeasurement& m, const std::vector<double>& freq,
                                                   double fs);

// The complex response of one output's chain at each frequency: its filter
// blocks, then (with `output_stage`) its gain, polarity and delay. The
// coefficients are the record's tables as coefficient_table_for_prediction
// gives them.
[[nodiscard]] std::vector<Complex> chain_response(const SetupRecord& rec, Output out, const std::vector<double>& freq,
                                                  bool output_stage = true);

// The table a prediction evaluates for rows first..last of a designed table:
// the coefficients as the amplifier realises them, so the prediction is of
// what it will play.
[[nodiscard]] CoefTable coefficient_table_for_prediction(const CoefTable& designed, int first, int last);

struct SidePrediction {
    std::vector<double> freq;  // the sweep
    std::vector<Complex> main, line, sum;
    std::vector<double> main_delay_ms, line_delay_ms, sum_delay_ms;  // group delays
    bool main_measured = false, line_measured = false;        // false: a flat driver was assumed
    bool main_minimum_phase = false, line_minimum_phase = false;  // phase derived from the magnitude
};

// Main and Line of one side over the sweep. A missing measurement (null) is
// taken as a flat driver, so both null give the electrical sum of the chains.
[[nodiscard]] SidePrediction predict_side(const SetupRecord& rec, stage::Side side, const DriverMeasurement* main,
                                          const DriverMeasurement* line);

// Level (dB) and wrapped phase (degrees, -180 to 180) of a response. The
// group delays of a prediction come from the phase change over a small
// frequency step around each point, so long delays do not alias between the
// sweep's points.
[[nodiscard]] std::vector<double> level_dB(const std::vector<Complex>& h);
[[nodiscard]] std::vector<double> phase_deg(const std::vector<Complex>& h);

// The crossover frequency the alignment centres on: the geometric mean of the
// Main and Line crossover frequencies.
[[nodiscard]] double crossover_centre_Hz(const SetupRecord& rec);

struct AlignmentProposal {
    int line_delay = 0;           // samples
    bool line_inverted = false;   // Line polarity
    double centre_Hz = 0;         // crossover region: centre / 2 .. centre * 2
    double before_spread_dB = 0;  // peak-to-peak of the sum over the region
    double after_spread_dB = 0;
    double after_mean_dB = 0;     // mean level of the proposed sum over the region
    SidePrediction before, after;
};

// Tries every Line delay from 0 to the most the side allows (Main + Line at
// most kMaxDelaySum, the Main delay kept) with both polarities, and proposes
// the one whose summed level over the crossover region has the smallest
// standard deviation in dB (ties: the shorter delay, then the polarity as it
// is). The record is not changed.
[[nodiscard]] AlignmentProposal propose_alignment(const SetupRecord& rec, stage::Side side,
                                                  const DriverMeasurement* main, const DriverMeasurement* line);

// Writes a proposal into the record's Line delay and polarity of the side.
void apply_alignment(SetupRecord& rec, stage::Side side, const AlignmentProposal& p);

}  // namespace zent::dsp
