// Measurement import: an acoustic response measured by an external system,
// as frequency/level points with an optional phase, for the overlay on the
// equalizer graphs and for the driver measurements of the prediction.
//
// Two text layouts are read.
//
// 1. The marker layout. The file is a sequence of fields: a field ends at a
//    comma or at a line end, leading blanks are skipped, and a field in double
//    quotes may contain commas. Every field up to and including the first one
//    that begins with "//VALUES" is header. The fields after it are pairs,
//    frequency in Hz then level in dB; "." is the decimal separator.
// 2. The plain text export of measurement programs and FRD files (used when
//    the file has no "//VALUES" field): one point per line, frequency, level
//    and an optional phase in degrees. Lines starting with "*" or "#" are
//    comments, and lines before the first point that do not start with a
//    number are column headings. The first point decides the layout of every
//    line: a line holding ";" is split at semicolons, a line whose blank-
//    separated fields are numbers with a decimal comma ("1000,5 -3,25") at
//    blanks, any other line holding "," at commas, the rest at blanks and
//    tabs. Where the separator is not a comma a number may use a decimal comma.
//
// Frequencies must be above 0 Hz and rise from point to point; every line has
// the same columns (a phase on some lines only is refused); at least two
// points. A refusal names the line and the reason; nothing is ever cut.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/prediction.h"
#include "files/setup_file.h"
#include "dsp/smoothing.h"
#include "model/setup_record.h"

namespace zent::files {

// Driver measurements and calibration files are read up to this many points;
// the overlay of the equalizer graphs holds at most kMaxMeasPoints.
inline constexpr std::size_t kMaxFilePoints = 1u << 20;

struct MeasurementPoints {
    std::vector<double> freq;   // Hz, rising
    std::vector<double> level;  // dB
    std::vector<double> phase;  // degrees, as in the file; empty when the file has none

    [[nodiscard]] bool has_phase() const { return !phase.empty(); }
    [[nodiscard]] std::size_t size() const { return freq.size(); }
};

struct MeasurementParse {
    bool ok = false;
    std::string message;  // why the file was refused
    MeasurementPoints points;
};

[[nodiscard]] MeasurementParse parse_measurement(std::string_view text,
                                                 std::size_t max_points = kMaxMeasPoints);

// Reads and parses a file; a file that cannot be read is refused with the reason.
[[nodiscard]] MeasurementParse read_measurement_file(const std::string& path,
                                                     std::size_t max_points = kMaxFilePoints);

// A microphone calibration: frequency and the microphone's deviation in dB,
// subtracted from every level of a measurement. Between its points the
// correction is interpolated on a logarithmic frequency axis; beyond its ends
// the end values hold.
[[nodiscard]] double calibration_at(const MeasurementPoints& cal, double f);
void apply_calibration(MeasurementPoints& m, const MeasurementPoints& cal);

// Display smoothing (see dsp/smoothing.h).
using dsp::kSmoothingFractions;
using dsp::smooth_levels;

// The whole-dB measurement offset that centres a measurement on 0 dB (its
// median level moved there), within the offset bar's -80..20.
[[nodiscard]] int fitting_offset(const std::vector<double>& level);

// Imports into the record: on success Meas_Read = true, Meas_count and the
// points at indexes 1..Meas_count of Meas_Freq_P and Meas_Gain_P, corrected
// by `cal` when one is given; on failure only Meas_Read becomes false (the
// previous points stay but are hidden).
LoadResult import_measurement_text(std::string_view text, SetupRecord& rec,
                                   const MeasurementPoints* cal = nullptr);
LoadResult import_measurement_file(const std::string& path, SetupRecord& rec,
                                   const MeasurementPoints* cal = nullptr);

// The points as a driver measurement for the prediction.
[[nodiscard]] dsp::DriverMeasurement driver_measurement(const MeasurementPoints& m);

// A number written with "." as the decimal separator, whatever the process
// locale; blanks around it are allowed. nullopt unless it is one finite number.
[[nodiscard]] std::optional<double> file_number(std::string_view text);

}  // namespace zent::files
