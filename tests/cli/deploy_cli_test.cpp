// zentdsp-cli deploy against the simulator playing three amplifiers of two
// products that run at different rates (2 and 3) on one pseudo-terminal, with
// one address of the venue absent.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/ampsim_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

// The frames a download of `file` to `address` consists of, designed at the
// rate of `product`, as `zentdsp-cli frames` prints them.
std::vector<std::string> planned_frames(const std::string& file, int address, int product, int preset = 0) {
    // Asks the tool itself for the frames, so the expected sequence uses the tool's own framing; a
    // preset is passed only when positive, and 0 leaves the command's default.
    std::vector<std::string> args{"frames", file, "--address", std::to_string(address), "--product",
                                  std::to_string(product)};
    if (preset > 0) args.insert(args.end(), {"--preset", std::to_string(preset)});
    const auto r = test::run_program(ZENT_CLI_PATH, args);
    if (r.status != 0) throw std::runtime_error(r.err);
    // Each output line is one frame written as text.
    return test::output_lines(r.out);
}

// The frames the simulator received that were addressed to `address`.
std::vector<std::string> frames_to(const test::AmpSim& amp, int address) {
    // The address as two uppercase hex digits; three chars leave room for the terminator.
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02X", address);
    std::vector<std::string> out;
    // With each byte spelled as two hex digits and one separator, characters 3 and 4 are a frame's
    // second byte, the address low byte.
    for (const auto& f : amp.recorded())
        if (f.substr(3, 2) == byte) out.push_back(f);
    return out;
}

// True when `part` appears in `whole` as one unbroken run.
bool contains_run(const std::vector<std::string>& whole, const std::vector<std::string>& part) {
    // std::search needs the planned frames adjacent and in order; other frames, such as status
    // requests, may come before or after the run.
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// Each test gets a fresh simulator and temporary directory; SetUp copies both example designs
// there so the venue can name them by bare file name.
class DeployCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(ZENT_EXAMPLES_DIR) + "/default.dsp", dir.file("default.dsp"));
        std::filesystem::copy_file(std::string(ZENT_EXAMPLES_DIR) + "/edited.dsp", dir.file("edited.dsp"));
    }
    // The temporary stream is flushed and closed at the end of the statement, so the venue file is
    // complete before deploy reads it.
    void write_venue(const std::string& text) { std::ofstream(venue) << text; }
    test::ProgramResult deploy(std::vector<std::string> extra = {}) {
        // Every run talks to the simulator's port at the speed given to the simulator, with its
        // settings file kept in the temporary directory.
        std::vector<std::string> args{"deploy", venue, "--port", amp.port(), "--speed", "115200", "--settings",
                                      dir.file("setup.ini")};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::run_program(ZENT_CLI_PATH, args);
    }
    nlohmann::json report() const {
        // The report lands beside the venue file under the venue's name with ".report.json".
        std::ifstream in(dir.file("venue.report.json"));
        return nlohmann::json::parse(in);
    }

    // The simulator plays product 2 at addresses 1 and 2 and product 3 at address 7; nothing
    // answers at address 9. `venue` is built from `dir`, so `dir` must stay declared before it.
    test::AmpSim amp{{"--baud", "115200", "--amplifiers", "2:1,2:2,3:7"}};
    test::TempDir dir;
    std::string venue = dir.file("venue.json");
};

// Address 1 names no product, 2 and 7 name the products they really are, and 9 has no amplifier.
constexpr const char* kVenue = R"({"amplifiers": [
  {"address": 1, "name": "Stage left top", "setup": "default.dsp"},
  {"address": 2, "name": "Stage right top", "setup": "edited.dsp", "product": 2},
  {"address": 7, "name": "Sub", "setup": "edited.dsp", "preset": 3, "product": 3},
  {"address": 9, "name": "Balcony", "setup": "default.dsp"}
]})";

