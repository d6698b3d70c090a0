/*
 * Sorts open(2) failures into OpenStatus classes and turns an OpenResult into the message the user
 * sees. probe_device opens and at once closes a device only to obtain errno, which
 * open_failure_for_errno classifies. open_failure_message then joins the fixed failure text, the
 * port, the device and the cause into one line.
 */
#include "link/port_open.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zent::link {

OpenResult open_failure_for_errno(int error_number) {
    switch (error_number) {
        // An error number of 0 means the device opened.
        case 0: return {OpenStatus::Ok, 0};
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR: return {OpenStatus::NotAvailable, error_number};
        case EBUSY:
        case ETXTBSY: return {OpenStatus::InUse, error_number};
        case EACCES:
        case EPERM:
        case EROFS: return {OpenStatus::PermissionDenied, error_number};
        case EIO:
        case EAGAIN:
        case EISDIR: return {OpenStatus::CannotOpen, error_number};
        // Unlisted numbers keep the raw number so the message can show it.
        default: return {OpenStatus::Other, error_number};
    }
}

OpenResult probe_device(const std::string& device) {
    // O_NONBLOCK keeps the open from waiting on the modem lines, O_NOCTTY keeps the device from
    // becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // errno is read straight after the failed open, before any other call could change it.
    if (fd < 0) return open_failure_for_errno(errno);
    ::close(fd);
    return {};
}

std::string open_failure_message(const OpenResult& r, const std::string& port_name, const std::string& device) {
    std::string text;
    std::string cause;
    switch (r.status) {
        case OpenStatus::Ok: return {};
        case OpenStatus::NotAvailable:
            text = "Comm Port not available!";
            cause = device.empty() ? "no device is set for it" : "no such device";
            break;
        case OpenStatus::InUse:
            text = "Comm Port already open";
            cause = "busy, another program has it open";
            break;
        case OpenStatus::PermissionDenied:
            text = "Comm Port not open";
            cause = "permission denied. Serial ports belong to the dialout group: add your user to it with "
                    "sudo usermod -aG dialout $USER, then log out and log in again";
            break;
        case OpenStatus::CannotOpen:
            text = "Comm Port not open";
            cause = "the device is there but does not open";
            break;
        case OpenStatus::Other:
            // Other has no cause, so the message ends after the port and device.
            text = "Unknown Comm port problem - Error " + std::to_string(r.error_number);
            break;
    }
    std::string where = port_name;
    // Example: port "COM3" and device "/dev/ttyUSB0" give "COM3 (/dev/ttyUSB0)". With no port
    // name, the device stands alone.
    if (!device.empty()) where += where.empty() ? device : " (" + device + ")";
    // With neither a port nor a device, only the fixed text is returned and the cause is dropped.
    if (where.empty()) return text;
    return text + " - " + where + (cause.empty() ? "" : ": " + cause);
}

}  // namespace zent::link
