/*
 * Drives the tool's check command through a child process and compares its JSON and text reports
 * with the library's check_setup result for the same record. The exit status carries the report's
 * level: 3 for amber and 4 for red. A missing argument gives 2 and a file that cannot be opened
 * gives 1.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dsp/check.h"
#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

test::ProgramResult cli(const std::vector<std::string>& args) { return test::run_program(ZENT_CLI_PATH, args); }

// A Butterworth order 4 highpass at 20 Hz on the main branch of a product 5.
SetupRecord product5_highpass() {
    SetupRecord rec = SetupRecord::defaults();
    rec.Cross_char_main = 1;
    rec.Cross_ord_main = 3;
    rec.Cross_type_main = 0;
    rec.Cross_freq_main = 20;
    // Fills in the record's coefficients as designed for product 5, so the saved file carries that
    // product's stored coefficients.
    dsp::design_all(rec, 5);
    return rec;
}

TEST(CheckCli, PrintsTheReportOfTheWindowsAndExitsByItsColour) {
    test::TempDir dir;
    const SetupRecord rec = product5_highpass();
    const std::string path = dir.file("highpass.dsp");
    ASSERT_EQ(files::save_setup_file(path, rec), "");
    // The expected report is computed in-process on the same record the file was saved from.
    const dsp::CheckReport expected = dsp::check_setup(rec);

    const auto json = cli({"check", path, "--product", "5", "--json"});
    ASSERT_EQ(json.status, 3) << json.err;  // amber
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["level"], "amber");
    EXPECT_EQ(j["reason"], expected.reason);
    ASSERT_EQ(j["sections"].size(), expected.sections.size());
    for (std::size_t i = 0; i < expected.sections.size(); ++i) {
        // Doubles are compared exactly, so the JSON must carry each value without loss.
        EXPECT_EQ(j["sections"][i]["max_diff_dB"].get<double>(), expected.sections[i].max_diff_dB);
        EXPECT_EQ(j["sections"][i]["at_Hz"].get<double>(), expected.sections[i].at_Hz);
    }

    const auto text = cli({"check", path, "--product", "5"});
    EXPECT_EQ(text.status, 3);
    // The first line of the text report is the level, a colon and the reason.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "amber: " + expected.reason);

    // At the default rate the parameters are designed afresh: still apart.
    EXPECT_EQ(cli({"check", path}).status, 3);

    // Overwrites global EQ section 0 with a hand-written coefficient set that no design produced;
    // with --as-stored the stored values are checked as they stand, which must give red and exit
    // 4.
    SetupRecord red = rec;
    red.Eq_glob_v.set_section(0, CoefSet{0, 0, 0, 1, 0.25, -2.5});
    const std::string red_path = dir.file("red.dsp");
    ASSERT_EQ(files::save_setup_file(red_path, red), "");
    const auto r = cli({"check", red_path, "--product", "5", "--as-stored"});
    EXPECT_EQ(r.status, 4) << r.out;
    // rfind from position 0 is a prefix test; the message numbers sections from 1, so section
    // index 0 appears as "section 1".
    EXPECT_EQ(r.out.rfind("red: Global Eq section 1", 0), 0u) << r.out;

    // No file argument is a usage error (2), while a file that is not there is a failure (1).
    EXPECT_EQ(cli({"check"}).status, 2);
    EXPECT_EQ(cli({"check", dir.file("missing.dsp")}).status, 1);
}

}  // namespace
}  // namespace zent
