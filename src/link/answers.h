// The questions some amplifier operations ask, and how an answer becomes the
// plain value the operation takes. The window asks through its input boxes,
// the command line takes the answer from its arguments; both turn it into a
// value here, with the same messages for answers out of range.
#pragma once

#include <optional>
#include <string>

#include "link/commands.h"
#include "link/interfaces.h"

namespace zent::link {

struct Question {
    const char* prompt;
    const char* title;
};

inline constexpr Question kPresetQuestion{"Enter Preset position to overwrite:", "Preset Programming"};
inline constexpr Question kComAddressQuestion{"Enter Amplifier Network address", "Network Address"};
inline constexpr Question kSetAddressQuestion{"Enter Amplifier Network address ", "Enter New Network Address 0-99"};
inline constexpr const char* kIrTitle = "IR Functionality";
[[nodiscard]] std::string ir_prompt();

// The preset position 1..7 of an answer; nullopt for an empty or cancelled
// answer and for a negative position (with a message).
[[nodiscard]] std::optional<int> preset_position(const std::optional<std::string>& answer, Prompter& prompter);
// The infrared choice of an answer; 3 (both enabled) for anything else.
[[nodiscard]] const IrChoice& ir_choice(const std::optional<std::string>& answer, Prompter& prompter);
// The new address 0..99 of an answer; not a number: the current address text.
[[nodiscard]] int new_address(const std::optional<std::string>& answer, const std::string& current,
                              Prompter& prompter);

// The questions asked through `prompter` and answered as above.
[[nodiscard]] std::optional<int> ask_preset_position(Prompter& prompter, int current);
[[nodiscard]] const IrChoice& ask_ir_choice(Prompter& prompter);
[[nodiscard]] int ask_new_address(Prompter& prompter, const std::string& current);

}  // namespace zent::link
