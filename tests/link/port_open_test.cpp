// Why a port did not open, and what the user is told.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "link/port_open.h"
#include "support/temp_dir.h"

namespace zent::link {
namespace {

// Checks how a failed port open is classified and shown to the user. open_failure_for_errno maps
// an errno to an OpenStatus, and open_failure_message turns that result, a port name and a device
// path into the text the user sees. probe_device classifies real paths in a temporary folder. The
// status for a folder matches the EISDIR row of the table, and the status for a file with no
// permission bits matches the EACCES row. The permission-denied text also carries the command that
// adds the user to the dialout group.
TEST(PortOpen, ErrorNumbersNameTheCause) {
    const struct {
        int error_number;
        OpenStatus status;
    } cases[] = {{0, OpenStatus::Ok},
                 {ENOENT, OpenStatus::NotAvailable},       // no such file
                 {ENODEV, OpenStatus::NotAvailable},       // the node is there, its driver is not
                 {ENXIO, OpenStatus::NotAvailable},        // the adapter was unplugged
                 {ENOTDIR, OpenStatus::NotAvailable},
                 {EBUSY, OpenStatus::InUse},               // opened exclusively by another program
                 {EACCES, OpenStatus::PermissionDenied},   // not in the dialout group
                 {EPERM, OpenStatus::PermissionDenied},
                 {EROFS, OpenStatus::PermissionDenied},
                 {EIO, OpenStatus::CannotOpen},
                 {EAGAIN, OpenStatus::CannotOpen},
                 {EISDIR, OpenStatus::CannotOpen},
                 {ENOMEM, OpenStatus::Other}};
    for (const auto& c : cases) {
        const OpenResult r = open_failure_for_errno(c.error_number);
        EXPECT_EQ(r.status, c.status) << "errno " << c.error_number;
        // Only Other is checked for carrying the original errno, because its message is the only
        // one that prints the number as "Error N".
        if (c.status == OpenStatus::Other) {
            EXPECT_EQ(r.error_number, c.error_number);
        }
    }
}

TEST(PortOpen, MessagesKeepTheirTextAndNamePortDeviceAndCause) {
    // Appended to the permission-denied message, so the user is told which command grants access
    // to serial ports.
    const std::string fix = "sudo usermod -aG dialout $USER, then log out and log in again";
    const struct {
        OpenResult result;
        const char* port;
        const char* device;
        std::string message;
    } cases[] = {
        {{OpenStatus::NotAvailable, ENOENT}, "COM5", "/dev/ttyUSB0",
         "Comm Port not available! - COM5 (/dev/ttyUSB0): no such device"},
        {{OpenStatus::NotAvailable, 0}, "COM5", "", "Comm Port not available! - COM5: no device is set for it"},
        {{OpenStatus::InUse, EBUSY}, "COM1", "/dev/ttyS0",
         "Comm Port already open - COM1 (/dev/ttyS0): busy, another program has it open"},
        {{OpenStatus::PermissionDenied, EACCES}, "COM13", "/dev/ttyACM0",
         "Comm Port not open - COM13 (/dev/ttyACM0): permission denied. Serial ports belong to the dialout "
         "group: add your user to it with " + fix},
        {{OpenStatus::CannotOpen, EIO}, "COM2", "/dev/ttyS1",
         "Comm Port not open - COM2 (/dev/ttyS1): the device is there but does not open"},
        {{OpenStatus::Other, 12}, "COM2", "/dev/ttyS1", "Unknown Comm port problem - Error 12 - COM2 (/dev/ttyS1)"},
        // The command line names the device alone.
        {{OpenStatus::InUse, EBUSY}, "", "/tmp/ttyAMP",
         "Comm Port already open - /tmp/ttyAMP: busy, another program has it open"},
        {{OpenStatus::Other, 7}, "", "", "Unknown Comm port problem - Error 7"},
    };
    // The cases cover an empty device, which gives the "no device is set" text, an empty port,
    // which names the device alone, and both empty, which leaves only the error number.
    for (const auto& c : cases) EXPECT_EQ(open_failure_message(c.result, c.port, c.device), c.message);
}

TEST(PortOpen, ProbingRealFiles) {
    test::TempDir dir;
    // A missing file and a path below a missing folder are both NotAvailable. Opening the folder
    // itself gives CannotOpen, like EISDIR in the table.
    EXPECT_EQ(probe_device(dir.file("no-such-device")).status, OpenStatus::NotAvailable);
    EXPECT_EQ(probe_device(dir.file("no-folder") + "/ttyUSB0").status, OpenStatus::NotAvailable);
    EXPECT_EQ(probe_device(dir.path().string()).status, OpenStatus::CannotOpen);  // a folder

    // An empty file with every permission bit cleared, so a normal user's open is refused.
    const std::string locked = dir.file("ttyLOCKED");
    test::write_file(locked, "");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // The superuser opens any file, whatever its mode; the table of error
    // numbers covers the cause there.
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: file modes do not refuse an open";
    // This runs only after the root check has passed, so the mode bits really do refuse the open
    // here.
    EXPECT_EQ(probe_device(locked).status, OpenStatus::PermissionDenied);
}

}  // namespace
}  // namespace zent::link
