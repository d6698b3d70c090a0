// The questions some amplifier operations ask, and how an answer becomes the
// plain value the operation takes. The window asks through its input boxes,
// the command line takes the answer from its arguments; both turn it into a
// value here, with the same messages for answers out of range.
#pragma once

#include <optional>
#include <string>

#include "link/commands.h"
#include "link/interfaces.h"
#include "link/outcome.h"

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

// The value an answer gives, or, when it gives none, the outcome that says so
// (nothing is sent then).
template <class T>
struct Answer {
    std::optional<T> value;
    Outcome otherwise = Outcome::NotSent;
};

// The preset position 1..7 of an answer. Cancel or a blank answer is a
// cancel; anything else that names no position 1 to 7 is refused with a
// message, since a preset once overwritten cannot be restored.
[[nodiscard]] Answer<int> preset_position(const std::optional<std::string>& answer, Prompter& prompter);
// The infrared choice of an answer: a number 0..3; any other non-blank answer
// is 3 (both enabled) with a message; Cancel or a blank answer is a cancel.
[[nodiscard]] Answer<IrChoice> ir_choice(const std::optional<std::string>& answer, Prompter& prompter);
// The new address 0..99 of an answer; not a number: the current address text.
[[nodiscard]] int new_address(const std::optional<std::string>& answer, const std::string& current,
                              Prompter& prompter);

// The questions asked through `prompter` and answered as above.
[[nodiscard]] Answer<int> ask_preset_position(Prompter& prompter, int current);
[[nodiscard]] Answer<IrChoice> ask_ir_choice(Prompter& prompter);
[[nodiscard]] int ask_new_address(Prompter& prompter, const std::string& current);

}  // namespace zent::link
