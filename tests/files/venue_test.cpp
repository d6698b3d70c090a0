/*
 * Tests load_venue, which reads a venue JSON file listing amplifiers by address, name and set-up
 * file, with an optional preset and product. It returns either a venue or an error string. The
 * fixture fills a temporary folder with two example set-up files, one in a subfolder, plus a
 * plain-text file. Each case then writes venue.json beside them, so setup paths resolve against
 * the venue file's folder. Every refusal must begin with the venue file's path and name the entry
 * at fault.
 */
#include "files/venue.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace zent::files {
namespace {

// A venue folder with two readable set-up files and one damaged one.
class VenueFiles : public ::testing::Test {
protected:
    // broken.dsp holds text that is not a set-up file, so a venue entry can point at a file that
    // exists but will not load.
    void SetUp() override {
        std::filesystem::copy_file(ZENT_EXAMPLES_DIR "/default.dsp", dir_.file("a.dsp"));
        std::filesystem::create_directory(dir_.path() / "sub");
        std::filesystem::copy_file(ZENT_EXAMPLES_DIR "/edited.dsp", dir_.file("sub/b.dsp"));
        test::write_file(dir_.file("broken.dsp"), "not a set-up file");
    }
    // Each call overwrites venue.json in the same folder, so the cases in one test can run one
    // after another.
    VenueLoad load(const std::string& text) {
        test::write_file(dir_.file("venue.json"), text);
        return load_venue(dir_.file("venue.json"));
    }
    test::TempDir dir_;
};

// "sub/b.dsp" must come back as a path under the temporary folder. An entry without a preset
// leaves the optional empty.
TEST_F(VenueFiles, ReadsEntriesWithSetupsRelativeToTheVenue) {
    const VenueLoad v = load(R"({"amplifiers": [
        {"address": 1, "name": "Stage left top", "setup": "a.dsp"},
        {"address": 7, "name": "Sub", "setup": "sub/b.dsp", "preset": 3, "product": 5}]})");
    ASSERT_TRUE(v.venue) << v.error;
    ASSERT_EQ(v.venue->amplifiers.size(), 2u);
    const VenueAmplifier& sub = v.venue->amplifiers[1];
    EXPECT_EQ(sub.address, 7);
    EXPECT_EQ(sub.name, "Sub");
    EXPECT_EQ(sub.setup_path, dir_.file("sub/b.dsp"));
    EXPECT_EQ(sub.preset, 3);
    EXPECT_EQ(sub.product, 5);
    EXPECT_FALSE(v.venue->amplifiers[0].preset);
}

TEST_F(VenueFiles, RefusesABadEntryNamingIt) {
    struct Case {
        const char* name;
        const char* text;
        const char* words;
    };
    // The rules checked: addresses are whole numbers from 0 to 99 and unique, and preset runs from
    // 1 to 7. Name and setup are required, the set-up file must exist and load, and only known
    // keys are allowed. An amplifiers list must be present and not empty.
    const std::vector<Case> cases = {
        {"duplicate address",
         R"({"amplifiers": [{"address": 1, "name": "A", "setup": "a.dsp"}, {"address": 1, "name": "B", "setup": "a.dsp"}]})",
         "entry 2 (\"B\"): address 1 is given twice"},
        {"address above 99", R"({"amplifiers": [{"address": 100, "name": "A", "setup": "a.dsp"}]})", "0 to 99"},
        {"negative address", R"({"amplifiers": [{"address": -1, "name": "A", "setup": "a.dsp"}]})", "0 to 99"},
        {"fractional address", R"({"amplifiers": [{"address": 1.5, "name": "A", "setup": "a.dsp"}]})", "0 to 99"},
        {"missing setup file", R"({"amplifiers": [{"address": 1, "name": "A", "setup": "none.dsp"}]})",
         "entry 1 (\"A\")"},
        {"unreadable setup file", R"({"amplifiers": [{"address": 1, "name": "A", "setup": "broken.dsp"}]})",
         "entry 1 (\"A\")"},
        {"no name", R"({"amplifiers": [{"address": 1, "setup": "a.dsp"}]})", "no name"},
        {"no setup", R"({"amplifiers": [{"address": 1, "name": "A"}]})", "names no set-up file"},
        {"preset 8", R"({"amplifiers": [{"address": 1, "name": "A", "setup": "a.dsp", "preset": 8}]})", "1 to 7"},
        {"unknown key", R"({"amplifiers": [{"address": 1, "name": "A", "setup": "a.dsp", "adress": 2}]})",
         "unknown key \"adress\""},
        {"empty list", R"({"amplifiers": []})", "empty"},
        {"no list", R"({"amps": []})", "no \"amplifiers\" list"},
        {"not JSON", "amplifiers: 1", "not a readable venue file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VenueLoad v = load(c.text);
        EXPECT_FALSE(v.venue);
        EXPECT_NE(v.error.find(c.words), std::string::npos) << v.error;
        // rfind from position 0 matches only at the start, so this checks that the message begins
        // with the venue file's path.
        EXPECT_EQ(v.error.rfind(dir_.file("venue.json"), 0), 0u) << "names the venue file: " << v.error;
    }
}

}  // namespace
}  // namespace zent::files
