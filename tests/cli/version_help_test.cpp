// The three programs answer --version and --help as scripts and packaging
// tools call them: without a display, and with the project's one version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

namespace zent::test {
namespace {

// Runs the program with no display to reach: a window system would make the
// desktop tool fail at once.
ProgramResult run_headless(const std::string& program, const std::string& arg) {
    return run_program("env", {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", program, arg});
}

TEST(Programs, VersionAndHelpNeedNoDisplay) {
    const struct {
        const char* name;
        const char* path;
        const char* help_line;  // a line the help must hold
    } programs[] = {
#ifdef ZENT_GUI_PATH
        {"zentdsp", ZENT_GUI_PATH, "--simulator"},
#endif
        {"zentdsp-cli", ZENT_CLI_PATH, "download"},
        {"zentdsp-ampsim", ZENT_AMPSIM_PATH, "--link"},
    };
    for (const auto& p : programs) {
        const ProgramResult version = run_headless(p.path, "--version");
        EXPECT_EQ(version.status, 0) << p.name << ": " << version.err;
        EXPECT_EQ(version.out, std::string(p.name) + " " + ZENT_VERSION + "\n");

        const ProgramResult help = run_headless(p.path, "--help");
        EXPECT_EQ(help.status, 0) << p.name << ": " << help.err;
        EXPECT_NE(help.out.find(p.help_line), std::string::npos) << p.name << ":\n" << help.out;
    }
}

}  // namespace
}  // namespace zent::test
