// zentdsp-cli predict prints what the core predicts, and refuses bad input
// with the documented exit status.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "dsp/prediction.h"
#include "files/measurement.h"
#include "files/setup_file.h"
#include "support/run_program.h"

namespace zent {
namespace {

// Joins the examples directory fixed at build time with a file name, so the CLI run and the
// in-process core read the same files.
std::string example(const char* name) { return std::string(ZENT_EXAMPLES_DIR) + "/" + name; }

// Runs the predict command on the two-way setup with both driver measurements. Extra options go
// after the fixed ones, and the exit status, stdout and stderr are captured.
test::ProgramResult predict(std::vector<std::string> extra) {
    std::vector<std::string> args{"predict", example("two-way.dsp"), "--main", example("main-driver.frd"), "--line",
                                  example("line-driver.frd")};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::run_program(ZENT_CLI_PATH, args);
}

// What the core itself predicts and proposes for one side: the reference the CLI output must
// match.
struct Core {
    dsp::SidePrediction p;
    dsp::AlignmentProposal a;
};

// Repeats in process what the CLI does with the same three files. The setup is loaded over the
// defaults, each measurement's points become a driver measurement, and both the prediction and the
// alignment proposal are computed. EXPECT is used because gtest's ASSERT macros need a void
// function.
Core core(stage::Side side) {
    SetupRecord rec = SetupRecord::defaults();
    EXPECT_TRUE(files::load_setup_file(example("two-way.dsp"), rec).ok);
    const auto m = files::driver_measurement(files::read_measurement_file(example("main-driver.frd")).points);
    const auto l = files::driver_measurement(files::read_measurement_file(example("line-driver.frd")).points);
    return {dsp::predict_side(rec, side, &m, &l), dsp::propose_alignment(rec, side, &m, &l)};
}

TEST(PredictCli, TextAgreesWithTheCore) {
    const auto r = predict({"--side", "right", "--align"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Core c = core(stage::Side::Right);
    const auto db = dsp::level_dB(c.p.sum);
    const auto deg = dsp::phase_deg(c.p.sum);
    std::istringstream in(r.out);
    std::string line;
    std::size_t i = 0;
    std::vector<std::string> align;
    // Lines starting with "align " are set aside. Every other line must be exactly three numbers:
    // the frequency, level in dB and phase in degrees of the summed response, in sweep order.
    // Equality is exact, so the printed numbers must read back as the same doubles.
    while (std::getline(in, line)) {
        if (line.rfind("align ", 0) == 0) {
            align.push_back(line);
            continue;
        }
        const auto row = test::number_rows(line).at(0);
        ASSERT_EQ(row.size(), 3u);
        // Stops before indexing past the core's sweep if the CLI prints more rows.
        ASSERT_LT(i, c.p.freq.size());
        EXPECT_EQ(row[0], c.p.freq[i]);
        EXPECT_EQ(row[1], db[i]);
        EXPECT_EQ(row[2], deg[i]);
        ++i;
    }
    // Also fails when rows are missing at the end.
    EXPECT_EQ(i, c.p.freq.size());
    // Five align lines are expected, but only the first two, the delay in samples and the
    // polarity, are compared.
    ASSERT_EQ(align.size(), 5u);
    EXPECT_EQ(align[0], "align line_delay_samples " + std::to_string(c.a.line_delay));
    EXPECT_EQ(align[1], std::string("align line_polarity ") + (c.a.line_inverted ? "inverted" : "normal"));
}

TEST(PredictCli, JsonAgreesWithTheCore) {
    const auto r = predict({"--json", "--align"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // No --side was passed, so the reference is the left side, and the JSON must name it.
    const Core c = core(stage::Side::Left);
    EXPECT_EQ(j["side"], "left");
    EXPECT_EQ(j["minimum_phase"]["main"], false);
    ASSERT_EQ(j["sum"].size(), c.p.freq.size());
    // Spot-checks sweep point 100: each "sum" entry is an array whose element 1 is the level in
    // dB.
    EXPECT_EQ(j["sum"][100][1].get<double>(), dsp::level_dB(c.p.sum)[100]);
    EXPECT_EQ(j["alignment"]["line_delay_samples"], c.a.line_delay);
    EXPECT_EQ(j["alignment"]["spread_after_dB"].get<double>(), c.a.after_spread_dB);
    EXPECT_LT(c.a.after_spread_dB, 2.0);
    // Without --align, nothing in the output may contain "align".
    EXPECT_FALSE(predict({}).out.find("align") != std::string::npos);
}

TEST(PredictCli, DrawsThePicture) {
    test::TempDir dir;
    // Each of the three views must write an SVG file.
    for (const char* view : {"magnitude", "phase", "delay"}) {
        const std::string out = dir.file(std::string(view) + ".svg");
        const auto r = predict({"--align", "--out", out, "--view", view});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(test::read_file(out).find("<svg"), std::string::npos) << view;
    }
    // An unknown view name is a usage error, exit status 2.
    EXPECT_EQ(predict({"--out", dir.file("x.svg"), "--view", "colour"}).status, 2);
}

TEST(PredictCli, RefusesBadInput) {
    test::TempDir dir;
    test::write_file(dir.file("falling.frd"), "* x\n100 1 0\n50 1 0\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 1 means a bad or missing file, and the message names the file. Status 2 means a
    // command-line error such as a missing --line or an unknown side.
    const std::vector<Case> cases = {
        {{"predict", example("two-way.dsp"), "--main", dir.file("falling.frd"), "--line", example("line-driver.frd")},
         1,
         "line 3: the frequency 50 Hz does not rise"},
        {{"predict", example("two-way.dsp"), "--main", dir.file("none.frd"), "--line", example("line-driver.frd")},
         1,
         "none.frd"},
        {{"predict", example("broken.dsp"), "--main", example("main-driver.frd"), "--line", example("line-driver.frd")},
         1,
         "broken.dsp"},
        {{"predict", example("two-way.dsp"), "--main", example("main-driver.frd")}, 2, "--line"},
        {{"predict", example("two-way.dsp"), "--main", example("main-driver.frd"), "--line", example("line-driver.frd"),
          "--side", "middle"},
         2,
         "middle"},
    };
    for (const Case& c : cases) {
        const auto r = test::run_program(ZENT_CLI_PATH, c.args);
        // Both the status and the stderr text must match; the expected words come first in the
        // failure message.
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace zent
