// Set-up files ("*.dsp"): one complete design, binary, little-endian.
//
// Layout: the version byte 18, fixed fields up to offset 66 (links, polarity,
// delays, gains, mono mode, crossover codes), then 32 tagged arrays. A tagged
// value is a 16-bit type tag and its data: tag 11 is a 16-bit Boolean
// (True = -1), tag 8197 an array of Doubles: the number of dimensions (int16),
// per dimension the element count (int32) and the lower bound (int32), then
// the elements with the first index varying fastest. A table's first
// dimension is the section, its second the coefficient position.
//
// Mute flags, volume, Fs, graph settings, side and the imported measurement
// are not part of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/setup_record.h"

namespace zent::files {

inline constexpr std::uint8_t SetupFileVersion = 18;
inline constexpr std::uint16_t kTagBoolean = 11;
inline constexpr std::uint16_t kTagDoubleArray = 8197;

// The message shown when the version byte is not 18.
inline constexpr const char* kWrongVersionMessage = "File not valid for this version.";

// The bytes of a set-up file for the record, the mono mode taken from it.
[[nodiscard]] std::string encode_setup_file(const SetupRecord& rec);

struct LoadResult {
    bool ok = false;
    std::string message;  // empty when ok; otherwise one sentence for a message box
};

// Reads a set-up file into a copy of `rec` and, only when the whole file is
// complete and valid, replaces the stored fields of `rec` with it. On any
// failure `rec` is left exactly as it was. Values no window can set are
// refused with the field, the value and the allowed range named: gains,
// delays, frequencies, Q values and corners outside the windows' ranges,
// and type codes (equalizer, voicing, crossover, mono mode) that are not one
// of their list's whole codes. Bytes after the last array are ignored.
// The coefficient tables are taken as stored; the caller designs them at the
// rate in force (dsp::design_tables_at).
[[nodiscard]] LoadResult decode_setup_file(std::string_view bytes, SetupRecord& rec);

// Saves crash-safe (temporary file beside the target, flushed, renamed over
// it). Returns "" on success, otherwise the reason, for a message box.
[[nodiscard]] std::string save_setup_file(const std::string& path, const SetupRecord& rec);

// Reads the file and decodes it as decode_setup_file does; a refusal names
// the file ("The file PATH could not be read: ...").
[[nodiscard]] LoadResult load_setup_file(const std::string& path, SetupRecord& rec);

}  // namespace zent::files
