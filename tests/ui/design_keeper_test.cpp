// Undo and redo, A/B slots and the guards against lost work, driven through
// the main window as a user drives it: clicks and typing in the main window
// and in the editor windows it opens, the amplifier simulator on a real
// pseudo-terminal, and a tool killed with SIGKILL.
// First: the fixture has a member named like Qt's "slots" keyword.
#include "support/ampsim_fixture.h"

namespace {

// Before Qt's headers, which take "slots" for a keyword.
bool wroteMemory(const zent::test::AmpSimState& state, const std::string& memory) {
    for (const auto& entry : state.slots)
        if (entry.first.starts_with(memory + " ")) return true;
    return false;
}
std::vector<double> allValues(const zent::test::AmpSimState& state) {
    std::vector<double> v;
    for (const auto& entry : state.slots) v.insert(v.end(), entry.second.begin(), entry.second.end());
    return v;
}

}  // namespace

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QUndoStack>
#include <cstdio>
#include <csignal>
#include <functional>
#include <sys/wait.h>

#include "files/setup_file.h"
#include "support/temp_dir.h"
#include "tests/ui/main_window_support.h"
#include "ui/design_keeper.h"

using zent::test::AmpSim;
using zent::test::TempDir;
using zent::test::WindowUnderTest;

namespace {

// A window with its questions scripted; `autosave` empty: no autosave.
struct Tool {
    explicit Tool(const TempDir& dir, const std::string& device = {}, const QString& autosave = {})
        : t(dir, device, nullptr, autosave), asker(t.asker) {}
    zent::ui::DesignKeeper& keeper() { return t.window->keeper(); }
    // What a save would write now.
    std::string bytes() { return zent::files::encode_setup_file(t.window->rec); }
    // Lets the step after the last input be taken.
    static void settle() { QCoreApplication::processEvents(); }

