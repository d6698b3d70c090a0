/*
 * Turns typed answers into the values amplifier operations send. Each ask_ function shows a
 * question through the Prompter with a default text, then passes the reply (nullopt on Cancel) to
 * its parser. The parser yields the value or an Outcome, and explains refused input with a
 * Prompter message. Only the address parser never cancels: it falls back to the current address.
 */
#include "link/answers.h"

#include "model/numbers.h"

namespace zent::link {

std::string ir_prompt() {
    std::string prompt = "Input value for IR functionality: \n\n";
    for (const auto& c : kIrChoices) prompt += std::string(c.text) + "\n";
    // Drops the newline after the last choice; the list has four entries, so the string is never
    // empty here.
    prompt.pop_back();
    return prompt;
}

namespace {

// An empty answer is the same as Cancel: the user gave no value.
bool is_blank(const std::optional<std::string>& answer) {
    return !answer || answer->find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

Answer<int> preset_position(const std::optional<std::string>& answer, Prompter& prompter) {
    if (is_blank(answer)) return {std::nullopt, Outcome::PresetWriteCancelled};
    const auto number = parse_number(*answer);
    const double value = number ? round_half_even(*number) : 0.0;
    if (!number || value < 1 || value > 7) {
        prompter.message("Not a valid preset position - enter 1 to 7");
        return {std::nullopt, Outcome::PresetWriteRefused};
    }
    return {static_cast<int>(value)};
}

Answer<IrChoice> ir_choice(const std::optional<std::string>& answer, Prompter& prompter) {
    if (is_blank(answer)) return {std::nullopt, Outcome::IrCancelled};
    // Choice 3 (both enabled) is what a non-number or an out-of-range number falls back to.
    int choice = 3;
    if (const auto x = parse_number(*answer)) {
        const double v = round_half_even(*x);
        // Above 3 and below 0 there is no such choice.
        if (v > 3 || v < 0)
            prompter.message("Invalid choice, both enabled");
        else
            choice = static_cast<int>(v);
    } else {
        prompter.message("Invalid choice, both enabled");
    }
    return {kIrChoices[choice]};
}

int new_address(const std::optional<std::string>& answer, const std::string& current, Prompter& prompter) {
    double a = 0;
    // Cancel or a non-number keeps the current address; only non-empty text that is not a number
    // gets a message.
    if (const auto x = answer ? parse_number(*answer) : std::nullopt) {
        a = round_half_even(*x);
    } else {
        a = round_half_even(leading_number(current));
        if (answer && !answer->empty()) prompter.message("Not a valid input");
    }
    // The negated test also sends a NaN value to the reset.
    if (!(a >= 0 && a <= 99)) {
        prompter.message("Adress set to 1");
        a = 1;
    }
    return static_cast<int>(a);
}

Answer<int> ask_preset_position(Prompter& prompter, int current) {
    const auto& q = kPresetQuestion;
    return preset_position(prompter.input(q.prompt, q.title, std::to_string(current)), prompter);
}

Answer<IrChoice> ask_ir_choice(Prompter& prompter) {
    return ir_choice(prompter.input(ir_prompt(), kIrTitle, "3"), prompter);
}

int ask_new_address(Prompter& prompter, const std::string& current) {
    const auto& q = kSetAddressQuestion;
    return new_address(prompter.input(q.prompt, q.title, current), current, prompter);
}

}  // namespace zent::link
