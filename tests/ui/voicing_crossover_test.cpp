// The voicing and crossover windows driven through their real widgets.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include "dsp/coef_updates.h"
#include "dsp/crossover.h"
#include "dsp/voicing.h"
#include "editor_test_support.h"
#include "graphs/graphs.h"
#include "graphs/qt/export.h"
#include "graphs/qt/picture_widget.h"
#include "ui/crossover_form.h"
#include "ui/editor_rules.h"
#include "ui/voicing_main_form.h"

using namespace zent;
using namespace zent::ui;
using zent::test::child;
using zent::test::designedRecord;

namespace {

// Collects every item text of the box in index order; the tests compare the whole list, order
// included.
QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Designs the crossover afresh from the given values and compares each section s from kCrossFirst
// to kCrossLast of the table with element s-1 of the design. It stops at the first difference. The
// ch argument carries the characteristic index in every call here.
bool crossTableMatches(const CoefTable& table, std::uint8_t ch, std::uint8_t ord, std::uint8_t type, int freq,
                       double fs) {
    const auto secs = dsp::design_crossover(ch, ord, type, freq, fs);
    for (int s = kCrossFirst; s <= kCrossLast; ++s)
        if (table.section(s) != secs[static_cast<std::size_t>(s - 1)]) return false;
    return true;
}

}  // namespace