    WindowUnderTest t;
    zent::test::ScriptedAsker& asker;
};

// Opens an editor by its button and runs `edit` in it while it is open.
void inEditor(Tool& tool, const char* button, const std::function<void(QDialog&)>& edit) {
    bool ran = false;
    QTimer::singleShot(0, tool.t.window.get(), [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        edit(*dialog);
        ran = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    tool.t.button(button)->click();
    QVERIFY2(ran, button);
    Tool::settle();
}

template <class T>
T* control(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

}  // namespace

class DesignKeeperTest : public QObject {
    Q_OBJECT

private slots:
    // Five changes in the main window and two editors; each undo names its
    // step and takes one back, down to the bytes of the loaded file; redo
    // brings them all back.
    void undoTakesEveryChangeBackToTheLoadedFile() {
        TempDir dir;
        const std::string original = dir.file("start.dsp");
        {
            Tool first(dir);
            first.t.window->rec.main_right_gain = -2.0;
            QVERIFY(first.t.window->saveSetupFile(QString::fromStdString(original)));
        }
        const std::string fileBytes = zent::test::read_file(original);

        Tool tool(dir);
        QVERIFY(tool.keeper().load(QString::fromStdString(original)));
        QVERIFY(tool.t.window->windowTitle().startsWith("start.dsp"));
        QVERIFY(!tool.t.window->isWindowModified());
        QCOMPARE(tool.bytes(), fileBytes);
        const int loaded = tool.keeper().stack().index();

        zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "3.5");
        Tool::settle();
        QTest::mouseClick(tool.t.check("Check_line_right_pol"), Qt::LeftButton);
        Tool::settle();
        QTest::mouseClick(tool.t.get<QRadioButton>("OptDualLeft"), Qt::LeftButton);
        Tool::settle();
        inEditor(tool, "GlobalEq", [](QDialog& d) {
            auto* type = control<QComboBox>(d, "Combo_Eq_Ch_2");
            type->setFocus();
            QTest::keyClick(type, Qt::Key_Down);
        });
        QString undoInEditor;
        inEditor(tool, "Crossover", [&](QDialog& d) {
            auto* freq = control<QLineEdit>(d, "Txt_main_freq");
            zent::test::typeInto(freq, "250");
            Tool::settle();
            // Undo in the open editor shows the value before at once.
            undoInEditor = tool.keeper().undoAction()->text();
            QVERIFY(d.actions().contains(tool.keeper().undoAction()));
            tool.keeper().undoAction()->trigger();
            QCOMPARE(freq->text(), QString("100"));
            tool.keeper().redoAction()->trigger();
            QCOMPARE(freq->text(), QString("250"));
        });
        QCOMPARE(undoInEditor, QString("Undo crossover"));
        QVERIFY(tool.t.window->isWindowModified());
        const std::string changed = tool.bytes();

        const QStringList expected = {"Undo crossover", "Undo Global equalizer", "Undo mono mode",
                                      "Undo Line Right polarity", "Undo Main Left gain"};
        QCOMPARE(tool.keeper().stack().index() - loaded, static_cast<int>(expected.size()));
        for (const QString& name : expected) {
            QCOMPARE(tool.keeper().undoAction()->text(), name);
            tool.keeper().undoAction()->trigger();
        }
        QCOMPARE(tool.keeper().stack().index(), loaded);
        QCOMPARE(tool.t.edit("txt_main_left_gain")->text(), QString("0"));
        QVERIFY(!tool.t.check("Check_line_right_pol")->isChecked());
        QVERIFY(tool.t.get<QRadioButton>("OptStereo")->isChecked());
        QVERIFY(!tool.t.window->isWindowModified());
        tool.asker.answers = {"Replace"};
        QVERIFY(tool.keeper().saveTo(QString::fromStdString(dir.file("undone.dsp"))));
        QCOMPARE(zent::test::read_file(dir.file("undone.dsp")), fileBytes);

        for (int i = 0; i < expected.size(); ++i) tool.keeper().redoAction()->trigger();
        QCOMPARE(tool.bytes(), changed);
        QCOMPARE(tool.t.edit("txt_main_left_gain")->text(), QString("3.5"));
        QVERIFY(tool.t.get<QRadioButton>("OptDualLeft")->isChecked());
    }

    // Undo in an open editor shows the value before at once; redo the one after.
    void undoInAnOpenEditorShowsItAtOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::newRow("global equalizer") << "GlobalEq" << "Txt_Ch_Fr_1" << "2000";
        QTest::newRow("main driver") << "DriverEqLeft" << "Txt_Ch_Fr_0" << "3000";
        QTest::newRow("line driver") << "LineDriverEqLeft" << "Txt_Ch_Fr_0" << "3000";
        QTest::newRow("voicing") << "Voicing" << "Txt_Ch_G" << "4";
        QTest::newRow("crossover") << "Crossover" << "Txt_line_freq" << "1500";
    }
    void undoInAnOpenEditorShowsItAtOnce() {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        TempDir dir;
        Tool tool(dir);
        const std::string start = tool.bytes();
        QString before, undone, redone;
        inEditor(tool, qPrintable(button), [&](QDialog& d) {
            auto* text = control<QLineEdit>(d, qPrintable(box));
            before = text->text();
            zent::test::typeInto(text, typed);
            Tool::settle();
            tool.keeper().undoAction()->trigger();
            undone = text->text();
            tool.keeper().redoAction()->trigger();
            redone = text->text();
        });
        QCOMPARE(undone, before);
        QCOMPARE(redone, typed);
        QVERIFY(tool.bytes() != start);
        tool.keeper().undoAction()->trigger();
        QCOMPARE(tool.bytes(), start);
    }

    // A run of wheel turns on one control is one step.
    void aRunOfWheelTurnsIsOneStep() {
        TempDir dir;
        Tool tool(dir);
        auto* bar = tool.t.bar("HScroll_main_left_delay");
        tool.t.window->show();
        QVERIFY(QTest::qWaitForWindowActive(tool.t.window.get()));
        bar->setFocus();
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        for (int i = 0; i < 4; ++i) {
            QWheelEvent turn(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &turn);
            Tool::settle();
        }
        QVERIFY(bar->value() > 0);
        QCOMPARE(tool.keeper().stack().count(), 1);
        QCOMPARE(tool.keeper().undoAction()->text(), QString("Undo Main Left delay"));
        tool.keeper().undoAction()->trigger();
        QCOMPARE(bar->value(), 0);
    }

    // Save offers the file the design came from and asks before replacing
    // it; Load and Close ask "Save changes?" when something changed.
    void noChangeIsLostWithoutAQuestion() {
        TempDir dir;
        Tool tool(dir);
        const QString path = QString::fromStdString(dir.file("mine.dsp"));
        QVERIFY(tool.keeper().saveTo(path));
        QVERIFY(tool.asker.questions.isEmpty());  // a new file: nothing to replace
        QVERIFY(tool.t.window->windowTitle().startsWith("mine.dsp[*]"));

        zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "1");
        Tool::settle();
        QVERIFY(tool.t.window->isWindowModified());

        // Save: the dialog is offered the file; replacing it is asked, Cancel keeps it.
        QString offered;
        tool.keeper().pickSaveFile = [&](const QString& suggested) {
            offered = suggested;
            return suggested;
        };
        const std::string before = zent::test::read_file(path.toStdString());
        QVERIFY(!tool.keeper().save());
        QCOMPARE(offered, path);
        QCOMPARE(tool.asker.questions.last(), QString("mine.dsp already exists. Replace it?"));
        QCOMPARE(zent::test::read_file(path.toStdString()), before);

        // Close: Cancel keeps the window open, Discard lets it close.
        tool.t.window->show();
        QVERIFY(!tool.t.window->close());
        QCOMPARE(tool.asker.questions.last(), QString("Save changes?"));
        QCOMPARE(tool.asker.choices.last(), (QStringList{"Save", "Discard", "Cancel"}));
        QVERIFY(tool.t.window->isVisible());

        // Load asks too; Save there saves over the file (after its question).
        tool.asker.answers = {"Save", "Replace"};
        QVERIFY(tool.keeper().load(path));
        QCOMPARE(tool.asker.questions.size(), 4);
        QVERIFY(zent::test::read_file(path.toStdString()) != before);
        QVERIFY(!tool.t.window->isWindowModified());

        // Close (Ctrl+Q) with a change asks; Discard closes.
        QTest::mouseClick(tool.t.check("Check_main_left_pol"), Qt::LeftButton);
        Tool::settle();
        QVERIFY(QTest::qWaitForWindowActive(tool.t.window.get()));
        QVERIFY(tool.t.window->isWindowModified());
        tool.asker.answers = {"Discard"};
        auto* close = tool.t.get<QAction>("Close");
        QCOMPARE(close->shortcut(), QKeySequence(QKeySequence::Quit));
        close->trigger();
        QCOMPARE(tool.asker.questions.last(), QString("Save changes?"));
        QVERIFY(!tool.t.window->isVisible());
    }

