// zentdsp-cli export, import and response, run as a script would run them.
#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <sstream>

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "files/setup_file.h"
#include "support/run_program.h"

namespace zent {
namespace {

// Runs the built command-line program at ZENT_CLI_PATH and captures its exit status, standard
// output and standard error.
test::ProgramResult cli(const std::vector<std::string>& args) { return test::run_program(ZENT_CLI_PATH, args); }

// Response lines: frequency, Main L, Main R, Line L, Line R.
std::vector<std::vector<double>> rows(const std::string& out) { return test::number_rows(out); }

// Returns the row whose first column is closest to f. On a tie the earlier row stays, because the
// comparison is strict. Example: rows at 10, 12.5 and 16 Hz with f = 13 give the 12.5 Hz row. An
// empty input gives an empty vector.
std::vector<double> row_near(const std::vector<std::vector<double>>& rs, double f) {
    std::vector<double> best;
    for (const auto& r : rs)
        if (best.empty() || std::fabs(r[0] - f) < std::fabs(best[0] - f)) best = r;
    return best;
}

// A refusal must exit with the given status and print nothing on standard output. It must also
// write exactly one newline-ended line on standard error, and that line must contain the given
// text.
void expect_one_line_failure(const test::ProgramResult& r, int status, const std::string& says) {
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
}

// The walk of a new user: default design to JSON, a parametric section at
// 1 kHz raised by 3 dB by hand, imported, and the bump seen in the response.
TEST(FilesCli, HandEditedJsonShowsItsBumpInTheResponse) {
    test::TempDir dir;
    // An empty JSON object imports as the default design, so this file becomes the flat baseline.
    test::write_file(dir.file("empty.json"), "{}\n");
    ASSERT_EQ(cli({"import", dir.file("empty.json"), "-o", dir.file("default.dsp")}).status, 0);
    // The encoded setup file is expected to be exactly 4514 bytes long.
    EXPECT_EQ(test::read_file(dir.file("default.dsp")).size(), 4514u);

    const auto exported = cli({"export", dir.file("default.dsp")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // ordered_json keeps the key order of the export, so the edited dump keeps the same layout.
    auto j = nlohmann::ordered_json::parse(exported.out);
    // Only the third global_eq entry is changed. The rest of the export is written back as it
    // came.
    j["global_eq"][2]["type"] = "Parametric";
    j["global_eq"][2]["frequency_Hz"] = 1000;
    j["global_eq"][2]["gain_dB"] = 3;
    test::write_file(dir.file("bump.json"), j.dump(2));
    const auto imported = cli({"import", dir.file("bump.json"), "-o", dir.file("bump.dsp")});
    ASSERT_EQ(imported.status, 0) << imported.err;

    const auto flat = cli({"response", dir.file("default.dsp")});
    const auto bump = cli({"response", dir.file("bump.dsp")});
    ASSERT_EQ(flat.status, 0) << flat.err;
    ASSERT_EQ(bump.status, 0) << bump.err;
    // Both responses must use the same frequency grid, so rows can be paired by position. The grid
    // starts at 10 Hz and has five columns, as described above.
    const auto f = rows(flat.out), b = rows(bump.out);
    ASSERT_EQ(f.size(), b.size());
    ASSERT_EQ(f.front().size(), 5u);
    EXPECT_EQ(f.front()[0], 10.0);
    // At 1 kHz, all four outputs must rise by about 3 dB. At 100 Hz and 10 kHz, more than three
    // octaves away, they must rise by less than 1 dB.
    for (double at : {1000.0, 100.0, 10000.0}) {
        const auto fr = row_near(f, at), br = row_near(b, at);
        for (std::size_t out = 1; out <= 4; ++out) {
            // Levels are in dB, so the bump is a plain difference between the two runs.
            const double lift = br[out] - fr[out];
            if (at == 1000.0)
                EXPECT_NEAR(lift, 3.0, 0.1) << "output " << out;
            else
                EXPECT_LT(lift, 1.0) << "output " << out << " at " << at << " Hz";
        }
    }
    // Exported again, the file shows the edit.
    const auto again = nlohmann::ordered_json::parse(cli({"export", dir.file("bump.dsp")}).out);
    EXPECT_EQ(again["global_eq"][2]["type"], "Parametric");
    EXPECT_EQ(again["global_eq"][2]["gain_dB"], 3.0);
}

TEST(FilesCli, ResponseUsesTheGivenSampleRate) {
    test::TempDir dir;
    // Only the main crossover frequency is set, so the response holds a filter whose shape depends
    // on the sample rate.
    test::write_file(dir.file("x.json"), R"({"crossovers": {"main": {"frequency_Hz": 1000}}})");
    ASSERT_EQ(cli({"import", dir.file("x.json"), "-o", dir.file("x.dsp")}).status, 0);
    const auto a = cli({"response", dir.file("x.dsp")});
    const auto c = cli({"response", dir.file("x.dsp"), "--fs", "97656"});
    ASSERT_EQ(c.status, 0) << c.err;
    // The rate must change the numbers but not the number of rows.
    EXPECT_NE(a.out, c.out);
    EXPECT_EQ(rows(a.out).size(), rows(c.out).size());
}

TEST(FilesCli, RefusalsGiveOneClearLineAndTheirStatus) {
    test::TempDir dir;
    test::write_file(dir.file("empty.json"), "{}");
    ASSERT_EQ(cli({"import", dir.file("empty.json"), "-o", dir.file("good.dsp")}).status, 0);
    const std::string good = test::read_file(dir.file("good.dsp"));
    // Cutting the file to 3000 of its 4514 bytes makes a file that ends early.
    test::write_file(dir.file("cut.dsp"), good.substr(0, 3000));
    std::string v17 = good;
    // Setting the first byte to 17 must produce the version refusal, not a read error.
    v17[0] = 17;
    test::write_file(dir.file("v17.dsp"), v17);
    // This JSON object is never closed.
    test::write_file(dir.file("bad.json"), "{\"outputs\": {\n");
    // A gain of 40 dB lies outside the -12 to 12 range the import checks.
    test::write_file(dir.file("range.json"), R"({"voicing": {"gain_dB": 40}})");

    expect_one_line_failure(cli({"export", dir.file("cut.dsp")}), 1, "could not be read: it ends early");
    expect_one_line_failure(cli({"response", dir.file("cut.dsp")}), 1, "could not be read");
    expect_one_line_failure(cli({"export", dir.file("v17.dsp")}), 1, "File not valid for this version.");
    expect_one_line_failure(cli({"export", dir.file("missing.dsp")}), 1, "missing.dsp");
    expect_one_line_failure(cli({"import", dir.file("bad.json"), "-o", dir.file("o.dsp")}), 1, "not valid JSON");
    expect_one_line_failure(cli({"import", dir.file("range.json"), "-o", dir.file("o.dsp")}), 1,
                            "voicing, \"gain_dB\": 40 is outside -12 to 12");
    // Saving into a directory that does not exist must fail without crashing.
    expect_one_line_failure(cli({"import", dir.file("empty.json"), "-o", dir.file("no/such/dir.dsp")}), 1,
                            "could not be saved");
    // None of the failed imports above may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.dsp")));
    // Leaving out -o is a usage error, so the status is 2 rather than 1.
    expect_one_line_failure(cli({"import", dir.file("empty.json")}), 2, "output");
    // Errors of the JSON reader name the file.
    test::write_file(dir.file("huge.json"), R"({"voicing": {"gain_dB": 1e400}})");
    // 1e400 is beyond the range of a double. The reader's message must be prefixed with the file
    // name.
    expect_one_line_failure(cli({"import", dir.file("huge.json"), "-o", dir.file("o.dsp")}), 1,
                            dir.file("huge.json") + ": not valid JSON: number overflow");
    test::write_file(dir.file("twice.json"), R"({"voicing": {"gain_dB": 1}, "voicing": {}})");
    // A key given twice is refused; the later value does not silently win.
    expect_one_line_failure(cli({"import", dir.file("twice.json"), "-o", dir.file("o.dsp")}), 1,
                            dir.file("twice.json") + ": not valid JSON: the key \"voicing\" is given twice");
    // A rate of zero is a usage error, so the status is 2.
    expect_one_line_failure(cli({"response", dir.file("good.dsp"), "--fs", "0"}), 2, "--fs");
}

// Files that are not regular files are neither opened for ever nor replaced.
TEST(FilesCli, PipesAndDevicesAreRefusedAndLeftAsTheyAre) {
    test::TempDir dir;
    test::write_file(dir.file("empty.json"), "{}");
    // This named pipe has no writer, so a plain open for reading would wait.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The link points at a file that does not exist.
    std::filesystem::create_symlink(dir.file("nowhere.dsp"), dir.file("dangling.dsp"));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case names its command, its arguments and the phrase the one-line refusal must contain.
    // All of them must exit with status 1.
    const Case cases[] = {
        // Reading from a pipe with no writer used to block for ever.
        {{"export", dir.file("fifo")}, "a pipe"},
        {{"response", dir.file("fifo")}, "a pipe"},
        {{"import", dir.file("fifo"), "-o", dir.file("o.dsp")}, "a pipe"},
        {{"export", "/dev/zero"}, "a device"},
        // Saving used to rename a new file over them.
        {{"import", dir.file("empty.json"), "-o", dir.file("fifo")}, "a pipe"},
        {{"import", dir.file("empty.json"), "-o", "/dev/null"}, "a device"},
        {{"import", dir.file("empty.json"), "-o", dir.file("dangling.dsp")}, "symbolic link to nothing"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the command and its first argument.
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        expect_one_line_failure(cli(c.args), 1, c.says);
    }
    // lstat examines the entry itself, so the check confirms the FIFO is still a FIFO and was not
    // replaced.
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // /dev/null must still be a character device after the attempt to save over it.
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // The dangling link must still be a link, and saving through it must not have created its
    // target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.dsp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere.dsp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.dsp")));
}

TEST(FilesCli, EveryCommandHasHelp) {
    for (const char* c : {"export", "import", "response"}) {
        const auto r = cli({c, "--help"});
        EXPECT_EQ(r.status, 0) << c;
        // Each help text is expected to mention FILE.
        EXPECT_NE(r.out.find("FILE"), std::string::npos) << c;
    }
}

}  // namespace
}  // namespace zent
