// The serial layer: the one owner of the port. It opens the port in one of
// three configurations, sends byte strings, collects replies in `RxBuffer`,
// shows the last line sent and received, and writes the traffic log.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/interfaces.h"
#include "link/serial_port.h"
#include "link/traffic_log.h"
#include "model/startup.h"

namespace zent::link {

// Turns a port number 1..16 into the device to open.
using PortResolver = std::function<std::string(std::uint8_t)>;

class ComLink {
public:
    ComLink(SerialPort& port, PortResolver resolver, Prompter& prompter, TrafficLog& log)
        : port_(port), resolver_(std::move(resolver)), prompter_(prompter), log_(log) {}

    // Opens for command transactions (replies collected into RxBuffer).
    // Port 0 or above 16 gives false at once, without a message.
    bool SetupMScomm(std::uint8_t ComPort, std::uint8_t ComSpeed);
    // Opens for downloads (replies read with GetMScommInBuffer).
    bool SetupMScommAsBinary(std::uint8_t ComPort, std::uint8_t ComSpeed);
    // Opens silently; an unknown speed code means 9600 baud.
    bool SetupMScommForProduction(std::uint8_t ComPort, std::uint8_t ComSpeed);

    // Writes the bytes, then shows and logs "TX: " and their hex text. A
    // failed write is dropped silently.
    void SendMScommString(std::span<const std::uint8_t> bytes);
    // Everything waiting in the driver (binary mode), logged as "RX: ...".
    Bytes GetMScommInBuffer();
    [[nodiscard]] std::int16_t GetMScommInBufferCount();
    void ClearMScommInput();
    // Empties RxBuffer only; bytes still waiting in the driver stay there.
    void clear_rx() { rx_.clear(); }
    void CloseMScomm();
    [[nodiscard]] bool CheckMScomm() const { return port_.is_open(); }
    void SetSerialLoadActive() { serial_load_active_ = true; }
    // A port that does not open is named by its device alone, for callers
    // that take the device itself rather than a port number.
    void hide_port_numbers() { port_numbers_shown_ = false; }

    void WriteOut(const std::string& text);
    void WriteIn(const std::string& text);
    [[nodiscard]] const std::string& last_tx() const { return text1_; }
    [[nodiscard]] const std::string& last_rx() const { return text2_; }
    // Called whenever the "Tx" or "Rx" line changes, for a window that shows them.
    void on_lines_changed(std::function<void()> f) { lines_changed_ = std::move(f); }

    [[nodiscard]] const Bytes& RxBuffer() const { return rx_; }
    [[nodiscard]] TrafficLog& log() { return log_; }

    // Waits, handling user-interface events, until RxBuffer holds at least
    // `count` bytes; bytes already waiting in the driver are taken first.
    // False when the deadline passed or the port went away.
    bool wait_for_reply(std::size_t count, Clock::time_point deadline);
    // Waits without handling events until at least `count` bytes wait in the
    // driver (binary mode); false on deadline or a lost port.
    bool wait_for_input(std::size_t count, Clock::time_point deadline);

    // The receive event of a text-mode port: reads what arrived into RxBuffer.
    void receive_event();

private:
    enum class Mode : std::uint8_t { Text, Binary };
    enum class Messages : std::uint8_t { Show, Silent };
    bool open(std::uint8_t ComPort, std::int32_t baud, Mode mode, Messages messages);
    std::int32_t baud_for(std::uint8_t speed_code) const;
    void set_line(std::string& line, const std::string& text);

    SerialPort& port_;
    PortResolver resolver_;
    Prompter& prompter_;
    TrafficLog& log_;
    Bytes rx_;
    Mode mode_ = Mode::Text;
    bool port_numbers_shown_ = true;
    bool serial_load_active_ = false;
    std::int32_t last_baud_ = 9600;  // an unknown speed code keeps the line settings
    std::string text1_, text2_;
    std::function<void()> lines_changed_;
};

// The start-up probe over the serial layer: open silently, close, report.
class ComLinkProber : public PortProber {
public:
    explicit ComLinkProber(ComLink& link) : link_(link) {}
    bool ProbeComPort(std::uint8_t n, std::uint8_t speed_code) override;

private:
    ComLink& link_;
};

}  // namespace zent::link
