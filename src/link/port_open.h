// Why a serial device did not open, and the message that tells the user.
#pragma once

#include <string>

#include "link/serial_port.h"

namespace zent::link {

// The failure an error number of open(2) stands for. Any number not listed
// is `Other`, carrying the number itself.
OpenResult open_failure_for_errno(int error_number);

// Opens the device read-write without making it the controlling terminal or
// waiting for a carrier, closes it at once and says why it failed; Ok when
// it opened. Called only after the port layer has failed to open the device,
// to learn the cause it does not report itself.
OpenResult probe_device(const std::string& device);

// The message for a port that did not open: the fixed text of the failure,
// then the port (when there is one), its device and the cause, with the fix
// when the user lacks the right to use serial ports.
//     "Comm Port not open - COM3 (/dev/ttyUSB0): permission denied. ..."
std::string open_failure_message(const OpenResult& r, const std::string& port_name, const std::string& device);

}  // namespace zent::link
