/*
 * Runs the tool's autoeq command as a child process and compares what it writes with the core
 * fitting library called directly on the same inputs. One test fits the main-right block of the
 * example design and checks three things: the saved file holds exactly the coefficients and
 * frequencies the library gives at the slow rate for product 5, the left block is untouched, and
 * both error figures are printed. The other test walks a table of bad invocations. Each must exit
 * with the expected status, name the problem on standard error and leave no output file behind.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "dsp/autoeq.h"
#include "dsp/section.h"
#include "files/atomic_write.h"
#include "files/measurement.h"
#include "files/setup_file.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

// Starts the binary at ZENT_CLI_PATH with these arguments and returns its exit status with the
// captured standard output and error; every test here goes through it.
test::ProgramResult cli(const std::vector<std::string>& args) { return test::run_program(ZENT_CLI_PATH, args); }

const std::string kExamples = ZENT_EXAMPLES_DIR;

// Reads the same example measurement the command is given and turns its frequency and level
// columns into a curve, so the direct fit sees exactly the command's points.
dsp::Curve example_measurement() {
    const auto bytes = files::read_whole_file(kExamples + "/measurement.txt");
    const auto parsed = files::parse_measurement(*bytes);
    return {parsed.points.freq, parsed.points.level};
}

// The command writes exactly what the core fit gives for the same inputs, at
// the product's rate, and prints the sections and both errors.
TEST(AutoEqCli, WritesTheCoreFitAtTheProductsRate) {
    test::TempDir dir;
    const std::string out = dir.file("fitted.dsp");
    // The output goes to a fresh temporary directory, so the later load reads only what this run
    // wrote.
    const auto r = cli({"autoeq", kExamples + "/default.dsp", "--measurement", kExamples + "/measurement.txt",
                        "--block", "main-right", "--sections", "4", "--product", "5", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;

    // The expected record must be built exactly as the command builds it (defaults, then the same
    // design, the same section count and the slow rate kFsSlow, written for product 5); any other
    // rate gives other coefficients and the equality checks below fail.
    SetupRecord want = SetupRecord::defaults();
    ASSERT_TRUE(files::load_setup_file(kExamples + "/default.dsp", want).ok);
    // This block stands for the --block main-right argument, as the checks on the Eq_main_right
    // fields below show.
    const dsp::FitBlock block{dsp::EqBlock::MainDriver, true};
    dsp::FitOptions o;
    o.sections = 4;
    o.fs = kFsSlow;
    // The fit starts from the block's current sections as read from the loaded design, just as the
    // command's does.
    const dsp::FitResult fit = dsp::fit_block(example_measurement(), {}, dsp::read_block(want, block), o);
    dsp::write_block(want, block, fit.sections, 5);

    SetupRecord got = SetupRecord::defaults();
    ASSERT_TRUE(files::load_setup_file(out, got).ok);
    // Exact equality, not closeness: the command must store the very values the library computes.
    EXPECT_EQ(got.Eq_main_right_v, want.Eq_main_right_v);
    EXPECT_EQ(got.Eq_main_right_freq_v, want.Eq_main_right_freq_v);
    EXPECT_EQ(got.Eq_main_left_v, want.Eq_main_left_v);  // the other side is untouched
    // Only the presence of the two labels is checked in the output; that the fit improves is
    // asserted on the library's own result.
    EXPECT_NE(r.out.find("error_before "), std::string::npos);
    EXPECT_NE(r.out.find("error_after "), std::string::npos);
    EXPECT_LT(fit.error_after, fit.error_before);
    // A printed section row starts with its zero-based index and the type name, so this looks for
    // the first fitted section's type taken from kEqTypeNames.
    EXPECT_NE(r.out.find("0 " + std::string(dsp::kEqTypeNames[static_cast<int>(fit.sections[0].type)])),
              std::string::npos)
        << r.out;
}

TEST(AutoEqCli, RefusalsWriteNothing) {
    test::TempDir dir;
    // A two-point measurement from 100 Hz to 5 kHz, too narrow for the fit; the case that uses it
    // expects an error mentioning "covers".
    test::write_file(dir.file("short.txt"), "100 0\n5000 1\n");
    const std::string design = kExamples + "/default.dsp", meas = kExamples + "/measurement.txt";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* words;
    };
    // Status 2 marks an unusable argument and status 1 a file that cannot be read; `words` is a
    // fragment the error message must contain.
    const std::vector<Case> cases = {
        {"range below 10 Hz", {"--measurement", meas, "--block", "global", "--range", "5:20000"}, 2, "10 Hz"},
        {"range unreadable", {"--measurement", meas, "--block", "global", "--range", "low"}, 2, "LOW:HIGH"},
        {"unknown block", {"--measurement", meas, "--block", "voicing"}, 2, "block"},
        {"no sections", {"--measurement", meas, "--block", "global", "--sections", "0"}, 2, "at least 1"},
        {"measurement too narrow", {"--measurement", dir.file("short.txt"), "--block", "global"}, 2, "covers"},
        {"missing measurement", {"--measurement", dir.file("none.txt"), "--block", "global"}, 1, "none.txt"},
        {"missing target", {"--measurement", meas, "--block", "global", "--target", dir.file("t.txt")}, 1, "t.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The design and the output flag are the same for every case, so the table holds only the
        // arguments that differ.
        std::vector<std::string> args = {"autoeq", design};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", dir.file("out.dsp")});
        const auto r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
        // No case may create the output file; one that did would also make every later case fail
        // here.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.dsp")));
    }
}

}  // namespace
}  // namespace zent
