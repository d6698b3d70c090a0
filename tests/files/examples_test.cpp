// The sample files in examples/ do what the README says they do.
#include <gtest/gtest.h>

#include "dsp/coef_updates.h"
#include "files/measurement.h"
#include "files/setup_file.h"
#include "files/setup_json.h"
#include "support/temp_dir.h"

namespace zent {
namespace {

// Joins a name onto the examples directory, whose location the build passes in as
// ZENT_EXAMPLES_DIR.
std::string example(const char* name) { return std::string(ZENT_EXAMPLES_DIR) + "/" + name; }

TEST(Examples, SetupFilesLoadAndTheBrokenOneIsRefused) {
    for (const char* name : {"default.dsp", "edited.dsp"}) {
        // Each file is loaded into a fresh default record, so one file's values cannot carry over
        // into the next check.
        SetupRecord r = SetupRecord::defaults();
        const auto res = files::load_setup_file(example(name), r);
        EXPECT_TRUE(res.ok) << name << ": " << res.message;
    }
    SetupRecord r = SetupRecord::defaults();
    const auto res = files::load_setup_file(example("broken.dsp"), r);
    EXPECT_FALSE(res.ok);
    // The refusal must give its reason as well. The broken example has to fail because it is cut
    // short, not because of some other fault.
    EXPECT_NE(res.message.find("ends early"), std::string::npos) << res.message;
}

// The examples were made at 103760 Hz: designing their tables at that rate
// changes no bit, so loading and saving again gives the same bytes.
TEST(Examples, SetupFilesKeepTheirTablesAtTheirOwnRate) {
    for (const char* name : {"default.dsp", "edited.dsp"}) {
        SetupRecord r = SetupRecord::defaults();
        ASSERT_TRUE(files::load_setup_file(example(name), r).ok) << name;
        // A false result is taken here to mean that redesigning at the default rate changed
        // nothing. The byte comparison below depends on that.
        EXPECT_FALSE(dsp::design_tables_at(r, kFsDefault)) << name;
        // The re-encoded record must equal the file on disk byte for byte.
        EXPECT_EQ(files::encode_setup_file(r), test::read_file(example(name))) << name;
    }
}

TEST(Examples, EditedJsonMatchesEditedDsp) {
    SetupRecord from_json = SetupRecord::defaults();
    const auto j = files::setup_from_json(test::read_file(example("edited.json")), from_json);
    ASSERT_TRUE(j.ok) << j.message;
    SetupRecord from_dsp = SetupRecord::defaults();
    ASSERT_TRUE(files::load_setup_file(example("edited.dsp"), from_dsp).ok);
    // Comparing the JSON forms covers every field the JSON carries. The two loaders must agree on
    // all of them, not only on the two spot checks below.
    EXPECT_EQ(files::setup_to_json(from_json), files::setup_to_json(from_dsp));
    EXPECT_EQ(from_dsp.Eq_glob_type_v[0], 1.0);
    EXPECT_EQ(from_dsp.Eq_glob_gain_v[0], 3.0);
}

TEST(Examples, MeasurementsImport) {
    for (const char* name : {"measurement.txt", "rew-export.txt"}) {
        SetupRecord r = SetupRecord::defaults();
        const auto res = files::import_measurement_file(example(name), r);
        EXPECT_TRUE(res.ok) << name << ": " << res.message;
        EXPECT_TRUE(r.Meas_Read);
        EXPECT_GT(r.Meas_count, 20) << name;
        // In both measurement files, index 1 (not index 0) is expected to hold the 20 Hz point.
        EXPECT_EQ(r.Meas_Freq_P[1], 20.0) << name;
    }
}

}  // namespace
}  // namespace zent