TEST_F(DeployCli, EachAmplifierGetsItsOwnDesignAtItsRateAndTheAbsentOneIsNotFound) {
    write_venue(kVenue);
    const auto r = deploy();
    EXPECT_EQ(r.status, 1) << "the absent amplifier makes the run fail";

    // Address 1's entry names no product, yet its frames match a design at product 2, the product
    // the simulator plays there.
    EXPECT_TRUE(contains_run(frames_to(amp, 1), planned_frames(dir.file("default.dsp"), 1, 2)));
    EXPECT_TRUE(contains_run(frames_to(amp, 2), planned_frames(dir.file("edited.dsp"), 2, 2)));
    EXPECT_TRUE(contains_run(frames_to(amp, 7), planned_frames(dir.file("edited.dsp"), 7, 3, 3)));
    // The two products run at different rates: the same file gives other tables.
    EXPECT_NE(planned_frames(dir.file("edited.dsp"), 7, 2, 3), planned_frames(dir.file("edited.dsp"), 7, 3, 3));
    // Nothing but the status request goes to the absent address (the
    // simulator records only frames an amplifier of its line takes).
    EXPECT_TRUE(frames_to(amp, 9).empty());

    const auto rows = report().at("amplifiers");
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<std::string> outcomes{"done", "done", "done", "not found"};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].at("outcome"), outcomes[i]) << i;
    // The report's frame count for an amplifier equals the number of frames planned for it.
    EXPECT_EQ(rows[0].at("frames"), planned_frames(dir.file("default.dsp"), 1, 2).size());
    EXPECT_EQ(rows[0].at("product"), "Corv. mk III");
    EXPECT_EQ(rows[2].at("product"), "RQX 740");
    EXPECT_EQ(rows[3].at("product"), "");
    EXPECT_TRUE(std::filesystem::exists(dir.file("venue.report.txt")));
}

TEST_F(DeployCli, ProductOtherThanTheEntrysIsRefusedUnlessToldToContinue) {
    // The first entry claims product 5, but the amplifier at address 1 is a product 2.
    write_venue(R"({"amplifiers": [{"address": 1, "name": "Top", "setup": "default.dsp", "product": 5},
                                   {"address": 2, "name": "Top 2", "setup": "default.dsp"}]})");
    const auto refused = deploy();
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(report().at("amplifiers")[0].at("outcome"), "wrong product");
    EXPECT_EQ(report().at("amplifiers")[1].at("outcome"), "done") << "a refusal does not stop the others";
    EXPECT_EQ(frames_to(amp, 1).size(), 2u) << "status and release requests only";

    // The simulator keeps recording across runs in one test, so the forced run's frames are looked
    // for among all recorded ones; they match a design at product 2, the amplifier's real product,
    // not the entry's 5.
    const auto forced = deploy({"--continue-on-error"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(contains_run(frames_to(amp, 1), planned_frames(dir.file("default.dsp"), 1, 2)));
}

TEST_F(DeployCli, BadVenueIsRefusedBeforeAnythingIsSent) {
    // Two entries share address 1; the error must name the second one, and neither a frame nor a
    // report may come out.
    write_venue(R"({"amplifiers": [{"address": 1, "name": "A", "setup": "default.dsp"},
                                   {"address": 1, "name": "B", "setup": "edited.dsp"}]})");
    const auto r = deploy();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("B"), std::string::npos) << r.err;
    EXPECT_TRUE(amp.recorded().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("venue.report.json")));
}

TEST_F(DeployCli, OnlyFailedRerunsTheFailedEntriesAndKeepsTheOtherRows) {
    write_venue(kVenue);
    ASSERT_EQ(deploy().status, 1);
    // Frames recorded after the first run; the rerun must add none, since the only failed entry is
    // the absent address, which the simulator does not record.
    const auto before = amp.recorded().size();

    const auto rerun = deploy({"--only-failed"});
    EXPECT_EQ(rerun.status, 1);
    EXPECT_EQ(amp.recorded().size(), before) << "no amplifier that succeeded is addressed again";
    // Each failed entry is reported on standard error as "address N:", and only the failed ones
    // are attempted.
    EXPECT_NE(rerun.err.find("address 9:"), std::string::npos) << rerun.err;
    EXPECT_EQ(rerun.err.find("address 1:"), std::string::npos) << rerun.err;
    // The rerun's report keeps the earlier rows of the entries it skipped, so all four rows
    // remain.
    const auto rows = report().at("amplifiers");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].at("outcome"), "done");
    EXPECT_EQ(rows[3].at("outcome"), "not found");
}

TEST_F(DeployCli, OnlyFailedWithoutAnEarlierReportFails) {
    write_venue(kVenue);
    const auto r = deploy({"--only-failed"});
    EXPECT_EQ(r.status, 1);
    // Without a report from an earlier run there is nothing to select, and the run stops before
    // sending anything.
    EXPECT_NE(r.err.find("no earlier report"), std::string::npos) << r.err;
    EXPECT_TRUE(amp.recorded().empty());
}

}  // namespace
}  // namespace zent
