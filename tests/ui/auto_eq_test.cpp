// "Auto EQ" from the equalizer windows: the fit runs without freezing the
// window, changes nothing until Apply, applies what the core fit gives,
// honours and marks locked sections, and can be cancelled.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include "dsp/autoeq.h"
#include "dsp/section.h"
#include "editor_test_support.h"
#include "files/measurement.h"
#include "ui/auto_eq_dialog.h"
#include "ui/equalizer_main_form.h"
#include "ui/global_equalizer_form.h"

using namespace zent;
using namespace zent::ui;
using zent::test::child;
using zent::test::designedRecord;

namespace {

// Imports the example measurement into the record as "Read ATB" does.
void importExample(SetupRecord& rec) {
    // On failure QVERIFY records it and returns from this helper only, so the calling test goes
    // on.
    const files::LoadResult r = files::import_measurement_file(ZENT_EXAMPLES_DIR "/measurement.txt", rec);
    QVERIFY(r.ok);
}

// The record's measurement arrays run from index 1 to Meas_count; index 0 is not used.
dsp::Curve recordMeasurement(const SetupRecord& rec) {
    dsp::Curve c;
    for (int i = 1; i <= rec.Meas_count; ++i) {
        c.freq.push_back(rec.Meas_Freq_P[static_cast<std::size_t>(i)]);
        c.dB.push_back(rec.Meas_Gain_P[static_cast<std::size_t>(i)]);
    }
    return c;
}

bool waitForFit(AutoEqDialog& d) {
    // The spy exists before the click, so a fitFinished emitted during the click is still caught;
    // false means no signal within 30 seconds.
    QSignalSpy spy(&d, &AutoEqDialog::fitFinished);
    child<QPushButton>(d, "Cmd_Fit")->click();
    return spy.wait(30000);
}

}  // namespace

class AutoEqTest : public QObject {
    Q_OBJECT
private slots:
    // The hook runs while the dialog is open, so everything checked inside it happens before the
    // dialog returns.
    void fitAppliesOnlyOnApplyAndMatchesTheCore() {
        SetupRecord rec = designedRecord();
        importExample(rec);
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        const SetupRecord opened = rec;
        std::optional<dsp::FitResult> fitted;
        form.setAutoEqHook([&](AutoEqDialog& d) {
            child<QSpinBox>(d, "Text_Sections")->setValue(4);
            QVERIFY(waitForFit(d));
            QVERIFY(d.result());
            fitted = d.result();
            QCOMPARE(rec, opened);  // nothing changes before Apply
            QVERIFY(child<QLabel>(d, "Label_Error")->text().contains("after"));
            child<QPushButton>(d, "Cmd_Apply")->click();
        });
        form.openAutoEq();
        QVERIFY(fitted);

        // A reference fit with the same section count and rate, no locks, and the sections as they
        // were when the window opened must give exactly what the dialog applied.
        dsp::FitOptions o;
        o.sections = 4;
        o.fs = rec.Fs;
        const dsp::FitBlock global{dsp::EqBlock::Global, false};
        SetupRecord openedCopy = opened;
        const dsp::FitResult want = dsp::fit_block(recordMeasurement(rec), {}, dsp::read_block(openedCopy, global), o);
        QCOMPARE(fitted->sections, want.sections);
        // The fit has to at least halve the error, e.g. 6 dB before needs under 3 dB after.
        QVERIFY(want.error_after < want.error_before / 2);
        // Each of the kGlobalSections sections is checked in frequency, gain and in the
        // coefficients designed from its type, frequency, gain and Q at rec.Fs.
        for (int i = 0; i < kGlobalSections; ++i) {
            const auto& s = want.sections[static_cast<std::size_t>(i)];
            QCOMPARE(rec.Eq_glob_freq_v[i], s.freq);
            QCOMPARE(rec.Eq_glob_gain_v[i], s.gain);
            QCOMPARE(rec.Eq_glob_v.section(i), dsp::design_section(s.type, s.freq, s.gain, s.Q, rec.Fs));
        }
        // The window shows the applied values at once.
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Fr_0")->text(), QString::number(want.sections[0].freq));
    }

    void closingWithoutApplyChangesNothing() {
        SetupRecord rec = designedRecord();
        importExample(rec);
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        const SetupRecord opened = rec;
        form.setAutoEqHook([&](AutoEqDialog& d) {
            QVERIFY(waitForFit(d));
            child<QPushButton>(d, "Cmd_Close")->click();
        });
        form.openAutoEq();
        QCOMPARE(rec, opened);
    }

    void lockedSectionsAreKeptAndMarked() {
        SetupRecord rec = designedRecord();
        importExample(rec);
        rec.side = true;
        ModuleValues mod;
        Equalizermainform form(rec, mod);
        // The main driver block with its flag set, matching rec.side = true above.
        const dsp::FitBlock block{dsp::EqBlock::MainDriver, true};
        const auto before = dsp::read_block(rec, block);
        form.setAutoEqHook([&](AutoEqDialog& d) {
            child<QCheckBox>(d, "Check_Lock_1")->setChecked(true);
            QVERIFY(waitForFit(d));
            child<QPushButton>(d, "Cmd_Apply")->click();
        });
        form.openAutoEq();
        const auto after = dsp::read_block(rec, block);
        // Locked section 1 keeps its values while the block as a whole still changes.
        QCOMPARE(after[1], before[1]);
        QVERIFY(after != before);
        QCOMPARE(child<QLabel>(form, "Label_Lock_1")->text(), QString("Locked"));
        QVERIFY(child<QLabel>(form, "Label_Lock_0")->text().isEmpty());
        QVERIFY(form.autoEqLocks()[1]);
    }

    void cancelStopsTheFitAndFitNeedsAMeasurement() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        std::vector<bool> locks;
        // No measurement has been imported yet, so Fit must stay disabled.
        AutoEqDialog noMeasurement(rec, mod, {dsp::EqBlock::Global, false}, locks);
        QVERIFY(!child<QPushButton>(noMeasurement, "Cmd_Fit")->isEnabled());
        QVERIFY(!noMeasurement.loadMeasurementFile("/nonexistent/measurement.txt"));
        // A failed load names the file in the error text.
        QVERIFY(child<QLabel>(noMeasurement, "Label_Error")->text().contains("measurement.txt"));

        importExample(rec);
        AutoEqDialog d(rec, mod, {dsp::EqBlock::Global, false}, locks);
        QSignalSpy spy(&d, &AutoEqDialog::fitFinished);
        d.startFit();
        QVERIFY(d.running());
        // A cancelled fit still ends with fitFinished and leaves a result.
        d.cancelFit();
        QVERIFY(spy.wait(30000));
        QVERIFY(!d.running());
        QVERIFY(d.result());
    }

    void refusedOptionsSayWhy() {
        SetupRecord rec = designedRecord();
        importExample(rec);
        ModuleValues mod;
        // Every global section locked leaves nothing to fit, so startFit refuses at once without
        // running.
        std::vector<bool> locks(kGlobalSections, true);
        AutoEqDialog d(rec, mod, {dsp::EqBlock::Global, false}, locks);
        d.startFit();
        QVERIFY(!d.running());
        QVERIFY(child<QLabel>(d, "Label_Error")->text().contains("no free section"));
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(AutoEqTest)
#include "auto_eq_test.moc"
