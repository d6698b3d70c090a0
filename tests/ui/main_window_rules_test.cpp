// The main window's output stage, links, menus, files and frame, driven
// through its real controls on the offscreen platform. No amplifier: every
// port is absent.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "dsp/coef_updates.h"
#include "files/setup_file.h"
#include "model/settings.h"
#include "support/temp_dir.h"
#include "tests/ui/main_window_support.h"
#include "graphs/graphs.h"
#include "graphs/qt/picture_widget.h"
#include "ui/about_dialog.h"
#include "ui/com_form.h"
#include "ui/editor_graph.h"
#include "ui/preset_form.h"
#include "ui/simulator_arguments.h"
#include "ui/total_graph_form.h"
#include "ui/window_frame.h"

using zent::test::TempDir;
using zent::test::typeInto;
using zent::test::WindowUnderTest;

namespace {

// Joins the parts of a control's object name, so that one data row can address any of the four
// outputs; name("HScroll_", "main_left", "_delay") gives "HScroll_main_left_delay", and the suffix
// may be left empty.
QString name(const char* prefix, const QString& output, const char* suffix = "") {
    return QString(prefix) + output + suffix;
}

// Shows the window, active, at half the size of its content, so that both
// bars of its frame are needed; null when the window did not come up.
zent::ui::ScrollFrame* showAtHalfSize(WindowUnderTest& t) {
    t.window->show();
    t.window->activateWindow();
    // Callers QVERIFY the result, so a window that never becomes active fails the test there
    // rather than crashing on a null frame.
    if (!QTest::qWaitForWindowActive(t.window.get())) return nullptr;
    zent::ui::ScrollFrame* f = t.window->frame();
    const QSize content = f->content()->size();
    // Half of the content's width and height leaves the content too large in both directions,
    // which is what brings up both bars.
    t.window->resize(content.width() / 2, content.height() / 2);
    // Delivers the queued resize and layout events now, so the frame has placed its bars before
    // the caller looks at them.
    QCoreApplication::sendPostedEvents();
    return f;
}

}  // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name; every test builds its own window on a fresh temporary folder, so no state passes from
// one test to the next.
class MainWindowRules : public QObject {
    Q_OBJECT

private slots:
    // 20 ms at 103760 Hz is 2075.2 samples, above the 2030-sample limit, so the delay is held at
    // 2030 and the slider follows it. Both texts are then recomputed from 2030 samples: 19.5644 ms
    // is cut to 19.564. A single delay at the limit raises no warning, because the other output on
    // that side is still 0.
    void typedDelayIsLimitedAndSnapsToSamples() {
        TempDir dir;
        WindowUnderTest t(dir);
        typeInto(t.edit("Txt_main_left_delay"), "20");
        QCOMPARE(t.window->rec.main_left_delay, 2030);
        QCOMPARE(t.bar("HScroll_main_left_delay")->value(), 2030);
        QCOMPARE(t.edit("Txt_main_left_delay")->text(), QString("19.564"));
        QCOMPARE(t.edit("txt_main_left_m")->text(), QString("6.691"));
        QVERIFY(t.prompter.messages.isEmpty());
    }

    // One sample is 1000 / 103760 = 0.00964 ms; truncation shows 0.009, where rounding would have
    // shown 0.010.
    void oneSampleIsTruncatedNotRounded() {
        TempDir dir;
        WindowUnderTest t(dir);
        t.bar("HScroll_line_right_delay")->setValue(1);
        QCOMPARE(t.window->rec.line_right_delay, 1);
        QCOMPARE(t.edit("Txt_line_right_delay")->text(), QString("0.009"));
        QCOMPARE(t.edit("txt_line_right_m")->text(), QString("0.003"));
    }

    // Each row pairs the output that is changed with the other output on the same side, in a
    // slider variant and a typed variant, together with the single warning that names the side and
    // the output that gets reduced.
    void delayRule_data() {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("warning");
        // 600 samples typed as ms: 600 / 103760 s.
        for (bool typed : {false, true}) {
            // The suffix keeps the eight row names distinct, as in "line left slider" and "line
            // left typed".
            const char* how = typed ? " typed" : " slider";
            QTest::addRow("line left%s", how) << "line_left" << "main_left" << typed
                                              << "Warning - max Left delay exceeded, Main delay reduced";
            QTest::addRow("line right%s", how) << "line_right" << "main_right" << typed
                                               << "Warning - max Right delay exceeded, Main delay reduced";
            QTest::addRow("main left%s", how) << "main_left" << "line_left" << typed
                                              << "Warning - max Left delay exceeded, Line delay reduced";
            QTest::addRow("main right%s", how) << "main_right" << "line_right" << typed
                                               << "Warning - max Right delay exceeded, Line delay reduced";
        }
    }

