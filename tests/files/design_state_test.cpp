// A design as one value: what an undo step or an A/B slot keeps, how a change
// is named, and where the autosave goes.
#include <gtest/gtest.h>

#include <functional>

#include "dsp/coef_updates.h"
#include "files/design_state.h"
#include "files/setup_file.h"

namespace zent::files {
namespace {

// The defaults with every table designed by design_all, used as the common starting record for the
// tests below.
SetupRecord designed() {
    SetupRecord rec = SetupRecord::defaults();
    dsp::design_all(rec, 0);
    return rec;
}

TEST(DesignState, KeepsWhatTheFileLeavesOutAndNotTheWorkingValues) {
    SetupRecord rec = designed();
    rec.main_left_gain = 4.5;
    rec.mute_line_right = true;
    rec.volume = 321;
    const DesignState kept = capture_design(rec);

    SetupRecord other = designed();
    // These working values are changed before the restore, so that the checks below can show a
    // DesignState neither holds nor overwrites them.
    other.Fs = kFsSlow;
    other.MainEq_bot = -30;
    ASSERT_TRUE(restore_design(kept, other));
    EXPECT_EQ(other.main_left_gain, 4.5);
    EXPECT_TRUE(other.mute_line_right);
    EXPECT_EQ(other.volume, 321);
    EXPECT_EQ(other.Fs, kFsSlow);      // working values stay
    EXPECT_EQ(other.MainEq_bot, -30);
    // Capturing the restored record again gives an equal state, so capture and restore round-trip
    // every kept field.
    EXPECT_EQ(capture_design(other), kept);
}

TEST(DesignState, BrokenBytesLeaveTheRecordAlone) {
    SetupRecord rec = designed();
    const SetupRecord before = rec;
    DesignState broken = capture_design(rec);
    // Cutting the file bytes to 10 makes the restore fail; the volume is changed too, and the
    // record must still equal its earlier copy in every field.
    broken.file.resize(10);
    broken.volume = 5;
    EXPECT_FALSE(restore_design(broken, rec));
    EXPECT_EQ(rec, before);
}

TEST(DesignState, ChangesAreNamedForTheUndoMenu) {
    struct Case {
        const char* name;
        std::function<void(SetupRecord&)> change;
    };
    const Case cases[] = {
        {"Main Left gain", [](SetupRecord& r) { r.main_left_gain = 1; }},
        {"Line Right delay", [](SetupRecord& r) { r.line_right_delay = 10; }},
        {"Main Right polarity", [](SetupRecord& r) { r.main_right_pol = true; }},
        {"Line Left mute", [](SetupRecord& r) { r.mute_line_left = true; }},
        {"Main link", [](SetupRecord& r) { r.main_link = !r.main_link; }},
        {"mono mode", [](SetupRecord& r) { r.mono_mode = MonoMode::DualRight; }},
        {"crossover", [](SetupRecord& r) { r.Cross_freq_line = 300; }},
        {"Global equalizer", [](SetupRecord& r) { r.Eq_glob_v.at(0, 3) = 2.0; }},
        {"Main Right driver equalizer", [](SetupRecord& r) { r.Eq_main_right_gain_v[1] = 3.0; }},
        {"Voicing equalizer", [](SetupRecord& r) { r.Eq_mainvoice_gain_v[0] = 3.0; }},
        {"Main Left gain, Line Right gain",
         [](SetupRecord& r) {
             r.main_left_gain = 1;
             r.line_right_gain = 2;
         }},
        {"change", [](SetupRecord& r) { r.Fs = kFsSlow; }},  // no part of the design
    };
    // Each case changes its own copy of the same designed record, so each name comes from a single
    // change.
    const SetupRecord before = designed();
    for (const Case& c : cases) {
        SetupRecord after = before;
        c.change(after);
        // Several changed fields are joined with ", "; a difference outside the design, here Fs,
        // is named just "change".
        EXPECT_EQ(describe_change(before, after), c.name);
    }
}

TEST(DesignState, AutosaveFolderFollowsXdgDataHome) {
    // A non-empty data home gets zentdsp appended to it. An empty or null one falls back to
    // home/.local/share/zentdsp. With both null, the result is an empty string.
    EXPECT_EQ(autosave_folder("/data", "/home/u"), "/data/zentdsp");
    EXPECT_EQ(autosave_folder("", "/home/u"), "/home/u/.local/share/zentdsp");
    EXPECT_EQ(autosave_folder(nullptr, "/home/u"), "/home/u/.local/share/zentdsp");
    EXPECT_EQ(autosave_folder(nullptr, nullptr), "");
}

}  // namespace
}  // namespace zent::files
