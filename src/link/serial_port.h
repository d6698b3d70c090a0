// The byte port under the serial layer. The Qt build drives a QSerialPort
// through it; tests can put a scripted amplifier in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "link/hex.h"

namespace zent::link {

using Clock = std::chrono::steady_clock;

enum class OpenStatus : std::uint8_t {
    Ok,
    NotAvailable,  // no such device
    InUse,         // opened already, by us or by another program
    CannotOpen,    // the device is there but refused to open
    PermissionDenied,  // the user may not open the device
    Other,         // anything else; see OpenResult::error_number
};

struct OpenResult {
    OpenStatus status = OpenStatus::Ok;
    int error_number = 0;  // the system's error number when known, else 0
};

enum class WaitResult : std::uint8_t {
    Data,     // bytes are waiting to be read
    Timeout,  // the deadline passed first
    Broken,   // the port is closed or the device went away
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens the device at the baud rate, no parity, 8 data bits, 1 stop bit,
    // no flow control.
    virtual OpenResult open(const std::string& device, std::int32_t baud) = 0;
    // Closes the port once everything written has left it.
    virtual void close() = 0;
    [[nodiscard]] virtual bool is_open() const = 0;

    // Queues the bytes for sending; false when the port cannot take them.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    [[nodiscard]] virtual std::size_t bytes_available() = 0;
    virtual Bytes read_all() = 0;
    virtual void discard_input() = 0;
    virtual void discard_output() = 0;

    // Blocks until new bytes arrive or the deadline passes (bytes already
    // read into the port's own buffer do not count). With
    // `process_events` the caller's user-interface events are handled while
    // it waits.
    virtual WaitResult wait_readable(Clock::time_point deadline, bool process_events) = 0;
};

}  // namespace zent::link