    // 1500 samples on one output, then 600 on the other of the same side:
    // the first is reduced to 1430 with one warning; the other side stays.
    void delayRule() {
        QFETCH(QString, changed);
        QFETCH(QString, other);
        QFETCH(bool, typed);
        QFETCH(QString, warning);
        TempDir dir;
        WindowUnderTest t(dir);
        // Setting the other output first to 1500 stays within the limit on its own, so this step
        // alone raises no warning.
        t.bar(qPrintable(name("HScroll_", other, "_delay")))->setValue(1500);
        if (typed)
            typeInto(t.edit(qPrintable(name("Txt_", changed, "_delay"))), "5.7826");
        else
            t.bar(qPrintable(name("HScroll_", changed, "_delay")))->setValue(600);

        // Exactly one message, and the reduction falls on the output that was set earlier, not on
        // the one just changed.
        QCOMPARE(t.prompter.messages, QStringList{warning});
        QCOMPARE(t.bar(qPrintable(name("HScroll_", changed, "_delay")))->value(), 600);
        // 1500 + 600 = 2100 exceeds 2030 by 70, so the earlier output drops to 1430 while the
        // changed one keeps its 600.
        QCOMPARE(t.bar(qPrintable(name("HScroll_", other, "_delay")))->value(), 1430);
        // Both texts follow the reduced slider: 1430 / 103.76 = 13.7818 ms, cut to 13.781.
        QCOMPARE(t.edit(qPrintable(name("Txt_", other, "_delay")))->text(), QString("13.781"));
        QCOMPARE(t.edit(qPrintable(name("txt_", other, "_m")))->text(), QString("4.713"));
        const auto& r = t.window->rec;
        // The opposite side is still at 0, so the four delays add up to 1430 + 600 = 2030, exactly
        // the limit.
        QCOMPARE(r.main_left_delay + r.line_left_delay + r.main_right_delay + r.line_right_delay, 2030);
    }

    // The limit is inclusive: 1500 + 530 = 2030 is accepted as it stands, with no reduction and no
    // message.
    void delaySumOfExactly2030IsAllowed() {
        TempDir dir;
        WindowUnderTest t(dir);
        t.bar("HScroll_main_left_delay")->setValue(1500);
        t.bar("HScroll_line_left_delay")->setValue(530);
        QCOMPARE(t.window->rec.main_left_delay, 1500);
        QCOMPARE(t.window->rec.line_left_delay, 530);
        QVERIFY(t.prompter.messages.isEmpty());
    }

