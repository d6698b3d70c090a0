// What the amplifier link needs from whoever shows its outcome: the status
// field, message and input boxes, and the amplifier controls of the window.
// The main window, the command line and the tests each implement them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zent::link {

enum class StatusColor : std::uint8_t { Normal, Red };

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // The status text; `color` nullopt leaves the background as it is.
    virtual void set_status(const std::string& text, std::optional<StatusColor> color) = 0;
    // A text shown red for a short while, then on the normal background
    // ("Comm timeout"). The caller does not wait for the flash to end.
    virtual void flash_status(const std::string& text) {
        set_status(text, StatusColor::Red);
        set_status(text, StatusColor::Normal);
    }
    // Writes of a download acknowledged so far, of all writes.
    virtual void progress(int done, int total) {
        (void)done;
        (void)total;
    }
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message box with one OK button.
    virtual void message(const std::string& text) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                             const std::string& def) = 0;
};

// The amplifier controls of the main window.
class AmpView {
public:
    virtual ~AmpView() = default;
    // Enables (connected) or disables every amplifier control.
    virtual void set_connected_state(bool connected) { (void)connected; }
    virtual void set_ir_enabled(bool enabled) { (void)enabled; }
    // The "Product Type" field.
    virtual void set_product_text(const std::string& text) { (void)text; }
    // Volume slider and text (volume / 10 with one decimal). Must not send
    // the volume again: the controller has done that.
    virtual void show_volume(std::int16_t volume) { (void)volume; }
};

// The volume text: tenths of a dB with exactly one decimal (999 -> "99.9").
[[nodiscard]] std::string volume_text(std::int16_t volume);

}  // namespace zent::link
