/*
 * Serial port built on QSerialPort. open sets 8 data bits, no parity, one stop bit and no flow
 * control at the given baud rate, and classifies any failure. write, read and discard pass
 * straight through to the port, and wait_readable blocks until new input arrives, the port is lost
 * or the deadline passes. lost treats a closed port or a resource, read or write error as broken,
 * and close and wait_readable check it before using the device. Errors are cleared after open,
 * close and discard, so a stale error does not make later calls report the port lost.
 */
#include "link/qt/qt_serial_port.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <termios.h>

#include "link/port_open.h"

namespace zent::link {

namespace {
// The longest close waits for queued output before releasing the device.
constexpr std::chrono::milliseconds kDrainLimit{2000};

int remaining_ms(Clock::time_point deadline) {
    // Rounding up means a deadline 0.4 ms away gives 1 ms rather than 0. A passed deadline gives
    // 0, and very long waits are clamped to 2^30 so they fit in an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}
}  // namespace

OpenResult QtSerialPort::open(const std::string& device, std::int32_t baud) {
    // Reopening first drains and releases any device that is already open.
    close();
    port_.setPortName(QString::fromStdString(device));
    port_.setBaudRate(baud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clearError();
    if (port_.open(QIODevice::ReadWrite)) {
        // Modem-line calls fail on a pseudo-terminal; that is no fault.
        port_.clearError();
        return {};
    }
    // The error is read before clearError, which resets it.
    const auto error = port_.error();
    port_.clearError();
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::OpenError: {
            // The port reports a missing device, a busy one and one the user
            // may not open alike; the system's own error number tells them
            // apart. A device that opens here was refused for the lock
            // another program holds on it.
            const OpenResult probed = probe_device(device);
            return probed.status == OpenStatus::Ok ? OpenResult{OpenStatus::InUse, 0} : probed;
        }
        // A resource error carries no error number, so 0 is passed.
        case QSerialPort::ResourceError: return {OpenStatus::CannotOpen, 0};
        // The Qt error enum value stands in as the number shown in the message.
        default: return {OpenStatus::Other, static_cast<int>(error)};
    }
}

void QtSerialPort::close() {
    if (!port_.isOpen()) return;
    const auto deadline = Clock::now() + kDrainLimit;
    // Loops because one wait may finish only part of the pending output. It stops at the deadline,
    // on a failed wait, or once the port is lost.
    while (port_.bytesToWrite() > 0 && !lost()) {
        const int ms = remaining_ms(deadline);
        if (ms == 0 || !port_.waitForBytesWritten(ms)) break;
    }
    // What the driver still holds goes out before the device is released.
    if (!lost()) ::tcdrain(static_cast<int>(port_.handle()));
    port_.close();
    port_.clearError();
}

bool QtSerialPort::write(std::span<const std::uint8_t> bytes) {
    if (!port_.isOpen()) return false;
    const auto n = port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // A short write counts as a failure; nothing is flushed.
    if (n != static_cast<qint64>(bytes.size())) return false;
    // Pushes Qt's buffer to the device now instead of leaving it for the event loop.
    port_.flush();
    return true;
}

std::size_t QtSerialPort::bytes_available() {
    return port_.isOpen() ? static_cast<std::size_t>(port_.bytesAvailable()) : 0;
}

Bytes QtSerialPort::read_all() {
    if (!port_.isOpen()) return {};
    const QByteArray data = port_.readAll();
    return Bytes(data.begin(), data.end());
}

void QtSerialPort::discard_input() {
    if (!port_.isOpen()) return;
    // Clearing drops what the driver holds, and readAll then drops what Qt has already buffered.
    port_.clear(QSerialPort::Input);
    port_.readAll();
    port_.clearError();
}

void QtSerialPort::discard_output() {
    if (port_.isOpen()) port_.clear(QSerialPort::Output);
}

bool QtSerialPort::lost() const {
    if (!port_.isOpen()) return true;
    const auto e = port_.error();
    return e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError;
}

WaitResult QtSerialPort::wait_readable(Clock::time_point deadline, bool process_events) {
    if (lost()) return WaitResult::Broken;
    // Bytes already waiting do not count; only growth beyond this count returns Data.
    const qint64 before = port_.bytesAvailable();
    if (!process_events) {
        while (true) {
            const int ms = remaining_ms(deadline);
            if (ms == 0) return WaitResult::Timeout;
            // A ready signal that brings no new bytes simply loops again, up to the deadline.
            if (port_.waitForReadyRead(ms) && port_.bytesAvailable() > before) return WaitResult::Data;
            if (lost()) return WaitResult::Broken;
            // A timed-out wait sets TimeoutError; clearing it keeps it from lingering into later
            // calls.
            if (port_.error() == QSerialPort::TimeoutError) port_.clearError();
        }
    }
    // This path keeps user-interface events running while it waits. The loop quits on the timer,
    // on new input, when the port is about to close, or on an error that makes the port lost.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::aboutToClose, &loop, &QEventLoop::quit);
    QObject::connect(&port_, &QSerialPort::errorOccurred, &loop, [this, &loop] {
        if (lost()) loop.quit();
    });
    // Every wake-up rechecks all three exits. A wake-up that settles nothing re-arms the timer
    // with only the time that remains.
    while (true) {
        if (port_.bytesAvailable() > before) return WaitResult::Data;
        if (lost()) return WaitResult::Broken;
        const int ms = remaining_ms(deadline);
        if (ms == 0) return WaitResult::Timeout;
        timer.start(ms);
        loop.exec();
        timer.stop();
    }
}

}  // namespace zent::link
