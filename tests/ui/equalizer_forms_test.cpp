// The equalizer windows driven through their real widgets: typed numbers,
// sliders, type selectors, Copy L->R and the side a driver window edits.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>
#include <memory>

#include "dsp/coef_updates.h"
#include "dsp/section.h"
#include "editor_test_support.h"
#include "ui/equalizer_line_form.h"
#include "ui/equalizer_main_form.h"
#include "graphs/graphs.h"
#include "graphs/qt/export.h"
#include "graphs/qt/picture_widget.h"
#include "ui/editor_graph.h"
#include "ui/global_equalizer_form.h"
#include "ui/voicing_main_form.h"

using namespace zent;
using namespace zent::ui;
using zent::test::child;
using zent::test::designedRecord;

namespace {

// Fills a driver side with values that differ from the defaults.
void setDistinctSide(SetupRecord& rec, dsp::EqBlock block, bool right, double base) {
    // eq_arrays hands back pointers into the record for one block and side, so the writes below
    // change the record itself; a.sections is how many sections that block has.
    const dsp::EqArrays a = dsp::eq_arrays(rec, block, right);
    for (int i = 0; i < a.sections; ++i) {
        (*a.type)[i] = 1;
        (*a.freq)[i] = base + 100 * i;
        (*a.gain)[i] = -3 + 0.5 * i;
        (*a.Q)[i] = 1.5 + 0.1 * i;
        // The table section is redesigned from the values just written, so the parameters and the
        // table agree. The copy test compares both. With base 300, section 2 gets 500 Hz, -2 dB
        // and Q 1.7.
        a.table->set_section(i, dsp::design_section(1, (*a.freq)[i], (*a.gain)[i], (*a.Q)[i], rec.Fs));
    }
}

}  // namespace

