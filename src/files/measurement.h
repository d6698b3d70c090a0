// Measurement import: an acoustic response measured by an external system,
// as frequency/level points, overlaid on the equalizer graphs.
//
// Two text layouts are read; "." is always the decimal separator.
//
// 1. The marker layout. The file is a sequence of fields: a field ends at a
//    comma or at a line end, leading blanks are skipped, and a field in double
//    quotes may contain commas. Every field up to and including the first one
//    that begins with "//VALUES" is header. The fields after it are pairs,
//    frequency in Hz then level in dB.
// 2. The plain text export of common measurement programs (used when the file
//    has no "//VALUES" field): one point per line, frequency, level and an
//    optional phase separated by blanks, tabs, commas or semicolons; lines
//    starting with "*" or "#" are comments, and lines before the first point
//    that do not start with a number are column headings.
//
// At most 1000 points; a longer file is refused as a whole, nothing is cut.
// A data field that is not a number refuses the whole file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/setup_file.h"
#include "model/setup_record.h"

namespace zent::files {

struct MeasurementPoints {
    std::vector<double> freq;   // Hz, point i at index i - 1
    std::vector<double> level;  // dB
};

struct MeasurementParse {
    bool ok = false;
    std::string message;  // why the file was refused
    MeasurementPoints points;
};

[[nodiscard]] MeasurementParse parse_measurement(std::string_view text);

// Imports into the record: on success Meas_Read = true, Meas_count and the
// points at indexes 1..Meas_count of Meas_Freq_P and Meas_Gain_P; on failure
// only Meas_Read becomes false (the previous points stay but are hidden).
LoadResult import_measurement_text(std::string_view text, SetupRecord& rec);
LoadResult import_measurement_file(const std::string& path, SetupRecord& rec);

// A number written with "." as the decimal separator, whatever the process
// locale; blanks around it are allowed. nullopt unless it is one finite number.
[[nodiscard]] std::optional<double> file_number(std::string_view text);

}  // namespace zent::files
