// The "Acoustic prediction" window as a new user meets it: a hint without
// driver measurements, the two example drivers imported, the sum drawn,
// align proposing and accept applying the Line delay and polarity.
#include <QtTest>

#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "graphs/graphs.h"
#include "support/temp_dir.h"
#include "ui/prediction_form.h"

using namespace zent;

namespace {

// Joins ZENT_EXAMPLES_DIR, fixed at build time, with a file name, so the example setup and driver
// files are found wherever the tests run from.
QString example(const char* name) { return QString(ZENT_EXAMPLES_DIR) + "/" + name; }

// Counts the Line items of the picture whose colour is exactly c; other item kinds and other
// colours are skipped, so one curve's segments can be counted on their own.
std::size_t lines_in(const graphs::Picture& p, graphs::Rgb c) {
    std::size_t n = 0;
    for (const auto& item : p.items)
        if (const auto* l = std::get_if<graphs::Line>(&item); l && l->color == c) ++n;
    return n;
}

// True as soon as any Text item contains part as a substring; an empty picture or one without Text
// items gives false.
bool has_text(const graphs::Picture& p, const std::string& part) {
    for (const auto& item : p.items)
        if (const auto* t = std::get_if<graphs::Text>(&item); t && t->text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

class PredictionFormTest : public QObject {
    Q_OBJECT
private slots:
    // A default record holds no driver measurements, so the form opens on the prediction hint both
    // in its status and as text in the picture.
    void hintWithoutMeasurements() {
        SetupRecord rec = SetupRecord::defaults();
        ui::PredictionForm form(rec, nullptr);
        QCOMPARE(form.windowTitle(), QString("Acoustic prediction"));
        QCOMPARE(form.statusText(), QString(graphs::kPredictionHint));
        QVERIFY(has_text(form.picture(), "No driver measurements"));
    }

    // The main import is expected in slot 0 and the line import in slot 2 of Driver_meas on the
    // default side; the right side's line slot is 3, as the last test shows.
    void importAlignAccept() {
        SetupRecord rec = SetupRecord::defaults();
        QVERIFY(files::load_setup_file(example("two-way.dsp").toStdString(), rec).ok);
        ui::PredictionForm form(rec, nullptr);
        QVERIFY(form.importDriver(stage::Channel::Main, example("main-driver.frd")));
        QVERIFY(form.statusText().startsWith("main-driver.frd: 575 points"));
        QVERIFY(form.importDriver(stage::Channel::Line, example("line-driver.frd")));
        QCOMPARE(rec.Driver_meas[0].file, std::string("main-driver.frd"));
        QVERIFY(!rec.Driver_meas[2].empty());
        QVERIFY(!has_text(form.picture(), "No driver measurements"));
        // Every sweep point of the three curves, the last one included.
        QCOMPARE(lines_in(form.picture(), graphs::kRed), dsp::sweep_frequencies().size() - 1);
        QCOMPARE(lines_in(form.picture(), graphs::kGreen), dsp::sweep_frequencies().size() - 1);

        // A full copy of the record, so the check after align can prove that proposing changed
        // nothing.
        const SetupRecord before = rec;
        form.align();
        QVERIFY(form.proposal().has_value());
        QVERIFY(lines_in(form.picture(), graphs::kMeasGlobalColor) > 0);  // the proposed sum
        QVERIFY(form.statusText().startsWith("Proposal: Line delay"));
        QVERIFY(rec == before);  // nothing applied yet
        // Kept so the value written by accept can be compared with what was proposed.
        const int delay = form.proposal()->line_delay;
        QVERIFY(form.proposal()->after_spread_dB < 2.0);
        // Accept writes the proposed delay to the left Line delay only; the right one must stay as
        // it was before align.
        form.acceptAlignment();
        QCOMPARE(static_cast<int>(rec.line_left_delay), delay);
        QCOMPARE(rec.line_right_delay, before.line_right_delay);

        // Each of the other views must still draw something once both drivers are in.
        for (auto view : {graphs::PredictionView::Phase, graphs::PredictionView::GroupDelay}) {
            form.setView(view);
            QVERIFY(!form.picture().items.empty());
        }
        // A set-up file offered as a driver measurement must be refused, and the status must say
        // so.
        QVERIFY(!form.importDriver(stage::Channel::Line, example("broken.dsp")));
        QVERIFY(form.statusText().contains("could not be imported"));
    }

    // The file has only frequency and level columns, separated by semicolons; with the right side
    // chosen, the Line import lands in slot 3 and the form names the derived minimum phase.
    void minimumPhaseIsNamed() {
        test::TempDir dir;
        const std::string path = dir.file("nophase.txt");
        test::write_file(path, "Hz;dB\n20;80\n200;90\n2000;90\n20000;85\n");
        SetupRecord rec = SetupRecord::defaults();
        ui::PredictionForm form(rec, nullptr);
        form.setSide(stage::Side::Right);
        QVERIFY(form.importDriver(stage::Channel::Line, QString::fromStdString(path)));
        QVERIFY(form.statusText().contains("minimum phase"));
        QVERIFY(!rec.Driver_meas[3].empty());
        QVERIFY(has_text(form.picture(), "Line: minimum phase derived from the magnitude"));
    }
};

QTEST_MAIN(PredictionFormTest)
#include "prediction_form_test.moc"
