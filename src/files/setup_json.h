// The design as JSON text, for reading, editing by hand and keeping under
// version control: named outputs, named filter types, one object per
// equalizer section. Only parameters are written; the coefficient tables are
// designed from them when the text is imported.
#pragma once

#include <string>
#include <string_view>

#include "files/setup_file.h"
#include "model/setup_record.h"

namespace zent::files {

// The format name written as "format" and checked when present on import.
inline constexpr const char* kJsonFormatName = "Zent DSP set-up";

// The record's parameters as JSON (two-space indent, ends with a newline).
[[nodiscard]] std::string setup_to_json(const SetupRecord& rec);

// Reads parameters from JSON text into `rec`. Keys left out keep the value
// `rec` has; unknown keys, wrong types, unknown names and values outside
// what the editors allow are refused with a message that names the place.
// `rec` is changed only when the whole text is valid. Coefficient tables are
// not touched: the caller designs them (dsp::design_all).
[[nodiscard]] LoadResult setup_from_json(std::string_view text, SetupRecord& rec);

// The driver measurements of a design as they are kept beside its set-up
// file: {"format": "Zent DSP driver measurements", "driver_measurements":
// {"main_left": {"file": NAME, "points": [[Hz, dB, degrees], ...]}, ...}};
// the set-up JSON holds the same "driver_measurements" object.
inline constexpr const char* kDriverFormatName = "Zent DSP driver measurements";
[[nodiscard]] std::string drivers_to_json(const std::array<DriverResponse, 4>& drivers);
[[nodiscard]] LoadResult drivers_from_json(std::string_view text, std::array<DriverResponse, 4>& drivers);

// The side file next to a set-up file: "X.dsp" -> "X.drivers.json".
[[nodiscard]] std::string driver_side_path(const std::string& setup_path);
// Writes the side file crash-safe when the design has driver measurements,
// removes a stale one when it has none. Returns "" or the reason.
[[nodiscard]] std::string save_driver_side_file(const std::string& setup_path, const SetupRecord& rec);
// Reads the side file into rec.Driver_meas; no side file clears them. On a
// refusal the measurements are cleared and the reason returned.
[[nodiscard]] LoadResult load_driver_side_file(const std::string& setup_path, SetupRecord& rec);

}  // namespace zent::files
