// A whole design as one value: what a set-up file holds, plus the output mutes
// and the volume, which the file leaves out but an undo step or an A/B slot
// must bring back. Also where the autosave of the design lives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/setup_record.h"

namespace zent::files {

struct DesignState {
    std::string file;  // the bytes a save would write
    std::array<bool, 4> mutes{};  // main left, main right, line left, line right
    std::int16_t volume = 0;

    bool operator==(const DesignState&) const = default;
};

[[nodiscard]] DesignState capture_design(const SetupRecord& rec);

// Puts the state back into the record; the record's working values (sample
// rate, graph settings, measurement) stay. False when the bytes do not decode.
bool restore_design(const DesignState& state, SetupRecord& rec);

// A short name for what changed between two records, for "Undo ..." and
// "Redo ...": "Main Left gain", "Global equalizer", "crossover", "mono mode".
// Several changes at once are named by the first two.
[[nodiscard]] std::string describe_change(const SetupRecord& before, const SetupRecord& after);

// The folder the autosave goes to: $XDG_DATA_HOME/zentdsp, or
// ~/.local/share/zentdsp when XDG_DATA_HOME is unset or empty. Empty when
// neither is known.
[[nodiscard]] std::string autosave_folder(const char* xdg_data_home, const char* home);
[[nodiscard]] std::string autosave_folder();

inline constexpr const char* kAutosaveName = "autosave.dsp";

}  // namespace zent::files
