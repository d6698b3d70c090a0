// The "Check" view of the main window: it follows the design, and a red check
// stops a download unless the user goes ahead.
#include <QtTest>

#include "dsp/check.h"
#include "dsp/coef_updates.h"
#include "main_window_support.h"
#include "ui/check_view.h"

using namespace zent;
using zent::test::TempDir;
using zent::test::WindowUnderTest;

class CheckViewTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheDesignAndColoursByLevel() {
        TempDir dir;
        WindowUnderTest w(dir);
        auto* view = w.window->findChild<ui::CheckView*>("Cmd_Check");
        QVERIFY(view);
        w.window->RedrawOverview();
        QCOMPARE(view->report().level, dsp::CheckLevel::Green);
        QVERIFY(view->text().startsWith("Check: green"));

        // A Butterworth order 4 highpass at 20 Hz at the slow rate: the
        // rounded coefficients play visibly apart from the design.
        SetupRecord& rec = w.window->rec;
        rec.Fs = kFsSlow;
        rec.Cross_char_main = 1;
        rec.Cross_ord_main = 3;
        rec.Cross_type_main = 1;
        rec.Cross_freq_main = 20;
        dsp::update_main_coefs(rec);
        w.window->RedrawOverview();
        QCOMPARE(view->report().level, dsp::CheckLevel::Amber);
        QVERIFY(view->text().startsWith("Check: amber"));
        QVERIFY(view->text().contains("Crossover main"));
    }

    void aRedCheckAsksBeforeADownload() {
        TempDir dir;
        WindowUnderTest w(dir);
        auto* view = w.window->findChild<ui::CheckView*>("Cmd_Check");
        // A section with a pole outside the unit circle.
        w.window->rec.Eq_glob_v.set_section(0, CoefSet{0, 0, 0, 1, 1.5, 0});
        w.window->RedrawOverview();
        QCOMPARE(view->report().level, dsp::CheckLevel::Red);

        QStringList asked;
        bool goAhead = false;
        view->setConfirm([&](const QString& q) {
            asked << q;
            return goAhead;
        });
        w.button("Serial_load")->setEnabled(true);
        w.button("Serial_load")->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].contains("red"));
        QVERIFY(w.statuses.isEmpty());  // nothing was started

        goAhead = true;
        w.button("Serial_load")->click();
        QCOMPARE(asked.size(), 2);
        QTRY_VERIFY(!w.statuses.isEmpty() || !w.prompter.messages.isEmpty());  // the download went ahead
    }
};

QTEST_MAIN(CheckViewTest)
#include "check_view_test.moc"