class VoicingCrossoverTest : public QObject {
    Q_OBJECT
private slots:
    // Each row picks a Butterworth order by index and gives the Linkwitz-Riley index and text
    // expected after switching back. For example, "main, order 3" picks index 2, which is "3" in
    // the list 1 to 8. Back on Linkwitz-Riley, whose list holds only 2, 4, 6 and 8, index 2 is
    // "6". Order 1 gives "2" at index 0, and order 8 stays "8" at index 3.
    void characteristicChangeKeepsOrConstrainsTheOrder_data() {
        QTest::addColumn<QString>("charBox");
        QTest::addColumn<QString>("ordBox");
        QTest::addColumn<int>("butterworthIndex");
        QTest::addColumn<int>("lrIndex");
        QTest::addColumn<QString>("lrOrder");
        QTest::newRow("main, order 8") << "Combo1" << "Combo2" << 7 << 3 << "8";
        QTest::newRow("main, order 3") << "Combo1" << "Combo2" << 2 << 2 << "6";
        QTest::newRow("line, order 8") << "Combo3" << "Combo4" << 7 << 3 << "8";
        QTest::newRow("line, order 1") << "Combo3" << "Combo4" << 0 << 0 << "2";
    }
    // Index 1 of the characteristic box is Butterworth and index 0 Linkwitz-Riley. Each switch
    // rebuilds the order list, so the order chosen under Butterworth has to be carried over into
    // the shorter list.
    void characteristicChangeKeepsOrConstrainsTheOrder() {
        QFETCH(QString, charBox);
        QFETCH(QString, ordBox);
        QFETCH(int, butterworthIndex);
        QFETCH(int, lrIndex);
        QFETCH(QString, lrOrder);
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Crossoverform form(rec, mod);
        auto* ch = child<QComboBox>(form, charBox);
        auto* ord = child<QComboBox>(form, ordBox);
        QCOMPARE(items(ch), (QStringList{"Linkwitz-Riley", "Butterworth", "Bypass"}));

        ch->setCurrentIndex(1);
        QCOMPARE(items(ord), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        ord->setCurrentIndex(butterworthIndex);
        ch->setCurrentIndex(0);
        QCOMPARE(items(ord), (QStringList{"2", "4", "6", "8"}));
        QCOMPARE(ord->currentIndex(), lrIndex);
        QCOMPARE(ord->currentText(), lrOrder);

        // The row's box names which of the two channels' record fields and tables are checked.
        const bool main = charBox == "Combo1";
        // The record keeps the order as an index into the Linkwitz-Riley list, not as the order
        // itself. The table must have been redesigned with characteristic 0.
        QCOMPARE(int(main ? rec.Cross_ord_main : rec.Cross_ord_line), lrIndex);
        QCOMPARE(int(main ? rec.Cross_char_main : rec.Cross_char_line), 0);
        QVERIFY(main ? crossTableMatches(rec.Cross_main_v, 0, rec.Cross_ord_main, rec.Cross_type_main,
                                         rec.Cross_freq_main, rec.Fs)
                     : crossTableMatches(rec.Cross_line_v, 0, rec.Cross_ord_line, rec.Cross_type_line,
                                         rec.Cross_freq_line, rec.Fs));
    }

    // Typed text against the value kept. 19 is raised to 20, 30000 is lowered to 20000, and an
    // empty box gives 100. From "125.5" and "2000,7" only the whole number before the separator is
    // kept.
    void crossoverFrequencyBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("main 99") << "Txt_main_freq" << "99" << 99;
        QTest::newRow("main 19") << "Txt_main_freq" << "19" << 20;
        QTest::newRow("main empty") << "Txt_main_freq" << "" << 100;
        QTest::newRow("main above the top") << "Txt_main_freq" << "30000" << 20000;
        QTest::newRow("line 2500") << "Txt_line_freq" << "2500" << 2500;
        QTest::newRow("line point refused") << "Txt_line_freq" << "125.5" << 125;
        QTest::newRow("main comma refused") << "Txt_main_freq" << "2000,7" << 2000;
        QTest::newRow("line empty") << "Txt_line_freq" << "" << 100;
    }
    // Both crossover frequencies start at 1500. Only the edited channel may change, and its table
    // must then equal a fresh design at the stored frequency.
    void crossoverFrequencyBox() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        SetupRecord rec = designedRecord();
        rec.Cross_freq_main = 1500;
        rec.Cross_freq_line = 1500;
        ModuleValues mod;
        Crossoverform form(rec, mod);
        auto* text = child<QLineEdit>(form, box);
        QCOMPARE(text->text(), QString("1500"));
        zent::test::typeAndEnter(text, typed);
        QCOMPARE(text->text(), QString::number(stored));
        const bool main = box == "Txt_main_freq";
        QCOMPARE(int(main ? rec.Cross_freq_main : rec.Cross_freq_line), stored);
        QCOMPARE(int(main ? rec.Cross_freq_line : rec.Cross_freq_main), 1500);
        QVERIFY(main ? crossTableMatches(rec.Cross_main_v, rec.Cross_char_main, rec.Cross_ord_main,
                                         rec.Cross_type_main, stored, rec.Fs)
                     : crossTableMatches(rec.Cross_line_v, rec.Cross_char_line, rec.Cross_ord_line,
                                         rec.Cross_type_line, stored, rec.Fs));
    }

    // Combo6 holds the Line type. Its index goes straight into Cross_type_line, 0 being Highpass.
    void typeChangeAndInvertCheck() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Crossoverform form(rec, mod);
        auto* type = child<QComboBox>(form, "Combo6");
        QCOMPARE(items(type), (QStringList{"Highpass", "Lowpass"}));
        QCOMPARE(type->currentIndex(), int(rec.Cross_type_line));
        type->setCurrentIndex(0);
        QCOMPARE(int(rec.Cross_type_line), 0);

        auto* check = child<QCheckBox>(form, "Check_Invert_Cross");
        QCOMPARE(check->text(), QString("Invert Main on Graph"));
        auto* hint = child<QLabel>(form, "Label_Invert_Hint");
        QVERIFY(hint->text().isEmpty());
        // The click lands 4 pixels in from the left edge, on the box itself rather than its text,
        // and must set the record flag and show the hint.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        QVERIFY(rec.Check_Invert_Cross);
        QCOMPARE(hint->text(), QString("remember to invert phase in Line or Main Channel DSP"));
        // The graph now shows main minus line.
        QCOMPARE(graphs::picture_to_svg(child<graphs::PictureWidget>(form, "Pct_Crossover")->picture()),
                 graphs::picture_to_svg(graphs::draw_crossover_graph(rec.Cross_main_v, rec.Cross_line_v, true, 6,
                                                                     rec.Cross_bot, rec.Fs)));
        // Unchecking clears both the flag and the hint.
        check->setChecked(false);
        QVERIFY(!rec.Check_Invert_Cross);
        QVERIFY(hint->text().isEmpty());

        // Per the test, moving the range bar to -61 leaves Cross_bot at -66, and the range box
        // shows 72. The crossover form has no measurement range bar.
        auto* yrange = child<QScrollBar>(form, "VScroll_yrange");
        QCOMPARE(yrange->minimum(), -66);
        yrange->setValue(-61);
        QCOMPARE(rec.Cross_bot, std::int16_t(-66));
        QCOMPARE(child<QLineEdit>(form, "Txt_Yrange")->text(), QString("72"));
        QVERIFY(form.findChild<QWidget*>("VScroll_measrange") == nullptr);
    }

    // The controls must open on the record's values. Order index 4 shows "5", since the
    // Butterworth list starts at 1, and Combo5, the Main type, shows Lowpass at index 1.
    void crossoverOpensFromTheRecord() {
        SetupRecord rec = designedRecord();
        rec.Cross_char_main = 1;
        rec.Cross_ord_main = 4;
        rec.Cross_type_main = 1;
        rec.Check_Invert_Cross = true;
        ModuleValues mod;
        Crossoverform form(rec, mod);
        QCOMPARE(child<QComboBox>(form, "Combo1")->currentText(), QString("Butterworth"));
        QCOMPARE(child<QComboBox>(form, "Combo2")->currentText(), QString("5"));
        QCOMPARE(child<QComboBox>(form, "Combo5")->currentText(), QString("Lowpass"));
        QVERIFY(child<QCheckBox>(form, "Check_Invert_Cross")->isChecked());
        // The table is checked against a design with characteristic 1, order index 4 and type 1
        // taken from the record.
        QVERIFY(crossTableMatches(rec.Cross_main_v, 1, 4, 1, rec.Cross_freq_main, rec.Fs));
    }

    // Text typed into a voicing box, the text shown after Enter, and where the slider ends. Corner
    // values are held to 20000 at the top, a minus sign is dropped, and an empty box falls back to
    // 100 Hz low, 10000 Hz high or 0 dB. The gain slider stands at ten times the shown gain: -13
    // is held to -12, with the slider at -120.
    void voicingControls_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("slider");
        QTest::newRow("low corner above the top") << "Freqlow" << "25000" << "20000" << 20000;
        QTest::newRow("low corner empty") << "Freqlow" << "" << "100" << 100;
        QTest::newRow("high corner empty") << "Freqhigh" << "" << "10000" << 10000;
        QTest::newRow("high corner minus dropped") << "Freqhigh" << "-8000" << "8000" << 8000;
        QTest::newRow("gain below the bottom") << "G" << "-13" << "-12" << -120;
        QTest::newRow("gain empty") << "G" << "" << "0" << 0;
    }
    // Voicing type 1 is set first, so the sections are redesigned as that type after each entry.
    void voicingControls() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, slider);
        SetupRecord rec = designedRecord();
        rec.Eq_mainvoice_type_v[0] = 1;
        ModuleValues mod;
        Voicingmainform form(rec, mod);
        QCOMPARE(items(child<QComboBox>(form, "Combo_Eq_Ch")),
                 (QStringList{"Bypass", "Soft Voicing", "Hard Voicing"}));
        auto* text = child<QLineEdit>(form, "Txt_Ch_" + box);
        zent::test::typeAndEnter(text, typed);
        QCOMPARE(text->text(), shown);
        // Where the slider stands: hertz on a corner slider's scale.
        const int at = child<QSlider>(form, "HScroll_Ch_" + box)->value();
        // A corner slider's raw position is turned back into hertz through slider_value before
        // comparing; the gain slider's position is compared as it is.
        QCOMPARE(box == "G" ? at : int(slider_value(kVoicingLowField, at)), slider);
        const ParamArray& arr = box == "G" ? rec.Eq_mainvoice_gain_v
                                : box == "Freqlow" ? rec.Eq_mainvoice_freqlow_v
                                                   : rec.Eq_mainvoice_freqhigh_v;
        // The first element of the edited field must hold exactly the number shown in the box.
        QCOMPARE(arr[0], shown.toDouble());
        const auto rows = dsp::design_voicing(1, rec.Eq_mainvoice_gain_v[0], rec.Eq_mainvoice_freqlow_v[0],
                                              rec.Eq_mainvoice_freqhigh_v[0], rec.Fs);
        // Every voicing section must equal a fresh design from the record's type, gain and
        // corners.
        for (int s = 0; s < kVoicingSections; ++s)
            QCOMPARE(rec.Eq_mainvoice_v.section(s), rows[static_cast<std::size_t>(s)]);
    }

    // Worked steps: 296.48 goes to the nearer whole 296, and one step right gives 297. 2964.52
    // goes to 2965, and its step of 100 gives 3065.
    void voicingArrowStepFollowsTheSliderPosition() {
        SetupRecord rec = designedRecord();
        rec.Eq_mainvoice_freqlow_v[0] = 296.48;
        rec.Eq_mainvoice_freqhigh_v[0] = 2964.52;
        ModuleValues mod;
        Voicingmainform form(rec, mod);
        // An arrow press steps from the nearer whole hertz by its step.
        QTest::keyClick(child<QSlider>(form, "HScroll_Ch_Freqlow"), Qt::Key_Right);
        QCOMPARE(rec.Eq_mainvoice_freqlow_v[0], 297.0);
        QTest::keyClick(child<QSlider>(form, "HScroll_Ch_Freqhigh"), Qt::Key_Right);
        QCOMPARE(rec.Eq_mainvoice_freqhigh_v[0], 3065.0);
    }

    // The step depends on where the slider stands. From 2965 a left press subtracts 100 to reach
    // 2865, while from 2964 it subtracts 10 to reach 2954.
    void voicingSlidersAndType() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Voicingmainform form(rec, mod);
        auto* low = child<QSlider>(form, "HScroll_Ch_Freqlow");
        low->setValue(slider_position(kVoicingLowField, 2965));
        QCOMPARE(rec.Eq_mainvoice_freqlow_v[0], 2965.0);
        QTest::keyClick(low, Qt::Key_Left);
        QCOMPARE(rec.Eq_mainvoice_freqlow_v[0], 2865.0);
        low->setValue(slider_position(kVoicingLowField, 2964));
        QTest::keyClick(low, Qt::Key_Left);
        QCOMPARE(rec.Eq_mainvoice_freqlow_v[0], 2954.0);
        // The type box's index is stored as a double in the type field.
        child<QComboBox>(form, "Combo_Eq_Ch")->setCurrentIndex(2);
        QCOMPARE(rec.Eq_mainvoice_type_v[0], 2.0);
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Freqhigh")->toolTip(),
                 QString("High Corner Frequency (Hz) - keep around 5-20 kHz"));
        // Per the test, the voicing range bar starts at -18. Moving it to -17 leaves Voicing_bot
        // at -18, and the range box shows 24.
        auto* yrange = child<QScrollBar>(form, "VScroll_yrange");
        QCOMPARE(yrange->minimum(), -18);
        yrange->setValue(-17);
        QCOMPARE(rec.Voicing_bot, std::int16_t(-18));
        QCOMPARE(child<QLineEdit>(form, "Txt_Yrange")->text(), QString("24"));
    }
};

QTEST_MAIN(VoicingCrossoverTest)
#include "voicing_crossover_test.moc"