    // Each row gives the text typed into a gain box, the gain that should end up in the record,
    // the slider position, which is ten times the gain, and the text shown afterwards. The Main
    // outputs are held within ±12 and the Line outputs go down to -24.
    void gainText_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("gain");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("shown");
        // 1.25 gives slider position 12.5, which becomes 12; because the slider moved, the gain
        // follows it down to 1.2.
        QTest::newRow("slider moves, gain quantised") << "main_left" << "1.25" << 1.2 << 12 << "1.2";
        // 0.04 gives position 0.4, which becomes 0, the slider's starting place; the slider does
        // not move, so the typed gain keeps both of its decimals.
        QTest::newRow("slider stays, decimals kept") << "main_left" << "0.04" << 0.04 << 0 << "0.04";
        QTest::newRow("line negative") << "line_left" << "-5" << -5.0 << -50 << "-5";
        QTest::newRow("line clamped low") << "line_right" << "-30" << -24.0 << -240 << "-24";
        QTest::newRow("main clamped high") << "main_right" << "13" << 12.0 << 120 << "12";
        QTest::newRow("main clamped low") << "main_left" << "-13" << -12.0 << -120 << "-12";
        QTest::newRow("comma separator") << "line_left" << "2,5" << 2.5 << 25 << "2.5";
        QTest::newRow("empty counts as 0") << "main_left" << "" << 0.0 << 0 << "0";
        // "1.2.3" does not parse, so the gain keeps its earlier value, which is 0 in a fresh
        // window, and the box shows that value again.
        QTest::newRow("not a number keeps the gain") << "main_left" << "1.2.3" << 0.0 << 0 << "0";
        // The letters are dropped from what was typed, so "x3y" counts as 3, which puts the slider
        // at 30.
        QTest::newRow("letters are dropped") << "main_left" << "x3y" << 3.0 << 30 << "3";
    }

    void gainText() {
        QFETCH(QString, output);
        QFETCH(QString, typed);
        QFETCH(double, gain);
        QFETCH(int, slider);
        QFETCH(QString, shown);
        TempDir dir;
        WindowUnderTest t(dir);
        typeInto(t.edit(qPrintable(name("txt_", output, "_gain"))), typed);
        // Reads the record field that belongs to the row's output; a name matching none of the
        // four would leave 0 in place.
        double actual = 0;
        if (output == "main_left") actual = t.window->rec.main_left_gain;
        if (output == "main_right") actual = t.window->rec.main_right_gain;
        if (output == "line_left") actual = t.window->rec.line_left_gain;
        if (output == "line_right") actual = t.window->rec.line_right_gain;
        QCOMPARE(actual, gain);
        QCOMPARE(t.bar(qPrintable(name("HScroll_", output, "_gain")))->value(), slider);
        QCOMPARE(t.edit(qPrintable(name("txt_", output, "_gain")))->text(), shown);
    }

    // The minus and the letter are dropped, which leaves "1": 1 ms becomes 104 samples, and the
    // box then shows 104 / 103.76 = 1.00231, cut to 1.002.
    void delayBoxTakesNoMinus() {
        TempDir dir;
        WindowUnderTest t(dir);
        typeInto(t.edit("Txt_main_right_delay"), "-1a");
        QCOMPARE(t.window->rec.main_right_delay, 104);  // 1 ms at 103760 Hz = 103.76 samples
        QCOMPARE(t.edit("Txt_main_right_delay")->text(), QString("1.002"));
    }

    // Both links start switched on, and while a link is on, its right-side equalizer button is
    // disabled. Switching off the Main link enables only the Main button; the Line button stays
    // off until its own link is switched off.
    void linksSwitchTheRightEqualizerButtons() {
        TempDir dir;
        WindowUnderTest t(dir);
        QVERIFY(t.check("Check_Main_driver_link")->isChecked());
        QVERIFY(!t.button("DriverEqRight")->isEnabled());
        QVERIFY(!t.button("LineDriverEqRight")->isEnabled());
        t.check("Check_Main_driver_link")->click();
        QVERIFY(!t.window->rec.main_link);
        QVERIFY(t.button("DriverEqRight")->isEnabled());
        QVERIFY(!t.button("LineDriverEqRight")->isEnabled());
        t.check("Check_Line_driver_link")->click();
        QVERIFY(!t.window->rec.line_link);
        QVERIFY(t.button("LineDriverEqRight")->isEnabled());
    }

    // The record picks up the polarity box and the mono-mode button. With no port the product code
    // stays at 0, the amplifier controls are disabled and the design controls are enabled.
    void polarityMonoAndStartState() {
        TempDir dir;
        WindowUnderTest t(dir);
        t.check("Check_line_right_pol")->click();
        QVERIFY(t.window->rec.line_right_pol);
        t.get<QRadioButton>("OptDualRight")->click();
        QCOMPARE(zent::GetMonoMode(t.window->rec), 2);
        // Not connected: the amplifier controls are off, the design controls on.
        for (const char* b : {"Serial_load", "Preset_load", "BtnPower", "BtnMute", "BtnPreset_7"})
            QVERIFY2(!t.button(b)->isEnabled(), b);
        QVERIFY(!t.check("Checkmute_main_left")->isEnabled());
        QVERIFY(t.button("Cmd_Get_Product")->isEnabled());
        QVERIFY(t.bar("HScroll_main_left_gain")->isEnabled());
        QCOMPARE(t.window->mod.ProductCode, 0);
    }

    // A non-zero Debug entry under AmpCom in the settings file makes the window show its
    // communication form, with the timer button in view; clicking that button puts a number on it.
    void debugSwitchShowsTheDiagnostics() {
        TempDir dir;
        zent::test::write_file(dir.file("setup.ini"), "[AmpCom]\nDebug=42\n");
        WindowUnderTest t(dir);
        QVERIFY(t.window->comForm()->isVisible());
        QCOMPARE(t.window->comForm()->windowTitle(), QString("Communication"));
        QVERIFY(!t.button("Command_timer")->isHidden());
        t.button("Command_timer")->click();
        bool number = false;
        t.button("Command_timer")->text().toDouble(&number);
        QVERIFY(number);
    }

    // With debug on, the log box still starts unticked, and no log file is created merely by
    // opening the window.
    void logToFileStartsUnticked() {
        TempDir dir;
        zent::test::write_file(dir.file("setup.ini"), "[AmpCom]\nDebug=42\n");
        WindowUnderTest t(dir);
        QVERIFY(!t.window->comForm()->logBox()->isChecked());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(dir.file("Log.txt"))));
    }

    // The desktop adds the application's name after a title that does not
    // end with it; the title must name the tool once either way.
    void windowTitleNamesTheToolOnce_data() {
        QTest::addColumn<QString>("note");
        QTest::newRow("plain") << QString();
        QTest::newRow("with a note") << QString("simulated amplifier on COM1");
    }
    void windowTitleNamesTheToolOnce() {
        // The display name is set first because the desktop's rule appends it; the window is built
        // directly from options, since it needs a title note that WindowUnderTest does not take.
        QFETCH(QString, note);
        const QString name = "Zent DSP";
        const QString before = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(name);
        TempDir dir;
        zent::ui::MainWindowOptions o;
        o.settings_path = dir.file("setup.ini");
        o.log_path = dir.file("Log.txt");
        o.title_note = note;
        zent::ui::ZentMain window(o);
        const QString title = window.windowTitle();
        // Reproduces what the desktop would show: the window title as it is if it already ends
        // with the application's name, otherwise the title followed by a dash and the name.
        const QString shown = title.endsWith(name) ? title : title + " \u2014 " + name;
        // The display name is put back before any QCOMPARE, since a failed compare returns from
        // the test and would leave the changed name for the tests that follow.
        QGuiApplication::setApplicationDisplayName(before);
        QCOMPARE(shown.count(name), 1);
        if (!note.isEmpty()) QVERIFY(shown.contains(note));
    }

    // With no settings file, or with a speed the code does not know, such as 4800, the speed falls
    // back to 9600 baud.
    void simulatorRunsAtTheSelectedSpeed_data() {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("baud");
        QTest::newRow("no settings") << QString() << "9600";
        QTest::newRow("57600") << "[ComSettings]\nComSpeed=57600\n" << "57600";
        QTest::newRow("115200") << "[ComSettings]\nComSpeed=115200\n" << "115200";
        QTest::newRow("unknown speed") << "[ComSettings]\nComSpeed=4800\n" << "9600";
    }
    void simulatorRunsAtTheSelectedSpeed() {
        QFETCH(QString, ini);
        QFETCH(QString, baud);
        TempDir dir;
        // An empty ini column means that no settings file is written at all.
        if (!ini.isEmpty()) zent::test::write_file(dir.file("setup.ini"), ini.toStdString());
        zent::Settings settings(dir.file("setup.ini"));
        // Product "5" is passed straight through to the arguments, and the baud comes from the
        // settings.
        const QStringList args = zent::ui::simulator_arguments(settings, "5");
        QCOMPARE(args, (QStringList{"--product", "5", "--baud", baud}));
        // The window selects the same speed at start-up.
        WindowUnderTest t(dir);
        // Converts the window's stored speed code to a baud rate, so it can be compared with the
        // simulator's argument.
        QCOMPARE(zent::baud_for_speed_code(t.window->mod.ComSpeed), baud.toInt());
    }

    void menusPersistToTheSettingsFile() {
        TempDir dir;
        {
            // The inner block destroys the window before the settings file is read back and a
            // second window is opened on the same folder.
            WindowUnderTest t(dir);
            // No port exists here: COM1 stays selected and stays in the menu,
            // marked as missing, as the status bar names it; the others are hidden.
            QVERIFY(t.get<QAction>("COM1")->isVisible());
            QCOMPARE(t.get<QAction>("COM1")->text(), QString("&COM1 (missing)"));
            QVERIFY(t.get<QAction>("COM1")->isChecked());
            QVERIFY(!t.get<QAction>("COM5")->isVisible());
            // Choosing COM5 makes it the selected port, which keeps it in the menu even though it
            // is missing, while COM1 is now hidden.
            t.get<QAction>("COM5")->trigger();
            QVERIFY(t.get<QAction>("COM5")->isVisible());
            QVERIFY(!t.get<QAction>("COM1")->isVisible());
            t.get<QAction>("Speed_57600")->trigger();
            // Queues the answer "7" for the input box that the device-address action opens.
            t.prompter.answers.push_back("7");
            t.get<QAction>("Com_Adress")->trigger();
            QVERIFY(t.get<QAction>("COM5")->isChecked());
            QVERIFY(!t.get<QAction>("COM1")->isChecked());
            // The status label names the selected port, its state and the chosen speed.
            QCOMPARE(t.get<QLabel>("PortInfo")->text(), QString("COM5 = no device, 57600 baud"));
            QCOMPARE(t.window->mod.DevAdr, std::string("7"));
        }
        zent::Settings s(dir.file("setup.ini"));
        QCOMPARE(s.ReadIniValue("ComSettings", "ComPort", ""), std::string("5"));
        QCOMPARE(s.ReadIniValue("ComSettings", "ComSpeed", ""), std::string("57600"));
        QCOMPARE(s.ReadIniValue("ComSettings", "DevAdr", ""), std::string("7"));
        // Debug is stored as 0, and the product entry holds "?" because no product was ever read.
        QCOMPARE(s.ReadIniValue("AmpCom", "Debug", ""), std::string("0"));
        QCOMPARE(s.ReadIniValue("Kestrova DSP", "Product", ""), std::string("?"));

        // A second window on the same folder takes up the port, the speed and the address from the
        // file.
        WindowUnderTest again(dir);
        QVERIFY(again.get<QAction>("COM5")->isChecked());
        QVERIFY(again.get<QAction>("COM5")->isVisible());
        QCOMPARE(again.get<QAction>("COM5")->text(), QString("&COM5 (missing)"));
        QVERIFY(again.get<QAction>("Speed_57600")->isChecked());
        QVERIFY(!again.get<QAction>("Speed_9600")->isChecked());
        QCOMPARE(again.window->mod.ComPort, 5);
        QCOMPARE(again.window->mod.DevAdr, std::string("7"));
    }

    void saveAndLoadRefreshTheWindow() {
        TempDir dir;
        const QString file = QString::fromStdString(dir.file("design.dsp"));
        std::string saved;
        {
            WindowUnderTest a(dir);
            typeInto(a.edit("txt_main_left_gain"), "3.5");
            typeInto(a.edit("txt_line_right_gain"), "-7.25");
            a.bar("HScroll_line_left_delay")->setValue(700);
            a.check("Check_main_right_pol")->click();
            a.check("Check_Main_driver_link")->click();
            a.get<QRadioButton>("OptDualLeft")->click();
            // Switches on section 2 of the global equalizer with a gain, and design_all then
            // computes its coefficients for the current product code (0 here), so that the saved
            // file carries designed tables.
            a.window->rec.Eq_glob_type_v[2] = 1;  // a designed section
            a.window->rec.Eq_glob_gain_v[2] = 4.5;
            zent::dsp::design_all(a.window->rec, a.window->mod.ProductCode);
            QVERIFY(a.window->saveSetupFile(file));
            QVERIFY(a.prompter.messages.isEmpty());
            // The encoding of the saved record is kept as the reference for comparing bytes after
            // the load.
            saved = zent::files::encode_setup_file(a.window->rec);
        }
        WindowUnderTest b(dir);
        QVERIFY(b.window->loadSetupFile(file));
        QVERIFY(b.prompter.messages.isEmpty());
        // Tables designed at the rate in force load bit for bit.
        QCOMPARE(zent::files::encode_setup_file(b.window->rec), saved);
        {
            // A stored coefficient that is not its section's design is designed afresh.
            zent::SetupRecord odd = b.window->rec;
            // Changes one stored coefficient of section 2 so that it no longer matches what that
            // section's settings design; the load below must replace it, so that the encoding
            // matches the reference again.
            odd.Eq_glob_v.at(2, 3) = 0.5;
            const QString odd_file = QString::fromStdString(dir.file("odd.dsp"));
            // An empty result from save_setup_file is what marks a successful save.
            QVERIFY(zent::files::save_setup_file(odd_file.toStdString(), odd).empty());
            WindowUnderTest c(dir);
            QVERIFY(c.window->loadSetupFile(odd_file));
            QCOMPARE(zent::files::encode_setup_file(c.window->rec), saved);
        }
        QCOMPARE(b.edit("txt_main_left_gain")->text(), QString("3.5"));
        QCOMPARE(b.bar("HScroll_main_left_gain")->value(), 35);
        // -7.25 gives slider position -72.5, which becomes -72, so the loaded gain shows as -7.2,
        // not -7.25.
        QCOMPARE(b.edit("txt_line_right_gain")->text(), QString("-7.2"));
        QCOMPARE(b.bar("HScroll_line_left_delay")->value(), 700);
        // 700 / 103.76 = 6.7463 ms, cut to 6.746.
        QCOMPARE(b.edit("Txt_line_left_delay")->text(), QString("6.746"));
        QVERIFY(b.check("Check_main_right_pol")->isChecked());
        QVERIFY(!b.check("Check_Main_driver_link")->isChecked());
        // The loaded record has the Main link switched off, so the window enables the right Main
        // equalizer button; the Line link was never clicked and stays on.
        QVERIFY(b.button("DriverEqRight")->isEnabled());
        QVERIFY(b.check("Check_Line_driver_link")->isChecked());
        QVERIFY(b.get<QRadioButton>("OptDualLeft")->isChecked());
        QVERIFY(!b.get<QRadioButton>("OptStereo")->isChecked());
    }

    // A file can carry delays past the limit. On load the left side, 1500 + 1500 = 3000, has its
    // Line delay cut to 2030 - 1500 = 530 with one warning, while the right side, at 100, is left
    // alone.
    void loadingDelaysBeyondTheLimitReducesWithTheWarning() {
        TempDir dir;
        zent::SetupRecord r = zent::SetupRecord::defaults();
        r.main_left_delay = 1500;
        r.line_left_delay = 1500;
        r.main_right_delay = 100;
        const std::string path = dir.file("long.dsp");
        // The file is written directly from an encoded record, so the over-limit delays reach the
        // load without passing through the window's controls.
        zent::test::write_file(path, zent::files::encode_setup_file(r));
        WindowUnderTest t(dir);
        QVERIFY(t.window->loadSetupFile(QString::fromStdString(path)));
        QCOMPARE(t.prompter.messages, QStringList{"Warning - max Left delay exceeded, Line delay reduced"});
        QCOMPARE(t.window->rec.main_left_delay, 1500);
        QCOMPARE(t.window->rec.line_left_delay, 530);
        QCOMPARE(t.bar("HScroll_line_left_delay")->value(), 530);
        QCOMPARE(t.window->rec.main_right_delay, 100);
    }

    void failedLoadAndSaveSayWhyAndChangeNothing() {
        TempDir dir;
        WindowUnderTest t(dir);
        typeInto(t.edit("txt_main_left_gain"), "2");
        const zent::SetupRecord before = t.window->rec;

        std::string bytes = zent::files::encode_setup_file(zent::SetupRecord::defaults());
        // Changing the first byte is enough to make the load reject the file with the version
        // message.
        bytes[0] = 17;
        const std::string old = dir.file("old.dsp");
        zent::test::write_file(old, bytes);
        QVERIFY(!t.window->loadSetupFile(QString::fromStdString(old)));
        QCOMPARE(t.prompter.messages, QStringList{"File not valid for this version."});
        // A rejected load leaves the record and the displayed gain exactly as they were before.
        QVERIFY(t.window->rec == before);
        QCOMPARE(t.edit("txt_main_left_gain")->text(), QString("2"));

        t.prompter.messages.clear();
        // Saving into a folder that does not exist fails with exactly one message; only that the
        // message is not empty is checked, not its wording.
        QVERIFY(!t.window->saveSetupFile(QString::fromStdString(dir.file("no/such/folder/x.dsp"))));
        QCOMPARE(t.prompter.messages.size(), 1);
        QVERIFY(!t.prompter.messages.front().isEmpty());
    }

    void measurementImport() {
        TempDir dir;
        WindowUnderTest t(dir);
        const std::string good = dir.file("meas.txt");
        // The lines after the //VALUES marker are frequency,level pairs, and the header before it
        // is skipped.
        zent::test::write_file(good, "header,x\n//VALUES\n100,-3.5\n1000.5,2\n");
        QVERIFY(t.window->readMeasurement(QString::fromStdString(good)));
        QVERIFY(t.window->rec.Meas_Read);
        QCOMPARE(t.window->rec.Meas_count, 2);
        // The second point read is found at index 2, so the stored points start at index 1.
        QCOMPARE(t.window->rec.Meas_Freq_P[2], 1000.5);
        // A failed read also clears the flag that the earlier successful read had set.
        QVERIFY(!t.window->readMeasurement(QString::fromStdString(dir.file("missing.txt"))));
        QVERIFY(!t.window->rec.Meas_Read);
    }

    // The filler, which appears along with the bars, is shown only while both bars are needed.
    void scrollFrameShowsAndHidesItsBars() {
        TempDir dir;
        WindowUnderTest t(dir);
        zent::ui::ScrollFrame* f = showAtHalfSize(t);
        QVERIFY(f);
        const QSize content = f->content()->size();
        QVERIFY(f->horizontalBar()->isVisible());
        QVERIFY(f->verticalBar()->isVisible());
        QVERIFY(f->filler()->isVisible());
        // Scrolling the horizontal bar to its end moves the content to the left, out of view.
        f->horizontalBar()->setValue(f->horizontalBar()->maximum());
        QVERIFY(f->content()->x() < 0);

        // Once the window is larger than its content, all three pieces are hidden and the content
        // goes back to the origin, even though it had been scrolled.
        t.window->resize(content.width() + 100, content.height() + 200);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f->horizontalBar()->isVisible());
        QVERIFY(!f->verticalBar()->isVisible());
        QVERIFY(!f->filler()->isVisible());
        QCOMPARE(f->content()->pos(), QPoint(0, 0));
    }

    // The wheel over a gain, delay or volume bar scrolls the window unless
    // that bar has keyboard focus; only then does it change the value.
    void wheelChangesABarOnlyWithFocus_data() {
        QTest::addColumn<QString>("bar");
        QTest::newRow("gain") << "HScroll_main_left_gain";
        QTest::newRow("delay") << "HScroll_line_right_delay";
        QTest::newRow("volume") << "HScroll_Vol";
    }
    void wheelChangesABarOnlyWithFocus() {
        QFETCH(QString, bar);
        TempDir dir;
        WindowUnderTest t(dir);
        zent::ui::ScrollFrame* f = showAtHalfSize(t);
        QVERIFY(f);
        QVERIFY(f->verticalBar()->isVisible());

        QScrollBar* b = t.bar(qPrintable(bar));
        b->setEnabled(true);  // the volume is off until Connect
        const zent::SetupRecord before = t.window->rec;
        const int value = b->value();
        // One notch down, delivered as the application delivers one from the
        // mouse: to the control under the pointer, then up through its
        // parents until one accepts it (a sent event is not passed on).
        const auto wheel = [&] {
            for (QWidget* w = b; w; w = w->parentWidget()) {
                // The same screen point is expressed in each receiver's own coordinates, as a real
                // delivery would do it.
                const QPointF at = w->mapFromGlobal(b->mapToGlobal(QPointF(5, 5)));
                // An angle delta of -120 is one standard notch down; there is no pixel delta and
                // no inverted scrolling.
                QWheelEvent down(at, b->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w, &down);
                // Stops at the first widget that accepts the event, just as the application stops
                // passing it up.
                if (down.isAccepted()) return;
            }
        };
        QVERIFY(!b->hasFocus());
        wheel();
        QCOMPARE(b->value(), value);
        QVERIFY(t.window->rec == before);
        QVERIFY(f->verticalBar()->value() > 0);  // the window scrolled instead

        b->setFocus();
        QVERIFY(b->hasFocus());
        wheel();
        // With focus, the same notch reaches the bar itself and moves its value.
        QVERIFY(b->value() != value);
    }

    // Each row names a button, or a picture clicked with the mouse, the class name of the modal
    // dialog it should open, and the side the control should select: 0 for left, 1 for right, -1
    // when it leaves the side alone.
    void buttonsAndPicturesOpenTheirWindowsAndRedrawAfterwards_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("side");  // -1: not set
        QTest::newRow("GlobalEq") << "GlobalEq" << false << "zent::ui::GlobalEqualizerform" << -1;
        QTest::newRow("Pct_Globalmini") << "Pct_Globalmini" << true << "zent::ui::GlobalEqualizerform" << -1;
        QTest::newRow("Crossover") << "Crossover" << false << "zent::ui::Crossoverform" << -1;
        QTest::newRow("Pct_Crossovermini") << "Pct_Crossovermini" << true << "zent::ui::Crossoverform" << -1;
        QTest::newRow("DriverEqLeft") << "DriverEqLeft" << false << "zent::ui::Equalizermainform" << 0;
        QTest::newRow("DriverEqRight") << "DriverEqRight" << false << "zent::ui::Equalizermainform" << 1;
        QTest::newRow("Pct_MainDriverEqmini") << "Pct_MainDriverEqmini" << true << "zent::ui::Equalizermainform" << 0;
        QTest::newRow("LineDriverEqLeft") << "LineDriverEqLeft" << false << "zent::ui::Equalizerlineform" << 0;
        QTest::newRow("LineDriverEqRight") << "LineDriverEqRight" << false << "zent::ui::Equalizerlineform" << 1;
        QTest::newRow("Pct_LineDriverEqmini") << "Pct_LineDriverEqmini" << true << "zent::ui::Equalizerlineform" << 0;
        QTest::newRow("Voicing") << "Voicing" << false << "zent::ui::Voicingmainform" << -1;
        QTest::newRow("Pct_MainVoicingEqmini") << "Pct_MainVoicingEqmini" << true << "zent::ui::Voicingmainform" << -1;
        QTest::newRow("Pct_Maintotal") << "Pct_Maintotal" << true << "zent::ui::Totalgraphform" << -1;
        QTest::newRow("Pct_Linetotal") << "Pct_Linetotal" << true << "zent::ui::Totalgraphform" << -1;
    }

    void buttonsAndPicturesOpenTheirWindowsAndRedrawAfterwards() {
        QFETCH(QString, control);
        QFETCH(bool, picture);
        QFETCH(QString, window);
        QFETCH(int, side);
        TempDir dir;
        WindowUnderTest t(dir);
        t.check("Check_Main_driver_link")->click();  // the right-side buttons work unlinked
        t.check("Check_Line_driver_link")->click();
        // Starts the side at the opposite of what the control should choose (false for right, true
        // for left), so the check after the click shows that the control itself set it.
        t.window->rec.side = side != 1;
        // The global mini picture is kept so that it can be checked for a redraw once the dialog
        // closes.
        auto* global = t.get<zent::graphs::PictureWidget>("Pct_Globalmini");

        QString opened;
        // The click blocks while the modal dialog runs, so a zero-delay timer is the way to run
        // this code inside the dialog's event loop.
        QTimer::singleShot(0, t.window.get(), [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // If no modal dialog is up, opened stays empty and the comparison below fails.
            if (!modal) return;
            opened = modal->metaObject()->className();
            // As if the user had edited the global equalizer meanwhile.
            t.window->rec.Eq_glob_v.at(0, 3) = 2.0;
            // Rejecting the dialog closes it and lets the click return.
            static_cast<QDialog*>(modal)->reject();
        });
        if (picture) {
            auto* pic = t.get<zent::graphs::PictureWidget>(qPrintable(control));
            QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(40, 40));
        } else {
            t.button(qPrintable(control))->click();
        }
        QCOMPARE(opened, window);
        if (side >= 0) QCOMPARE(t.window->rec.side, side == 1);
        zent::SetupRecord flat = t.window->rec;
        flat.Eq_glob_v.at(0, 3) = 1.0;
        // The global mini picture must equal a fresh drawing of the current record and differ from
        // a drawing with 1.0 in the edited place, which proves that it was redrawn after the
        // dialog closed.
        QVERIFY(global->picture() == zent::graphs::DrawGlobalMini(t.window->rec));
        QVERIFY(!(global->picture() == zent::graphs::DrawGlobalMini(flat)));
    }

    void presetWindowShowsAndBuildsTheLockByte() {
        zent::ui::PresetForm form(0x84);  // preset 3 and bypass locked
        // A set bit in the byte unticks the matching box; 0x84 sets bits 2 and 7, so all boxes are
        // ticked except those two.
        for (int i = 0; i < 8; ++i) QCOMPARE(form.box(i)->isChecked(), i != 2 && i != 7);
        QCOMPARE(form.box(7)->text(), QString("By pass Enabled"));
        for (int i = 0; i < 8; ++i) form.box(i)->setChecked(i != 1);
        // With only box 1 unticked, the byte built from the boxes is bit 1 alone, 0x02.
        QCOMPARE(form.lockByte(), 0x02);
    }

    void aboutWindow() {
        zent::ui::DSPabout about;
        QCOMPARE(about.windowTitle(), QString("About Zent DSP"));
        // The minor and revision numbers are joined after the point, so 1, 2, 3 reads "1.23".
        QCOMPARE(zent::ui::versionLine(1, 2, 3), QString("Version 1.23"));
    }

    void totalWindowOpensWithTheRecordsRange() {
        TempDir dir;
        WindowUnderTest t(dir);
        t.window->rec.total_bot = -30;
        // The form opens with the record's lower limit and writes changes back into the record.
        zent::ui::Totalgraphform form(t.window->rec, t.window->mod);
        QCOMPARE(form.windowTitle(), QString("Total Graph"));
        QScrollBar* yrange = form.findChild<QScrollBar*>("VScroll_yrange");
        QVERIFY(yrange);
        QCOMPARE(yrange->value(), -30);
        // A slider value of -19 is stored in the record as -24.
        yrange->setValue(-19);
        QCOMPARE(t.window->rec.total_bot, -24);
        QVERIFY(!form.graph()->picture().items.empty());
    }
};

// QTEST_MAIN supplies the main function that runs every test slot, and the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(MainWindowRules)
#include "main_window_rules_test.moc"
