// zentdsp-cli filters import / export, run as a script would run them.
#include <gtest/gtest.h>

#include "support/run_program.h"

namespace zent {
namespace {

// Runs the built program at ZENT_CLI_PATH and captures its status and output.
test::ProgramResult cli(const std::vector<std::string>& args) { return test::run_program(ZENT_CLI_PATH, args); }
std::string example(const std::string& name) { return std::string(ZENT_EXAMPLES_DIR) + "/" + name; }

// Each example into the global equalizer, then the block written back as
// REW and imported again: the same sections, an empty report.
TEST(FiltersCli, ExamplesImportWithTheirReportAndTheBlockComesBackUnchanged) {
    // report_lines is the exact number of report lines printed on standard output for each
    // example. These match the report sizes the library-level test expects for the same files.
    const struct {
        const char* file;
        const char* format;  // "" lets the command tell the format from the file
        int report_lines;
    } cases[] = {{"filters-rew.txt", "", 1}, {"filters-apo.txt", "apo", 3}, {"filters-camilladsp.yml", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        std::vector<std::string> args = {"filters", "import", example("default.dsp"), "--block", "global",
                                         "--from", example(c.file), "-o", dir.file("out.dsp")};
        // Only the APO file gets an explicit --format. The other two rely on the command guessing
        // the format.
        if (*c.format) args.insert(args.end(), {"--format", c.format});
        const auto r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.report_lines) << r.out;
        // The report must begin with "line ", meaning each entry is tied to a line of the source
        // file.
        EXPECT_EQ(r.out.rfind("line ", 0), 0u) << r.out;

        // The imported block is exported in each of the three formats and imported again into the
        // default design. No report may appear, and the responses must agree.
        for (const char* format : {"rew", "apo", "camilladsp"}) {
            const auto e = cli({"filters", "export", dir.file("out.dsp"), "--block", "global", "--format", format, "-o",
                                dir.file(std::string("global.") + format)});
            ASSERT_EQ(e.status, 0) << e.err;
            const auto back = cli({"filters", "import", example("default.dsp"), "--block", "global", "--format", format,
                                   "--from", dir.file(std::string("global.") + format), "-o", dir.file("back.dsp")});
            ASSERT_EQ(back.status, 0) << back.err;
            // An empty report means every exported section mapped back without adjustment.
            EXPECT_EQ(back.out, "") << format;
            const auto a = cli({"response", dir.file("out.dsp")}), b = cli({"response", dir.file("back.dsp")});
            const auto ra = test::number_rows(a.out), rb = test::number_rows(b.out);
            ASSERT_EQ(ra.size(), rb.size());
            for (std::size_t i = 0; i < ra.size(); ++i) {
                // Only 20 Hz to 20 kHz is compared. Outside that band, differences between the two
                // designs are not checked.
                if (ra[i][0] < 20 || ra[i][0] > 20000) continue;
                // Columns 1 to 4 are the four outputs. Each must agree within 0.1 dB.
                for (std::size_t k = 1; k < 5; ++k) EXPECT_NEAR(ra[i][k], rb[i][k], 0.1) << format << " " << ra[i][0];
            }
        }
    }
}

TEST(FiltersCli, WholeDesignExportsAndTheirRefusals) {
    test::TempDir dir;
    for (const char* format : {"camilladsp", "biquads"}) {
        // The whole design is exported at 48000 Hz, and that rate must appear somewhere in the
        // written text.
        const auto r = cli({"filters", "export", example("edited.dsp"), "--format", format, "--fs", "48000", "-o", dir.file(format)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(test::read_file(dir.file(format)).find("48000"), std::string::npos);
    }
    // This file is just over 1 MiB, so it exceeds the size limit for filter files.
    test::write_file(dir.file("huge.txt"), std::string((1u << 20) + 10, '#'));
    // A file that holds only a comment gives the "holds no filter" refusal.
    test::write_file(dir.file("none.txt"), "# nothing here\n");
    // The cases mix status 2 usage errors with status 1 refusals of files. The usage errors are
    // rew without --block, an unknown format, a negative rate and an unknown block name. Only the
    // blocks listed in the usage message are accepted.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"filters", "export", example("edited.dsp"), "--format", "rew", "-o", dir.file("x")}, 2, "name it with --block"},
        {{"filters", "export", example("edited.dsp"), "--format", "wav", "-o", dir.file("x")}, 2, "--format must be one of"},
        {{"filters", "export", example("edited.dsp"), "--format", "biquads", "--fs", "-5", "-o", dir.file("x")}, 2, "--fs"},
        {{"filters", "import", example("default.dsp"), "--block", "middle", "--from", dir.file("none.txt"), "-o", dir.file("x")}, 2,
         "--block must be one of"},
        {{"filters", "import", example("default.dsp"), "--block", "global", "--from", dir.file("none.txt"), "-o", dir.file("x")}, 1,
         "refused: it holds no filter."},
        {{"filters", "import", example("default.dsp"), "--block", "global", "--from", dir.file("huge.txt"), "-o", dir.file("x")}, 1,
         "cannot be read: it is larger than"},
        {{"filters", "import", example("broken.dsp"), "--block", "global", "--from", example("filters-apo.txt"), "-o", dir.file("x")}, 1,
         "broken.dsp"},
    };
    // Every case must print exactly one line on standard error and exit with its status.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // No refused command may create the output file x.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

}  // namespace
}  // namespace zent
