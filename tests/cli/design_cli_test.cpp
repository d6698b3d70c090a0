/*
 * Runs the tool's section, voicing and crossover commands and checks each printed row against the
 * library's design functions called with the same values. Without --fs the expected design uses a
 * rate of 103760. Malformed arguments, values with no possible filter, misspelled commands and
 * unknown commands must exit 2. In those cases nothing may appear on standard output and exactly
 * one line on standard error. Each command must also answer --help with usage text and status 0.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "dsp/crossover.h"
#include "dsp/section.h"
#include "dsp/voicing.h"
#include "support/run_program.h"

namespace zent {
namespace {

test::ProgramResult cli(const std::vector<std::string>& args) { return test::run_program(ZENT_CLI_PATH, args); }

// Splits the output into lines of numbers, one vector per printed row.
std::vector<std::vector<double>> rows(const std::string& out) { return test::number_rows(out); }

// A row prints b2, b1, b0, a2, a1 in that order; exact equality requires the printed text to read
// back to the very same doubles.
void expect_row(const std::vector<double>& row, const CoefSet& s) {
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], s[kB2]);
    EXPECT_EQ(row[1], s[kB1]);
    EXPECT_EQ(row[2], s[kB0]);
    EXPECT_EQ(row[3], s[kA2]);
    EXPECT_EQ(row[4], s[kA1]);
}

TEST(DesignCli, SectionPrintsFiveRoundTripExactCoefficients) {
    // Without --fs the printed section must equal a design at rate 103760.
    const auto r = cli({"section", "1", "1000", "6", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto v = rows(r.out);
    ASSERT_EQ(v.size(), 1u);
    expect_row(v[0], dsp::design_section(1, 1000, 6, 1, 103760));

    const auto slow = cli({"section", "3", "500", "-4", "0.7", "--fs", "97656"});
    ASSERT_EQ(slow.status, 0);
    expect_row(rows(slow.out).at(0), dsp::design_section(3, 500, -4, 0.7, 97656));
}

TEST(DesignCli, VoicingAndCrossoverPrintFourRows) {
    const auto v = cli({"voicing", "2", "8", "100", "10000"});
    ASSERT_EQ(v.status, 0) << v.err;
    const auto want = dsp::design_voicing(2, 8, 100, 10000, 103760);
    const auto got = rows(v.out);
    ASSERT_EQ(got.size(), 4u);
    // Voicing prints four sections, checked row by row in order.
    for (std::size_t i = 0; i < 4; ++i) expect_row(got[i], want[i]);

    const auto c = cli({"crossover", "1", "7", "1", "2500"});
    ASSERT_EQ(c.status, 0) << c.err;
    const auto wantc = dsp::design_crossover(1, 7, 1, 2500, 103760);
    const auto gotc = rows(c.out);
    ASSERT_EQ(gotc.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) expect_row(gotc[i], wantc[i]);
}

TEST(DesignCli, UsageErrorsExitTwoWithOneLine) {
    const std::vector<std::vector<std::string>> bad = {
        {"section", "6", "1000", "6", "1"},  {"section", "1", "abc", "6", "1"}, {"section", "1", "1000"},
        {"voicing", "3", "0", "100", "1000"}, {"crossover", "0", "4", "0", "100"}, {"crossover", "1", "0", "2", "100"},
        {"nosuchcommand"},
    };
    // Each case breaks one rule, such as a non-numeric value, too few arguments or an unknown
    // command.
    for (const auto& args : bad) {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(r.err.empty());
        // The only newline sits at the very end, so the error is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// A mistyped command is named in the error line, not answered with the
// generic complaint that a command is missing.
TEST(DesignCli, UnknownCommandIsNamed) {
    const auto r = cli({"sectoin", "1", "1000", "6", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("sectoin"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// Values for which no filter exists (a Q of 0, a frequency at or beyond half
// the sample rate, a sample rate of 0) are refused, not printed as a
// pass-through section that looks like a real design.
TEST(DesignCli, ValuesWithoutADesignAreUsageErrors) {
    // 51880 is exactly half of 103760, the default rate, so it is refused as lying at the limit,
    // and 60000 as beyond it.
    const std::vector<std::vector<std::string>> bad = {
        {"section", "1", "1000", "6", "0"},
        {"section", "1", "1000", "6", "-1"},
        {"section", "1", "0", "6", "1"},
        {"section", "1", "51880", "6", "1"},
        {"section", "4", "60000", "0", "1"},
        {"section", "1", "1000", "6", "1", "--fs", "0"},
        {"section", "1", "1000", "1000", "1"},
        {"voicing", "2", "8", "0", "10000"},
        {"voicing", "1", "8", "100", "60000"},
        {"voicing", "2", "8", "100", "10000", "--fs", "-5"},
        {"crossover", "1", "3", "0", "0"},
        {"crossover", "0", "1", "1", "60000"},
        {"crossover", "1", "3", "0", "100", "--fs", "0"},
    };
    for (const auto& args : bad) {
        std::string all;
        // Joins the arguments with spaces to label a failing case.
        for (const auto& a : args) all += a + " ";
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << all;
        EXPECT_TRUE(r.out.empty()) << all << r.out;
        EXPECT_FALSE(r.err.empty()) << all;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

TEST(DesignCli, HelpOnEveryCommand) {
    // Each design command answers --help with usage text and status 0.
    for (const char* c : {"section", "voicing", "crossover"}) {
        const auto r = cli({c, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << c;
    }
}

}  // namespace
}  // namespace zent
