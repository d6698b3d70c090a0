// The record of a venue run: one row per amplifier (address, name, set-up
// file, product, frames sent, outcome, time), saved next to the venue file as
// VENUE.report.json and VENUE.report.txt. A rerun limited to the amplifiers
// that failed reads the JSON report back.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zent::files {

// Outcomes of one amplifier, as written in the report.
inline constexpr const char* kVenueDone = "done";
inline constexpr const char* kVenueNotFound = "not found";
inline constexpr const char* kVenueWrongProduct = "wrong product";
inline constexpr const char* kVenueUnknownProduct = "unknown product";
inline constexpr const char* kVenueAborted = "programming aborted";

struct VenueRow {
    int address = 0;
    std::string name;
    std::string file;
    std::string product;  // empty when the amplifier did not answer
    int frames = 0;       // writes acknowledged
    std::string outcome;
    double seconds = 0.0;
};

// "DIR/NAME.report.json" and ".txt" for "DIR/NAME.json" (or any extension).
[[nodiscard]] std::string venue_report_path(const std::string& venue_path, const std::string& extension);

// Writes both reports; empty on success, otherwise why not.
[[nodiscard]] std::string write_venue_report(const std::string& venue_path, const std::vector<VenueRow>& rows);

// The rows of the earlier JSON report, or nullopt with `error` set when there
// is none or it cannot be read.
[[nodiscard]] std::optional<std::vector<VenueRow>> read_venue_report(const std::string& venue_path,
                                                                     std::string& error);

}  // namespace zent::files