// Each slot builds its own designed record and opens a window on it. The windows write the record
// directly, so every check reads the record or the window's controls by object name.
class EqualizerFormsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the control kind (the middle of the object name), the typed text, the text
    // shown after Enter, the slider position and the stored value. Gain and Q sliders count
    // tenths: 2.25 dB gives 22 and Q 2.5 gives 25. The frequency slider is compared in hertz.
    // Out-of-range values clamp, as -13 dB giving -12 shows. Letters and a minus in a Q box are
    // dropped. A separator in a frequency box stops the number, so "80.5" stores 80.
    void typedNumbersAreClampedAndMoveTheSlider_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("stored");
        QTest::newRow("frequency above the top") << "Fr" << "25000" << "20000" << 20000 << 20000.0;
        QTest::newRow("frequency below the bottom") << "Fr" << "5" << "20" << 20 << 20.0;
        QTest::newRow("frequency empty") << "Fr" << "" << "1000" << 1000 << 1000.0;
        QTest::newRow("frequency letters dropped") << "Fr" << "1x2k0" << "120" << 120 << 120.0;
        QTest::newRow("gain below the bottom") << "G" << "-13" << "-12" << -120 << -12.0;
        QTest::newRow("gain fraction") << "G" << "2.25" << "2.25" << 22 << 2.25;
        QTest::newRow("gain comma is a decimal separator") << "G" << "4,5" << "4.5" << 45 << 4.5;
        QTest::newRow("Q comma is a decimal separator") << "Q" << "2,5" << "2.5" << 25 << 2.5;
        QTest::newRow("frequency fraction refused") << "Fr" << "80.5" << "80" << 80 << 80.0;
        QTest::newRow("frequency comma refused") << "Fr" << "1000,5" << "1000" << 1000 << 1000.0;
        QTest::newRow("gain empty") << "G" << "" << "0" << 0 << 0.0;
        QTest::newRow("Q below the bottom") << "Q" << "0.05" << "0.1" << 1 << 0.1;
        QTest::newRow("Q above the top") << "Q" << "12" << "10" << 100 << 10.0;
        QTest::newRow("Q minus dropped") << "Q" << "-2" << "2" << 20 << 2.0;
        QTest::newRow("Q empty") << "Q" << "" << "1" << 10 << 1.0;
    }
    // Section 2 is used so that making it current can be told apart from the first section.
    void typedNumbersAreClampedAndMoveTheSlider() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, slider);
        QFETCH(double, stored);

        SetupRecord rec = designedRecord();
        rec.Eq_glob_type_v[2] = 1;  // parametric, so every value shapes the section
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        // Object names are built as prefix, kind and section index, e.g. "Txt_Ch_G_2".
        auto* box = child<QLineEdit>(form, "Txt_Ch_" + kind + "_2");
        zent::test::typeAndEnter(box, typed);

        QCOMPARE(box->text(), shown);
        // Where the slider stands: hertz on the frequency slider's scale.
        const int at = child<QSlider>(form, "HScroll_Ch_" + kind + "_2")->value();
        // The frequency slider's position is not in hertz, so slider_value turns it back into
        // hertz before comparing. Gain and Q positions are compared as they stand.
        QCOMPARE(kind == "Fr" ? int(slider_value(kFrequencyField, at)) : at, slider);
        // Picks the parameter array of the global block that matches the kind being typed.
        const ParamArray& arr = kind == "Fr" ? rec.Eq_glob_freq_v : kind == "G" ? rec.Eq_glob_gain_v : rec.Eq_glob_Q_v;
        QCOMPARE(arr[2], stored);
        // The section is designed from the stored values.
        QCOMPARE(rec.Eq_glob_v.section(2),
                 dsp::design_section(1, rec.Eq_glob_freq_v[2], rec.Eq_glob_gain_v[2], rec.Eq_glob_Q_v[2], rec.Fs));
        // Typing into a box of section 2 and pressing Enter makes section 2 the current one.
        QCOMPARE(form.currentSection(), 2);
    }

    // Pressing Enter in a number box must commit the value without acting as the dialog's default
    // button and closing the window.
    void enterDoesNotCloseTheWindow() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        form.show();
        // The window is shown and exposed first so that isVisible says something about the Enter
        // key.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* box = child<QLineEdit>(form, "Txt_Ch_G_0");
        box->setFocus();
        zent::test::typeAndEnter(box, "3");
        QVERIFY(form.isVisible());
        QCOMPARE(rec.Eq_glob_gain_v[0], 3.0);

        // A key without Enter changes nothing yet, but makes that section current.
        const SetupRecord before = rec;
        // A single key with no Enter gives focus to a section 4 box. It makes section 4 current
        // but writes nothing to the record.
        QTest::keyClick(child<QLineEdit>(form, "Txt_Ch_Q_4"), Qt::Key_5);
        QCOMPARE(form.currentSection(), 4);
        QVERIFY(rec == before);
    }

    // Pasting goes through the same filter as typing, on one clipboard text for two kinds of box.
    void pastedTextIsFilteredLikeTypedKeys() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        auto* freq = child<QLineEdit>(form, "Txt_Ch_Fr_0");
        auto* gain = child<QLineEdit>(form, "Txt_Ch_G_0");
        // "-4a.5 dB" holds a fraction. A gain box keeps "-4.5" after dropping the letters and the
        // blank, but a whole-number box refuses the whole text.
        QGuiApplication::clipboard()->setText("-4a.5 dB");
        for (QLineEdit* box : {freq, gain}) {
            box->clear();
            box->paste();
        }
        // A whole-number box refuses the pasted fraction as a whole.
        QCOMPARE(freq->text(), QString());
        QCOMPARE(freq->toolTip(), QString(NumberBox::kWholeNumbersOnly));
        QCOMPARE(gain->text(), QString("-4.5"));
        // A paste alone only fills the box; Enter is what writes -4.5 into the record.
        QTest::keyClick(gain, Qt::Key_Return);
        QCOMPARE(rec.Eq_glob_gain_v[0], -4.5);
        // With no separator the letters are just dropped, so "k250 Hz" becomes 250.
        QGuiApplication::clipboard()->setText("k250 Hz");
        freq->paste();
        QCOMPARE(freq->text(), QString("250"));
    }

    // A decimal separator typed into a whole-number box is refused where the
    // user can see it: the box keeps its text, its tool tip says why, and the
    // digits after it do not join the number.
    void wholeNumberBoxRefusesASeparatorVisibly_data() {
        // Both the point and the comma count as decimal separators.
        QTest::addColumn<QString>("separator");
        QTest::newRow("point") << ".";
        QTest::newRow("comma") << ",";
    }
    void wholeNumberBoxRefusesASeparatorVisibly() {
        QFETCH(QString, separator);
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        auto* freq = child<QLineEdit>(form, "Txt_Ch_Fr_3");
        // The box's usual tip is saved so the test can check that Enter brings it back.
        const QString plainTip = freq->toolTip();
        freq->selectAll();
        // selectAll first, so the typed "80" replaces the box's text instead of adding to it.
        QTest::keyClicks(freq, "80");
        QTest::keyClicks(freq, separator);
        QCOMPARE(freq->text(), QString("80"));
        QCOMPARE(freq->toolTip(), QString(NumberBox::kWholeNumbersOnly));
        // After a refused separator the next digit is ignored as well, so the text stays "80"
        // rather than becoming "805".
        QTest::keyClicks(freq, "5");
        QCOMPARE(freq->text(), QString("80"));
        QTest::keyClick(freq, Qt::Key_Return);
        QCOMPARE(rec.Eq_glob_freq_v[3], 80.0);
        // Committing with Enter clears the refusal and gives the box its usual tip again.
        QCOMPARE(freq->toolTip(), plainTip);
        // A new number types as usual.
        freq->selectAll();
        QTest::keyClicks(freq, "125");
        QCOMPARE(freq->text(), QString("125"));
    }

    // The arrow keys move the frequency by whole hertz as before, 1, 10 or
    // 100 Hz by where it stands, whatever the slider's scale.
    void frequencySliderArrowStep_data() {
        // The step depends on where the frequency stands. It is 1 Hz below 297, 10 Hz from 297 to
        // 2964 and 100 Hz from 2965 up. So 2965 goes up to 3065 and down to 2865. At the ends the
        // step clamps: up from 20000 stays 20000, and down from 20 stays 20.
        QTest::addColumn<int>("hertz");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::newRow("below 297 Hz") << 296 << 297 << 295;
        QTest::newRow("297 Hz") << 297 << 307 << 287;
        QTest::newRow("2964 Hz") << 2964 << 2974 << 2954;
        QTest::newRow("2965 Hz") << 2965 << 3065 << 2865;
        QTest::newRow("top") << 20000 << 20000 << 19900;
        QTest::newRow("bottom") << 20 << 21 << 20;
    }
    void frequencySliderArrowStep() {
        QFETCH(int, hertz);
        QFETCH(int, up);
        QFETCH(int, down);
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Equalizermainform form(rec, mod);
        auto* slider = child<QSlider>(form, "HScroll_Ch_Fr_5");
        // slider_position turns hertz into a slider position. Setting the slider writes the record
        // and the box, and makes section 5 current.
        slider->setValue(slider_position(kFrequencyField, hertz));
        QCOMPARE(rec.Eq_main_left_freq_v[5], double(hertz));
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Fr_5")->text(), QString::number(hertz));
        QCOMPARE(form.currentSection(), 5);
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(rec.Eq_main_left_freq_v[5], double(up));
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Fr_5")->text(), QString::number(up));
        // The slider is put back to the same start, so the Left step is measured from the same
        // hertz as the Right step.
        slider->setValue(slider_position(kFrequencyField, hertz));
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(rec.Eq_main_left_freq_v[5], double(down));
    }

    // A stored frequency between two whole hertz steps from the nearer one.
    void arrowStepFollowsTheSliderPosition_data() {
        // Each row shows that the step follows the nearer whole hertz. 296.48 is nearer 296, which
        // steps by 1 to 297. 2964.52 is nearer 2965, which steps by 100 to 3065.
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("up");
        QTest::newRow("just above 296.45 Hz") << 296.48 << 297.0;
        QTest::newRow("just below 2964.56 Hz") << 2964.52 << 3065.0;
    }
    void arrowStepFollowsTheSliderPosition() {
        QFETCH(double, stored);
        QFETCH(double, up);
        SetupRecord rec = designedRecord();
        rec.Eq_glob_freq_v[1] = stored;
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        auto* slider = child<QSlider>(form, "HScroll_Ch_Fr_1");
        // Building the window does not round the stored value onto the slider's whole-hertz grid.
        QCOMPARE(rec.Eq_glob_freq_v[1], stored);  // opening moves nothing
        // triggerAction with SingleStepAdd acts as a Right arrow key would, without needing focus.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(rec.Eq_glob_freq_v[1], up);
    }

    // Every frequency slider spends the same travel on each octave from
    // 20 Hz to 20 kHz; every whole hertz has a position of its own.
    void frequencySlidersAreLogarithmic_data() {
        // The same frequency scale is checked on the equalizer's slider and on both corner sliders
        // of the voicing window.
        QTest::addColumn<QString>("slider");
        QTest::newRow("equalizer") << "HScroll_Ch_Fr_1";
        QTest::newRow("voicing low corner") << "HScroll_Ch_Freqlow";
        QTest::newRow("voicing high corner") << "HScroll_Ch_Freqhigh";
    }
    void frequencySlidersAreLogarithmic() {
        QFETCH(QString, slider);
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        std::unique_ptr<QDialog> form;
        // The corner sliders belong to Voicingmainform, and the equalizer slider to
        // GlobalEqualizerform.
        if (slider != "HScroll_Ch_Fr_1")
            form = std::make_unique<Voicingmainform>(rec, mod);
        else
            form = std::make_unique<GlobalEqualizerform>(rec, mod);
        auto* s = child<QSlider>(*form, slider);
        // Each slider's number box has the same name with "HScroll" replaced by "Txt".
        auto* box = child<QLineEdit>(*form, QString(slider).replace("HScroll", "Txt"));
        // Moves the slider to a share of its travel, rounded to a whole position, and returns the
        // hertz the box then shows.
        const auto shownAt = [&](double share) {
            s->setValue(s->minimum() + static_cast<int>(std::lround(share * (s->maximum() - s->minimum()))));
            return box->text().toInt();
        };
        QCOMPARE(shownAt(0), 20);
        QCOMPARE(shownAt(1), 20000);
        // 632 is the whole part of the square root of 20 × 20000, about 632.46.
        QCOMPARE(shownAt(0.5), 632);  // the geometric middle of 20 Hz and 20 kHz
        // 20 Hz to 20 kHz spans three decades, so one third of the travel is 20 × 10 = 200 Hz and
        // two thirds is 2000 Hz.
        QCOMPARE(shownAt(1.0 / 3), 200);
        QCOMPARE(shownAt(2.0 / 3), 2000);
        // Each octave takes the same travel.
        const int octave = slider_position(kFrequencyField, 200) - slider_position(kFrequencyField, 100);
        QVERIFY(std::abs(slider_position(kFrequencyField, 10000) - slider_position(kFrequencyField, 5000) - octave) <=
                1);
        // Every whole hertz from 20 to 20000 must come back unchanged through position and value.
        // That means no two hertz share one position.
        for (int hz = 20; hz <= 20000; ++hz) {
            if (slider_value(kFrequencyField, slider_position(kFrequencyField, hz)) != hz)
                QFAIL(qPrintable(QString("%1 Hz has no position of its own").arg(hz)));
        }
    }

    // Gain and Q slider positions are tenths: -35 stores -3.5 dB and 7 stores Q 0.7. The boxes
    // show the same numbers.
    void gainAndQSlidersMapTenths() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        child<QSlider>(form, "HScroll_Ch_G_1")->setValue(-35);
        child<QSlider>(form, "HScroll_Ch_Q_1")->setValue(7);
        QCOMPARE(rec.Eq_glob_gain_v[1], -3.5);
        QCOMPARE(rec.Eq_glob_Q_v[1], 0.7);
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_G_1")->text(), QString("-3.5"));
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Q_1")->text(), QString("0.7"));
    }

    void typeChangeRedesignsTheSection() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        // Gain position 60 is 6 dB, the gain used in the expected design below.
        child<QSlider>(form, "HScroll_Ch_G_4")->setValue(60);
        auto* type = child<QComboBox>(form, "Combo_Eq_Ch_4");
        // The selector holds six types, and the index is stored as the type number, so index 3
        // (High-shelf) stores 3.
        QCOMPARE(type->count(), 6);
        QCOMPARE(type->itemText(3), QString("High-shelf"));
        type->setCurrentIndex(3);
        QCOMPARE(rec.Eq_glob_type_v[4], 3.0);
        // A new type alone redesigns the section from the stored frequency, gain and Q.
        QCOMPARE(rec.Eq_glob_v.section(4), dsp::design_section(3, rec.Eq_glob_freq_v[4], 6, rec.Eq_glob_Q_v[4], rec.Fs));
        QCOMPARE(form.currentSection(), 4);
    }

    // The inner block destroys the first window before a second one opens on the same record.
    void reopeningShowsWhatTheRecordHolds() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        {
            Equalizerlineform form(rec, mod);
            zent::test::typeAndEnter(child<QLineEdit>(form, "Txt_Ch_Fr_3"), "4321");
            // Index 2 is chosen as the type of section 3, so the reopened window must show it.
            child<QComboBox>(form, "Combo_Eq_Ch_3")->setCurrentIndex(2);
        }
        const SetupRecord afterEdit = rec;
        // The reopened window reads its text, slider and type from what the first window left in
        // the record.
        Equalizerlineform again(rec, mod);
        QCOMPARE(child<QLineEdit>(again, "Txt_Ch_Fr_3")->text(), QString("4321"));
        QCOMPARE(child<QSlider>(again, "HScroll_Ch_Fr_3")->value(), slider_position(kFrequencyField, 4321));
        QCOMPARE(child<QComboBox>(again, "Combo_Eq_Ch_3")->currentIndex(), 2);
        // Opening alone changes nothing in the record.
        QVERIFY(rec == afterEdit);
    }

    // A value off the slider grid is shown in the box as stored. The slider takes the nearest
    // position it can, and the record is not rewritten.
    void openingKeepsValuesOffTheSliderGrid() {
        SetupRecord rec = designedRecord();
        rec.Eq_glob_gain_v[0] = 1.25;  // as a set-up file may hold it
        rec.Eq_glob_freq_v[0] = 1000.5;
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        QCOMPARE(rec.Eq_glob_gain_v[0], 1.25);
        QCOMPARE(rec.Eq_glob_freq_v[0], 1000.5);
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_G_0")->text(), QString("1.25"));
        // 1.25 dB is 12.5 tenths, yet the slider sits at 12 while the record keeps 1.25.
        QCOMPARE(child<QSlider>(form, "HScroll_Ch_G_0")->value(), 12);
    }

    // The block is passed as an int and cast back in the test.
    void rightSideWindowLeavesTheLeftAlone_data() {
        QTest::addColumn<int>("block");
        QTest::newRow("main driver") << int(dsp::EqBlock::MainDriver);
        QTest::newRow("line driver") << int(dsp::EqBlock::LineDriver);
    }
    void rightSideWindowLeavesTheLeftAlone() {
        QFETCH(int, block);
        const auto b = static_cast<dsp::EqBlock>(block);
        SetupRecord rec = designedRecord();
        // With side set, the driver windows edit the right side, and their title ends in "Right".
        rec.side = true;
        const SetupRecord before = rec;
        ModuleValues mod;
        // Both driver windows share EqualizerFormBase, which gives editsRightSide.
        std::unique_ptr<EqualizerFormBase> form;
        if (b == dsp::EqBlock::MainDriver)
            form = std::make_unique<Equalizermainform>(rec, mod);
        else
            form = std::make_unique<Equalizerlineform>(rec, mod);
        QVERIFY(form->editsRightSide());
        QVERIFY(form->windowTitle().endsWith("Right"));

        child<QComboBox>(*form, "Combo_Eq_Ch_1")->setCurrentIndex(1);
        zent::test::typeAndEnter(child<QLineEdit>(*form, "Txt_Ch_G_1"), "6");
        zent::test::typeAndEnter(child<QLineEdit>(*form, "Txt_Ch_Fr_1"), "250");

        // eq_arrays with true reads the right-side arrays that the window should have changed.
        const dsp::EqArrays right = dsp::eq_arrays(rec, b, true);
        QCOMPARE((*right.gain)[1], 6.0);
        QCOMPARE((*right.freq)[1], 250.0);
        // The edited right section is designed from the typed 250 Hz and 6 dB with its own Q.
        QCOMPARE(right.table->section(1), dsp::design_section(1, 250, 6, (*right.Q)[1], rec.Fs));

        // The left side as it was before the window opened.
        auto leftOf = [b](SetupRecord r) {
            const dsp::EqArrays l = dsp::eq_arrays(r, b, false);
            return std::tuple{*l.gain, *l.Q, *l.freq, *l.type, *l.table};
        };
        QVERIFY(leftOf(rec) == leftOf(before));
        // A driver window must not touch the global block either.
        QVERIFY(rec.Eq_glob_v == before.Eq_glob_v);
    }

    // An answer copies when its first character is y or Y, as "yes" and "Yep" show. An empty
    // answer or one starting with a blank does not. A left-side window copies too.
    void copyLeftToRight_data() {
        QTest::addColumn<bool>("editRight");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("copies");
        QTest::newRow("right side, yes") << true << "yes" << true;
        QTest::newRow("right side, Y") << true << "Yep" << true;
        QTest::newRow("right side, no") << true << "no" << false;
        QTest::newRow("right side, empty or cancelled") << true << "" << false;
        QTest::newRow("left side, yes") << false << "yes" << true;
        QTest::newRow("left side, blank first") << false << " yes" << false;
    }
    void copyLeftToRight() {
        QFETCH(bool, editRight);
        QFETCH(QString, answer);
        QFETCH(bool, copies);
        SetupRecord rec = designedRecord();
        // Left and right get different values (bases 300 and 5000), so a copy can be seen in every
        // array.
        setDistinctSide(rec, dsp::EqBlock::MainDriver, false, 300);
        setDistinctSide(rec, dsp::EqBlock::MainDriver, true, 5000);
        rec.side = editRight;
        const SetupRecord before = rec;
        ModuleValues mod;
        zent::test::ScriptedPrompts prompts;
        prompts.answer = answer;
        Equalizermainform form(rec, mod);
        // setPrompts swaps the window's question and message boxes for the scripted ones, so no
        // modal box blocks the test.
        form.setPrompts(prompts);
        // Opening the window alone writes nothing.
        QVERIFY(rec == before);

        QTest::mouseClick(child<QPushButton>(form, "Cmd_Copy_LR"), Qt::LeftButton);
        // One click asks exactly one question, with "yes" preset in the box.
        QCOMPARE(prompts.questions, QStringList{"Do you want to copy all Left channel parameters to right channel?"});
        QCOMPARE(prompts.presets, QStringList{"yes"});

        if (copies) {
            QVERIFY(prompts.messages.isEmpty());
            QVERIFY(rec.Eq_main_right_gain_v == before.Eq_main_left_gain_v);
            QVERIFY(rec.Eq_main_right_Q_v == before.Eq_main_left_Q_v);
            QVERIFY(rec.Eq_main_right_freq_v == before.Eq_main_left_freq_v);
            QVERIFY(rec.Eq_main_right_type_v == before.Eq_main_left_type_v);
            QVERIFY(rec.Eq_main_right_v == before.Eq_main_left_v);
        } else {
            // A refused copy shows exactly one message and leaves the whole record as it was.
            QCOMPARE(prompts.messages, QStringList{"right channel parameters unchanged"});
            QVERIFY(rec == before);
        }
        // Whatever the answer, the left side is only read.
        QVERIFY(rec.Eq_main_left_v == before.Eq_main_left_v);
        QVERIFY(rec.Eq_main_left_freq_v == before.Eq_main_left_freq_v);

        // A window on the right side refreshes all eight sections; one on
        // the left side still shows the left values.
        const ParamArray& shownFreq = (editRight && !copies) ? before.Eq_main_right_freq_v : before.Eq_main_left_freq_v;
        for (int i = 0; i < kMainDriverSections; ++i) {
            const QString n = QString::number(i);
            QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Fr_" + n)->text(), QString::number(shownFreq[i]));
            QCOMPARE(child<QSlider>(form, "HScroll_Ch_Fr_" + n)->value(), slider_position(kFrequencyField, shownFreq[i]));
        }
        // After a copy, a right-side window makes section 0 current.
        if (copies && editRight) QCOMPARE(form.currentSection(), 0);
    }

    // The level scroll bar holds LineEq_bot from -48 to -6, and its box shows 12 minus that value:
    // -24 shows 36 and -18 shows 30.
    void rangeControlsWriteTheRecord() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Equalizerlineform form(rec, mod);
        auto* yrange = child<QScrollBar>(form, "VScroll_yrange");
        auto* yText = child<QLineEdit>(form, "Txt_Yrange");
        QCOMPARE(yrange->value(), int(rec.LineEq_bot));
        QCOMPARE(yText->text(), QString::number(12 - rec.LineEq_bot));
        QCOMPARE(yrange->minimum(), -48);
        QCOMPARE(yrange->maximum(), -6);

        yrange->setValue(-20);  // as a dragged thumb may leave it
        // A position between the allowed steps snaps: -20 becomes -24, which is what the record
        // stores.
        QCOMPARE(yrange->value(), -24);
        QCOMPARE(rec.LineEq_bot, std::int16_t(-24));
        QCOMPARE(yText->text(), QString("36"));
        yrange->setValue(-18);
        QCOMPARE(rec.LineEq_bot, std::int16_t(-18));
        QCOMPARE(yText->text(), QString("30"));

        // The measurement range runs from -80 to 20 and is written to measrange as it stands.
        auto* meas = child<QScrollBar>(form, "VScroll_measrange");
        QCOMPARE(meas->minimum(), -80);
        QCOMPARE(meas->maximum(), 20);
        meas->setValue(7);
        QCOMPARE(rec.measrange, std::int16_t(7));
        QCOMPARE(child<QLineEdit>(form, "Txt_measrange")->text(), QString("7"));
        // The line window's range controls must leave the main equalizer's bottom alone.
        QCOMPARE(rec.MainEq_bot, designedRecord().MainEq_bot);
    }

    // The main driver window has sections 0 to 7 and a Copy L->R button. The global window has
    // sections 0 to 5 and no copy button.
    void captionsAndTips() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        Equalizermainform form(rec, mod);
        QCOMPARE(child<QPushButton>(form, "Cmd_Close")->text(), QString("Close"));
        QCOMPARE(child<QPushButton>(form, "Cmd_Close")->toolTip(), QString("Close Window"));
        QCOMPARE(child<QPushButton>(form, "Cmd_Copy_LR")->text(), QString("Copy L->R"));
        QCOMPARE(child<QPushButton>(form, "Cmd_Copy_LR")->toolTip(),
                 QString("Copy coefficients from Left to Right Channel"));
        QCOMPARE(child<QLineEdit>(form, "Txt_Ch_Q_7")->toolTip(), QString("Filter Q (Bandwidth = 1/Q)"));
        QCOMPARE(child<QLineEdit>(form, "Text_cs_x")->toolTip(), QString("Click mouse over graph to show value"));
        QVERIFY(form.findChild<QWidget*>("Txt_Ch_Q_8") == nullptr);
        GlobalEqualizerform global(rec, mod);
        QVERIFY(global.findChild<QWidget*>("Cmd_Copy_LR") == nullptr);
        QVERIFY(global.findChild<QWidget*>("Txt_Ch_Q_5") != nullptr);
        QVERIFY(global.findChild<QWidget*>("Txt_Ch_Q_6") == nullptr);
    }

    void graphFollowsEditsAndReadsOutClicks() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* pct = child<graphs::PictureWidget>(form, "Pct_Eq");
        // The expected picture is drawn with the same graph function from the record and the
        // current section, so each check follows the latest edit.
        auto drawnNow = [&] {
            return graphs::draw_eq_graph(graphs::EqWindow::Global, rec.Eq_glob_v, form.currentSection(), 12,
                                         rec.GlobalEq_bot, rec.Fs, graphs::measurement_of(rec));
        };
        QCOMPARE(pct->picture().items.size(), drawnNow().items.size());

        child<QComboBox>(form, "Combo_Eq_Ch_3")->setCurrentIndex(1);
        zent::test::typeAndEnter(child<QLineEdit>(form, "Txt_Ch_G_3"), "9");
        QCOMPARE(form.currentSection(), 3);
        // The SVG text is compared because it catches a difference that an equal item count would
        // miss.
        QCOMPARE(graphs::picture_to_svg(pct->picture()), graphs::picture_to_svg(drawnNow()));

        // A left click reads out frequency and level and marks the point.
        auto* csx = child<QLineEdit>(form, "Text_cs_x");
        auto* csy = child<QLineEdit>(form, "Text_cs_y");
        // pointAt takes graph coordinates. This point reads out 10 Hz and 12 dB, and adds marker
        // items to the picture.
        form.graph()->pointAt(600, 200);
        QCOMPARE(csx->text(), QString("10 Hz"));
        QCOMPARE(csy->text(), QString("12 dB"));
        const std::size_t marked = pct->picture().items.size();
        QVERIFY(marked > drawnNow().items.size());
        // toWidget turns graph coordinates into widget pixels, so the click lands on a known point
        // of the graph.
        QTest::mouseClick(pct, Qt::LeftButton, {}, pct->toWidget(QPointF(6000, 3000)).toPoint());
        QVERIFY(csx->text().endsWith(" Hz") && csx->text() != "10 Hz");
        QVERIFY(csy->text().endsWith(" dB"));
        // A right click does not bring back the earlier 10 Hz read-out.
        QTest::mouseClick(pct, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(csx->text() != "10 Hz");

        // A redraw empties the read-out.
        child<QSlider>(form, "HScroll_Ch_Q_3")->setValue(20);
        QVERIFY(csx->text().isEmpty() && csy->text().isEmpty());
        QCOMPARE(graphs::picture_to_svg(pct->picture()), graphs::picture_to_svg(drawnNow()));
    }

    // Close hides the window and keeps every committed edit in the record.
    void closeKeepsEverything() {
        SetupRecord rec = designedRecord();
        ModuleValues mod;
        GlobalEqualizerform form(rec, mod);
        form.show();
        zent::test::typeAndEnter(child<QLineEdit>(form, "Txt_Ch_G_5"), "-4");
        QTest::mouseClick(child<QPushButton>(form, "Cmd_Close"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(rec.Eq_glob_gain_v[5], -4.0);
    }
};

QTEST_MAIN(EqualizerFormsTest)
#include "equalizer_forms_test.moc"
