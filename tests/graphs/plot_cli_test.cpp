// zentdsp-cli plot, run as a script would run it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent::test {
namespace {

const std::string kCli = ZENT_CLI_PATH;

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1)) ++n;
    return n;
}

// A set-up file to plot.
std::string design_file(const TempDir& dir) {
    const std::string path = dir.file("design.dsp");
    write_file(path, std::string("\x12", 1));
    return path;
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
        EXPECT_EQ(text.rfind("<?xml", 0), 0u);
        EXPECT_NE(text.find("</svg>"), std::string::npos);
        EXPECT_GE(count(text, "<polyline stroke=\"#64ff64\""), 1u);  // a green curve
    }
    const std::string png = dir.file("total.png");
    const auto r = run_program(kCli, {"plot", dsp, "--picture", "total", "--out", png});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(r.err, "");
}

TEST(PlotCommand, Failures) {
    TempDir dir;
    const std::string dsp = design_file(dir);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"plot", dsp, "--picture", "nonsense", "--out", dir.file("a.svg")}, 2},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("a.bmp")}, 2},
        {{"plot", dsp, "--picture", "total"}, 2},
        {{"plot", dir.file("missing.dsp"), "--picture", "total", "--out", dir.file("a.svg")}, 1},
        {{"plot", dsp, "--picture", "total", "--out", dir.file("no/such/folder/a.svg")}, 1},
    };
    for (const Case& c : cases) {
        const auto r = run_program(kCli, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[2] << " " << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
    }
}

}  // namespace
}  // namespace zent::test
