// zentdsp-cli plot, run as a script would run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "files/setup_file.h"
#include "graphs/picture_query.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent::test {
namespace {

// Path of the command under test, fixed when this test is built; every run_program call in this
// file launches it.
const std::string kCli = ZENT_CLI_PATH;

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // The search restarts one character past each match, so overlapping matches count: "aa" in
    // "aaa" gives 2.
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1)) ++n;
    return n;
}

// A set-up file of the default design, or of an edited one.
std::string design_file(const TempDir& dir, bool edited = false) {
    const std::string path = dir.file(edited ? "edited.dsp" : "default.dsp");
    // save_setup_file returns an empty string on success and a reason otherwise; the two variants
    // use different names, so both can share one directory.
    const std::string why = files::save_setup_file(path, edited ? edited_record() : SetupRecord::defaults());
    if (!why.empty()) throw std::runtime_error(why);
    return path;
}

std::string plot_svg(const TempDir& dir, const std::string& dsp, const std::string& picture,
                     std::vector<std::string> extra = {}) {
    // Every call writes to the same plot.svg, so each result replaces the last one.
    const std::string out = dir.file("plot.svg");
    std::vector<std::string> args{"plot", dsp, "--picture", picture, "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = run_program(kCli, args);
    // A failed run returns its exit status and stderr in place of the SVG text; callers tell the
    // two apart by the "<?xml" prefix.
    if (r.status != 0) return "exit " + std::to_string(r.status) + ": " + r.err;
    return read_file(out);
}

TEST(PlotCommand, WritesEveryPictureAsSvgAndPng) {
    TempDir dir;
    const std::string dsp = design_file(dir);
    const char* names[] = {"total", "main-total", "line-total", "global", "crossover", "main-driver",
                           "line-driver", "voicing", "global-mini", "crossover-mini", "main-driver-mini",
                           "line-driver-mini", "voicing-mini"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string svg = dir.file(std::string(name) + ".svg");
        const auto r = run_program(kCli, {"plot", dsp, "--picture", name, "--out", svg});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = read_file(svg);
        // rfind starting at position 0 can only match at the very start, so this checks that the
        // text begins with the XML declaration.
        EXPECT_EQ(text.rfind("<?xml", 0), 0u);
        EXPECT_NE(text.find("</svg>"), std::string::npos);
        EXPECT_GE(count(text, "<polyline stroke=\"#64ff64\""), 1u);  // a green curve
    }
    const std::string png = dir.file("total.png");
    const auto r = run_program(kCli, {"plot", dsp, "--picture", "total", "--out", png});
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the extension of --out differs from the SVG runs; the first eight bytes must be the
    // standard PNG signature.
    EXPECT_EQ(read_file(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(r.err, "");
}

// The picture is drawn from the file: an edited design changes the curves
// (the grid and labels stay), and the right driver side is its own table.
TEST(PlotCommand, DrawsTheDesignOfTheFile) {
    TempDir dir;
    const std::string plain = design_file(dir);
    const std::string edited = design_file(dir, true);
    for (const char* name : {"total", "global", "crossover", "main-driver", "main-total", "line-driver-mini"}) {
        SCOPED_TRACE(name);
        const std::string a = plot_svg(dir, plain, name);
        const std::string b = plot_svg(dir, edited, name);
        ASSERT_NE(a.rfind("<?xml", 0), std::string::npos) << a;
        ASSERT_NE(b.rfind("<?xml", 0), std::string::npos) << b;
        // The curves must change with the design while the number of text labels stays the same.
        EXPECT_NE(a, b);
        EXPECT_EQ(count(a, "<text"), count(b, "<text"));
    }
    // Only the left main driver is edited, and the edited design unlinks.
    EXPECT_NE(plot_svg(dir, edited, "main-driver"), plot_svg(dir, edited, "main-driver", {"--side", "right"}));
    EXPECT_EQ(plot_svg(dir, plain, "main-driver"), plot_svg(dir, plain, "main-driver", {"--side", "right"}));
}

TEST(PlotCommand, Failures) {
    TempDir dir;
    const std::string dsp = design_file(dir);
    // Three bytes that cannot be read as a set-up file.
    write_file(dir.file("broken.dsp"), std::string("\x12\x01\x02", 3));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Here exit status 2 goes with bad arguments (unknown picture, extension or side, or no --out)
    // and 1 with a file that cannot be read or written.
    const Case cases[] = {
        {{"plot", dsp, "--picture", "nonsense", "--out", dir.file("a.svg")}, 2},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("a.bmp")}, 2},
        {{"plot", dsp, "--picture", "total"}, 2},
        {{"plot", dir.file("missing.dsp"), "--picture", "total", "--out", dir.file("a.svg")}, 1},
        {{"plot", dir.file("broken.dsp"), "--picture", "total", "--out", dir.file("a.svg")}, 1},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("a.svg"), "--side", "middle"}, 2},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("no/such/folder/a.svg")}, 1},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("pipe.svg")}, 1},
    };
    // The FIFO is made before the loop so the last case meets an existing pipe at the output path
    // and must fail with status 1.
    ASSERT_EQ(::mkfifo(dir.file("pipe.svg").c_str(), 0600), 0);
    for (const Case& c : cases) {
        const auto r = run_program(kCli, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[2] << " " << r.err;
        EXPECT_NE(r.err, "");
        // Each failure must print a message of exactly one line.
        EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
    }
    struct stat st {};
    // lstat does not follow links, so this confirms pipe.svg is still the FIFO and was not
    // replaced by a regular file or a link.
    ASSERT_EQ(::lstat(dir.file("pipe.svg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// File names are bytes: names that are not valid UTF-8 are written as given.
TEST(PlotCommand, WritesToTheNameExactlyAsGiven) {
    // The last name also checks that an upper-case extension is accepted.
    const char* const names[] = {"caf\xE9.svg", "\xFF\xFE.png", "mixed-\xC3\xA9-\xE9.svg", "\xC3.SVG"};
    for (const char* name : names) {
        // A fresh directory per name keeps the listing to the set-up file and the one output.
        TempDir dir;
        const std::string dsp = design_file(dir);
        const auto r = run_program(kCli, {"plot", dsp, "--picture", "total", "--out", dir.file(name)});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> files;
        // On POSIX filename().string() keeps the raw bytes, so the comparison below is byte for
        // byte.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        std::vector<std::string> want{"default.dsp", name};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(files, want);
    }
}

}  // namespace
}  // namespace zent::test
