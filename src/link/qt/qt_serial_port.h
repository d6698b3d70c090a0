// The byte port on QSerialPort.
//
// Waits with events run a local event loop that ends on readyRead, on a lost
// device or at the deadline; waits without events use waitForReadyRead with
// what is left of the deadline. Closing first lets everything written leave
// the port, so a command sent without waiting for a reply (mute, power) is
// never cut off.
#pragma once

#include <QSerialPort>

#include "link/serial_port.h"

namespace zent::link {

class QtSerialPort : public SerialPort {
public:
    QtSerialPort() = default;
    ~QtSerialPort() override { close(); }
    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    OpenResult open(const std::string& device, std::int32_t baud) override;
    void close() override;
    [[nodiscard]] bool is_open() const override { return port_.isOpen(); }
    bool write(std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] std::size_t bytes_available() override;
    Bytes read_all() override;
    void discard_input() override;
    void discard_output() override;
    WaitResult wait_readable(Clock::time_point deadline, bool process_events) override;

private:
    [[nodiscard]] bool lost() const;

    QSerialPort port_;
};

}  // namespace zent::link