    // A and B each keep a whole design; recall switches the amplifier too:
    // by DSP Update, and after "A/B on presets" by a preset recall.
    void abSlotsSwitchTheAmplifier() {
        AmpSim sim;
        TempDir dir;
        Tool tool(dir, sim.port());
        tool.t.button("Cmd_Get_Product")->click();
        QVERIFY(tool.t.window->connected());
        auto* state = tool.t.get<QLabel>("ABState");

        zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "-6");
        Tool::settle();
        tool.t.button("StoreA")->click();
        QCOMPARE(state->text(), QString("Active: A"));
        zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "4");
        Tool::settle();
        QCOMPARE(state->text(), QString("Active: A, changed since"));
        tool.t.button("StoreB")->click();
        QCOMPARE(state->text(), QString("Active: B"));

        const auto workGain = [&] { return allValues(sim.state()); };
        tool.t.button("RecallA")->click();
        QCOMPARE(tool.t.window->rec.main_left_gain, -6.0);
        QCOMPARE(tool.t.edit("txt_main_left_gain")->text(), QString("-6"));
        QCOMPARE(state->text(), QString("Active: A"));
        QVERIFY(tool.t.statuses.contains("writing done"));
        const auto afterA = workGain();
        tool.t.statuses.clear();
        tool.t.button("RecallB")->click();
        QVERIFY(tool.t.statuses.contains("writing done"));
        QCOMPARE(tool.t.edit("txt_main_left_gain")->text(), QString("4"));
        QVERIFY(workGain() != afterA);  // the amplifier follows
        QCOMPARE(tool.keeper().undoAction()->text(), QString("Undo Recall B"));

        tool.t.prompter.answers = {std::string("3"), std::string("5")};
        tool.t.button("ABPresets")->click();
        QCOMPARE(state->text(), QString("Active: B (preset 5)"));
        QCOMPARE(tool.keeper().undoAction()->text(), QString("Undo Recall B"));  // writing took no step
        QCOMPARE(tool.t.edit("txt_main_left_gain")->text(), QString("4"));
        QVERIFY(wroteMemory(sim.state(), "preset3"));
        QVERIFY(wroteMemory(sim.state(), "preset5"));
        tool.t.button("RecallA")->click();
        QCOMPARE(sim.state().setting("recalled"), 3L);
        QCOMPARE(state->text(), QString("Active: A (preset 3)"));
        tool.t.button("RecallB")->click();
        QCOMPARE(sim.state().setting("recalled"), 5L);
    }

    // Undo of a gain sends the gain again to a connected amplifier.
    void undoResendsTheGain() {
        AmpSim sim;
        TempDir dir;
        Tool tool(dir, sim.port());
        tool.t.button("Cmd_Get_Product")->click();
        const auto before = sim.recorded().size();
        QVERIFY(before > 0);
        zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "5");
        Tool::settle();
        const auto afterEdit = sim.recorded().size();
        QVERIFY(afterEdit > before);
        tool.keeper().undoAction()->trigger();
        QVERIFY(sim.recorded().size() > afterEdit);
    }

    // A download that stops part way says what the amplifier holds, and
    // Retry in the same message runs the whole download again.
    void aStoppedDownloadOffersRetry() {
        AmpSim sim({"--no-ack-after", "5"});
        TempDir dir;
        Tool tool(dir, sim.port());
        tool.t.window->rec.Time_out = 1;
        tool.t.button("Cmd_Get_Product")->click();
        tool.asker.answers = {"Retry"};
        tool.t.button("Serial_load")->click();
        QCOMPARE(tool.asker.questions.size(), 2);  // asked again after the retry stopped too
        QVERIFY(tool.asker.questions.first().contains("muted and holds a partly written design"));
        QCOMPARE(tool.asker.choices.first(), (QStringList{"Retry", "Cancel"}));
        QCOMPARE(tool.t.statuses.count("Programming aborted"), 2);
    }

    // A tool killed after a change leaves its autosave; the next start
    // offers it, and taking it brings the change back.
    void anAutosaveSurvivesSigkillAndIsOffered() {
        TempDir dir;
        const QString autosave = QString::fromStdString(dir.file("data/zentdsp"));
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--autosave-child", QString::fromStdString(dir.path().string()), autosave});
        child.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        child.start();
        QVERIFY(child.waitForStarted());
        QByteArray said;
        while (!said.contains("saved\n") && child.waitForReadyRead(60000)) said += child.readAllStandardOutput();
        QVERIFY2(said.contains("saved\n"), said.constData());
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        Tool next(dir, {}, autosave);
        next.asker.answers = {"Recover"};
        QVERIFY(next.keeper().offerRecovery());
        QVERIFY(next.asker.questions.first().contains("Recover it?"));
        QCOMPARE(next.t.window->rec.main_left_gain, 7.0);
        QVERIFY(next.t.window->isWindowModified());

        // A clean exit removes it: the start after that offers nothing.
        next.asker.answers = {"Discard"};
        QVERIFY(next.t.window->close());
        next.t.window.reset();
        Tool third(dir, {}, autosave);
        QVERIFY(!third.keeper().offerRecovery());
        QVERIFY(third.asker.questions.isEmpty());
    }
};

// The child of the SIGKILL test: a tool that changes its design, autosaves,
// says so and waits to be killed.
int runAutosaveChild(const QString& autosave) {
    TempDir own;  // left behind: the process is killed
    Tool tool(own, {}, autosave);
    tool.keeper().setAutosaveInterval(50);
    zent::test::typeInto(tool.t.edit("txt_main_left_gain"), "7");
    Tool::settle();
    QObject::connect(&tool.keeper(), &zent::ui::DesignKeeper::autosaved, [] {
        std::puts("saved");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--autosave-child") return runAutosaveChild(argv[3]);
    DesignKeeperTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "design_keeper_test.moc"
