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

}  // namespace zent::files
