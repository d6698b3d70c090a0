// zentdsp-cli scan against the simulator playing several amplifiers on one
// pseudo-terminal.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ampsim_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

// One range case: the test-name suffix, the extra options, and the exact lines the scan must
// print.
struct ScanCase {
    const char* name;
    std::vector<std::string> range;
    std::vector<std::string> expected;
};

class ScanCli : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanCli, ListsExactlyTheAmplifiersThatAnswer) {
    // The amplifiers listed in the expected lines are addresses 1, 2 and 7, all on this one
    // simulated port.
    test::AmpSim amp({"--baud", "115200", "--amplifiers", "3:1,3:2,5:7"});
    test::TempDir dir;
    // The settings file lives in a fresh temporary directory, so each scan starts from none.
    std::vector<std::string> args{"scan", "--port", amp.port(), "--speed", "115200", "--settings",
                                  dir.file("setup.ini")};
    args.insert(args.end(), GetParam().range.begin(), GetParam().range.end());
    const auto r = test::run_program(ZENT_CLI_PATH, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Rows are tab-separated with the address first, in address order. An empty range prints one
    // notice line and still exits 0.
    EXPECT_EQ(test::output_lines(r.out), GetParam().expected);
}

// The last argument names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ScanCli,
    ::testing::Values(
        ScanCase{"Whole", {}, {"1\tRQX 740\t10\t0.0\t-", "2\tRQX 740\t10\t0.0\t-", "7\tRQXI 740\t10\t0.0\t-"}},
        ScanCase{"Part", {"--from", "2", "--to", "7"}, {"2\tRQX 740\t10\t0.0\t-", "7\tRQXI 740\t10\t0.0\t-"}},
        ScanCase{"Empty", {"--from", "10", "--to", "20"}, {"no amplifier answered"}}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

// Only the status request goes to a silent address; the release request goes
// only to the amplifiers that answered it.
TEST(ScanCliRecord, ReleaseIsAskedOnlyOfAmplifiersThatAnswered) {
    test::AmpSim amp({"--baud", "115200", "--amplifiers", "3:1,5:7"});
    test::TempDir dir;
    const auto r = test::run_program(ZENT_CLI_PATH, {"scan", "--port", amp.port(), "--speed", "115200", "--from",
                                                     "0", "--to", "9", "--settings", dir.file("setup.ini")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> release_requests;
    // Character 9 onwards of a frame holds "44" for a release request, and characters 3 to 4 hold
    // the address. Addresses 0 to 9 are scanned, but only 01 and 07 may be asked for release.
    for (const auto& frame : amp.recorded())
        if (frame.size() >= 11 && frame.substr(9, 2) == "44") release_requests.push_back(frame.substr(3, 2));
    EXPECT_EQ(release_requests, (std::vector<std::string>{"01", "07"}));
}

}  // namespace
}  // namespace zent
