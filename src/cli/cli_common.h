// Shared pieces of the command-line program: how commands report failures and
// how numbers are printed.
#pragma once

#include <charconv>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

#include "model/setup_record.h"

namespace zent::cli {

// A failure of the command itself: one line on stderr, exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A usage error found after parsing (a value out of its range): exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Numbers are printed round-trip exact, as "%.17g" in the C locale (to_chars
// ignores the process locale, which Qt sets from the environment).
inline std::string num(double x) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
    return std::string(buf, res.ptr);
}

// A set-up file over the start-up defaults (the file holds every table; the
// graph settings, mutes and volume are the tool's). A file that cannot be
// read is a Failure naming the file and the reason.
SetupRecord load_design(const std::string& path);

// Each group of commands adds its subcommands to the program.
void add_design_commands(CLI::App& app);
void add_file_commands(CLI::App& app);
void add_filter_commands(CLI::App& app);
void add_amp_commands(CLI::App& app);
void add_plot_command(CLI::App& app);
void add_autoeq_command(CLI::App& app);

}  // namespace zent::cli
