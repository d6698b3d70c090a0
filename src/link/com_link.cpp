/*
 * Owns the serial port for the amplifier link. The three Setup functions close any open port and
 * reopen it through open, which resolves the port number to a device and records the baud and the
 * mode. In text mode incoming bytes reach RxBuffer through receive_event, which wait_for_reply
 * drives; in binary mode callers wait with wait_for_input and read the driver with
 * GetMScommInBuffer. Every line sent or received goes through set_line, which stores it as the
 * last Tx or Rx text, appends it to the traffic log and notifies a listener.
 */
#include "link/com_link.h"

#include <algorithm>
#include <cstdio>

#include "link/port_open.h"
#include "model/module_values.h"
#include "model/numbers.h"

namespace zent::link {

namespace {
// A stream without a complete reply is dropped once it grows past this.
constexpr std::size_t kRxLimit = 80;
}  // namespace

std::int32_t ComLink::baud_for(std::uint8_t speed_code) const {
    switch (speed_code) {
        case kSpeed9600: return 9600;
        case kSpeed57600: return 57600;
        case kSpeed115200: return 115200;
        // An unknown code reuses the baud of the last open, which starts at 9600.
        default: return last_baud_;
    }
}

bool ComLink::SetupMScomm(std::uint8_t ComPort, std::uint8_t ComSpeed) {
    CloseMScomm();
    if (ComPort == 0 || ComPort > 16) return false;
    return open(ComPort, baud_for(ComSpeed), Mode::Text, Messages::Show);
}

bool ComLink::SetupMScommAsBinary(std::uint8_t ComPort, std::uint8_t ComSpeed) {
    CloseMScomm();
    return open(ComPort, baud_for(ComSpeed), Mode::Binary, Messages::Show);
}

bool ComLink::SetupMScommForProduction(std::uint8_t ComPort, std::uint8_t ComSpeed) {
    CloseMScomm();
    // Codes above kSpeed115200 give 9600; a lower code that names none of the three speeds still
    // keeps last_baud_.
    const std::int32_t baud = ComSpeed <= kSpeed115200 ? baud_for(ComSpeed) : 9600;
    return open(ComPort, baud, Mode::Text, Messages::Silent);
}

bool ComLink::open(std::uint8_t ComPort, std::int32_t baud, Mode mode, Messages messages) {
    // Baud and mode are recorded before the attempt, so a failed open still changes them.
    last_baud_ = baud;
    mode_ = mode;
    const std::string device = resolver_ ? resolver_(ComPort) : std::string();
    OpenResult r{OpenStatus::NotAvailable, 0};
    // No resolver or an empty device leaves the status NotAvailable without touching the port.
    if (!device.empty()) r = port_.open(device, baud);
    if (r.status == OpenStatus::Ok) {
        port_.discard_input();
        port_.discard_output();
        return true;
    }
    port_.close();
    if (messages == Messages::Show) {
        const std::string name = port_numbers_shown_ ? "COM" + std::to_string(ComPort) : std::string();
        prompter_.message(open_failure_message(r, name, device));
    }
    return false;
}

void ComLink::SendMScommString(std::span<const std::uint8_t> bytes) {
    if (!port_.is_open() || !port_.write(bytes)) return;
    WriteOut("TX: " + HexStringToReadable(bytes));
}

Bytes ComLink::GetMScommInBuffer() {
    // The count is taken before the read, so only that many bytes are logged; bytes that arrive in
    // between are returned but not logged.
    const auto n = static_cast<std::size_t>(GetMScommInBufferCount());
    Bytes data = port_.read_all();
    std::string text = "RX: ";
    for (std::size_t i = 0; i < n && i < data.size(); ++i) text += myDecToHexString(data[i]) + " ";
    WriteIn(text);
    return data;
}

std::int16_t ComLink::GetMScommInBufferCount() {
    if (!port_.is_open()) return 0;
    // Clamped to 32767 so the count fits the 16-bit return.
    return static_cast<std::int16_t>(std::min<std::size_t>(port_.bytes_available(), 32767));
}

void ComLink::ClearMScommInput() {
    if (port_.is_open()) port_.discard_input();
    rx_.clear();
}

void ComLink::CloseMScomm() {
    if (port_.is_open()) port_.close();
}

void ComLink::set_line(std::string& line, const std::string& text) {
    line = text;
    log_.append(text);
    if (lines_changed_) lines_changed_();
}

void ComLink::WriteOut(const std::string& text) { set_line(text1_, text); }
void ComLink::WriteIn(const std::string& text) { set_line(text2_, text); }

void ComLink::receive_event() {
    if (!port_.is_open()) return;
    if (!serial_load_active_) {
        const Bytes data = port_.read_all();
        rx_.insert(rx_.end(), data.begin(), data.end());
        // The first byte of a reply is its whole length.
        if (!rx_.empty() && rx_.size() >= rx_[0]) WriteIn("RX: " + HexStringToReadable(rx_));
    } else {
        const Bytes data = port_.read_all();
        // Anything left after the read is discarded, and a chunk whose text begins with the number
        // 13 or 10 is not collected.
        port_.discard_input();
        const std::string text(data.begin(), data.end());
        const double value = leading_number(text);
        if (value != 13 && value != 10) {
            rx_.insert(rx_.end(), data.begin(), data.end());
            WriteIn("RX: " + HexStringToReadable(rx_));
        }
    }
    // With a length byte of, say, 90, no reply completes before the buffer passes 80 bytes, so it
    // is shown and emptied here.
    if (rx_.size() > kRxLimit) {
        WriteIn("RX: " + HexStringToReadable(rx_));
        rx_.clear();
    }
}

bool ComLink::wait_for_reply(std::size_t count, Clock::time_point deadline) {
    while (rx_.size() < count) {
        // Something that came in while nobody waited is taken before waiting
        // for more: a wait only reports bytes that arrive during it.
        if (!port_.is_open() || port_.bytes_available() == 0) {
            if (port_.wait_readable(deadline, true) != WaitResult::Data) return false;
        }
        if (mode_ == Mode::Text) {
            receive_event();
        } else {
            // A binary port has no receive event; take the bytes as they are.
            const Bytes data = port_.read_all();
            rx_.insert(rx_.end(), data.begin(), data.end());
        }
    }
    return true;
}

bool ComLink::wait_for_input(std::size_t count, Clock::time_point deadline) {
    // Only counts bytes in the driver; nothing is read, so GetMScommInBuffer takes them
    // afterwards.
    while (port_.is_open() && port_.bytes_available() < count) {
        if (port_.wait_readable(deadline, false) != WaitResult::Data) return false;
    }
    return port_.is_open();
}

bool ComLinkProber::ProbeComPort(std::uint8_t n, std::uint8_t speed_code) {
    link_.ClearMScommInput();
    link_.CloseMScomm();
    const bool ok = link_.SetupMScommForProduction(n, speed_code);
    link_.CloseMScomm();
    return ok;
}

}  // namespace zent::link
