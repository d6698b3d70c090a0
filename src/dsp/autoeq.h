// Automatic equalization of one equalizer block against a measured response.
//
// The measured response is taken with the block flat (the usual measurement
// of an output or a driver). The fit chooses the block's free sections
// (Parametric, Low-shelf, High-shelf; frequency, gain, Q) within the ranges
// the editor windows allow, so that measurement x block comes as close as it
// can to the target. The error is the RMS of the difference in dB over the
// frequency range after the best-fit level offset.
//
// Method: a greedy start places one section at a time on the largest area of
// remaining error (Q from its width) and refines it alone; a bounded joint
// optimisation of every free parameter (frequencies on a log scale) follows.
// Every evaluation uses the sections as the amplifier runs them: designed at
// the amplifier's rate, with the coefficients rounded to its fixed point.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dsp/coef_updates.h"
#include "model/setup_record.h"

namespace zent::dsp {

// A response as frequency/level points, frequencies rising; read between the
// points on a logarithmic frequency scale and held flat beyond the ends.
struct Curve {
    std::vector<double> freq;
    std::vector<double> dB;
    [[nodiscard]] double at(double f) const;
};

// One section of a block: a type code as the type list holds it.
struct FitSection {
    double type = 0.0;
    double freq = 1000.0;
    double gain = 0.0;
    double Q = 1.0;
    bool locked = false;  // kept as it is, but counted in the response
    bool operator==(const FitSection&) const = default;
};

// Flat with an optional tilt in dB per octave about 1 kHz, or a target curve
// (in the measurement formats); a tilt adds to the curve when both are given.
struct FitTarget {
    double tilt_dB_per_octave = 0.0;
    std::optional<Curve> curve;
    [[nodiscard]] double at(double f) const;
};

// The editors' limits, which bound every fitted value.
inline constexpr double kFitFreqLow = 20.0, kFitFreqHigh = 20000.0;
inline constexpr double kFitGainLow = -12.0, kFitGainHigh = 12.0;
inline constexpr double kFitQLow = 0.1, kFitQHigh = 10.0;
// The range a fit may cover.
inline constexpr double kFitRangeLow = 10.0, kFitRangeHigh = 20000.0;

struct FitOptions {
    double f_low = 20.0, f_high = 20000.0;
    double max_boost_dB = 6.0;
    bool cut_only = false;
    int sections = -1;    // free sections to use; -1 = all the unlocked ones
    bool shelves = true;  // shelves may be chosen as well as Parametric
    double fs = kFsDefault;
    bool realised = true;  // evaluate with the amplifier's coefficient rounding
    int max_evaluations = 4000;
    // Called now and then with the share done (0..1); returning false cancels
    // the fit, which then returns the best result found so far.
    std::function<bool(double)> progress;
};

struct FitResult {
    std::vector<FitSection> sections;  // the whole block, in section order
    double error_before = 0.0;         // RMS dB with the block as given
    double error_greedy = 0.0;         // after the greedy start alone
    double error_after = 0.0;          // after the joint optimisation
    double offset_dB = 0.0;            // level offset of the final fit
    int evaluations = 0;
    bool cancelled = false;
};

// Why a fit cannot run (empty when it can): a range outside 10 Hz-20 kHz or
// reversed, a measurement that does not cover the range or has too few
// points, no free section, options out of their limits.
[[nodiscard]] std::string check_fit_inputs(const Curve& measurement, const std::vector<FitSection>& block,
                                           const FitOptions& options);

// Runs the fit; check_fit_inputs must have passed. Locked sections come back
// as they were; unlocked sections beyond options.sections become Bypass.
[[nodiscard]] FitResult fit_block(const Curve& measurement, const FitTarget& target,
                                  const std::vector<FitSection>& block, const FitOptions& options);

// The RMS error of measurement x block against the target over the range,
// after the best-fit offset, on the fit's own frequency grid.
[[nodiscard]] double fit_error(const Curve& measurement, const FitTarget& target,
                               const std::vector<FitSection>& block, const FitOptions& options);

// Level of a block at f, as the fit evaluates it.
[[nodiscard]] double fit_block_level_dB(const std::vector<FitSection>& block, double f, double fs, bool realised);

// The five blocks a fit can change, by the names the command line uses:
// "global", "main-left", "main-right", "line-left", "line-right".
struct FitBlock {
    EqBlock block = EqBlock::Global;
    bool right = false;
};
[[nodiscard]] std::optional<FitBlock> fit_block_named(const std::string& name);
[[nodiscard]] const char* fit_block_name(FitBlock b);

// The block's sections read from the record, and written back with every
// table designed at the rate of the product code.
[[nodiscard]] std::vector<FitSection> read_block(SetupRecord& rec, FitBlock b);
void write_block(SetupRecord& rec, FitBlock b, const std::vector<FitSection>& sections, std::uint8_t product_code);

}  // namespace zent::dsp
