// The scroll frame: its rules on plain numbers, then the same rules applied
// to a real frame widget.
#include <QDialog>
#include <memory>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QtTest>

#include "dsp/coef_updates.h"
#include "ui/crossover_form.h"
#include "ui/equalizer_line_form.h"
#include "ui/equalizer_main_form.h"
#include "ui/global_equalizer_form.h"
#include "ui/voicing_main_form.h"
#include "ui/window_frame.h"

using namespace zent::ui;

class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    // The maximum is the length rounded with halves going to the even whole number. The small step
    // is the length divided by 100, rounded the same way, and the large step is the length divided
    // by 10. For example, 250 gives 2.5 and then 2, while 350 gives 3.5 and then 4. 99.5 rounds to
    // a maximum of 100, with steps 1 and 10.
    void barRangeRoundsHalvesToEven_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("large");
        QTest::newRow("plain") << 1234.0 << 1234 << 12 << 123;
        QTest::newRow("halves down to even") << 250.0 << 250 << 2 << 25;
        QTest::newRow("halves up to even") << 350.0 << 350 << 4 << 35;
        QTest::newRow("fraction of a unit") << 99.5 << 100 << 1 << 10;
    }
    // BarRange is compared as a whole, so all three fields must match.
    void barRangeRoundsHalvesToEven() {
        QFETCH(double, length);
        QFETCH(int, maximum);
        QFETCH(int, small);
        QFETCH(int, large);
        QCOMPARE(frame_bar_range(length), (BarRange{maximum, small, large}));
    }

    void layoutRules_data() {
        QTest::addColumn<int>("innerW");
        QTest::addColumn<int>("innerH");
        QTest::addColumn<int>("containerLeft");
        QTest::addColumn<int>("containerTop");
        QTest::addColumn<bool>("hShown");
        QTest::addColumn<bool>("vShown");
        // Content 800 x 600 loaded at (0, 0); bars 17 thick.
        QTest::newRow("window larger than content") << 1000 << 700 << 0 << 0 << false << false;
        QTest::newRow("exactly the content") << 800 << 600 << 0 << 0 << false << false;
        // 700 is narrower than the 800-wide content, so the horizontal bar shows while 700 in
        // height still fits the 600-high content.
        QTest::newRow("too narrow") << 700 << 700 << 0 << 0 << true << false;
        QTest::newRow("too low") << 900 << 500 << 0 << 0 << false << true;
        QTest::newRow("both") << 300 << 200 << 0 << 0 << true << true;
        // The bars are decided from where the content is put back, not from
        // where it was scrolled to.
        QTest::newRow("scrolled left, now fits") << 900 << 700 << -150 << 0 << false << false;
        QTest::newRow("scrolled up, still too low") << 900 << 500 << 0 << -50 << false << true;
        // The content is 200 to the left, but a bar is judged from position 0. 620 is narrower
        // than 800, so the horizontal bar stays.
        QTest::newRow("scrolled fully right, widened a little") << 620 << 700 << -200 << 0 << true << false;
        QTest::newRow("scrolled fully down, heightened a little") << 900 << 420 << 0 << -200 << false << true;
        QTest::newRow("scrolled both ways, grown a little") << 620 << 420 << -200 << -200 << true << true;
    }
    // Every size comes from the row; the content is always 800 x 600, and both bars and the filler
    // are 17 thick.
    void layoutRules() {
        QFETCH(int, innerW);
        QFETCH(int, innerH);
        QFETCH(int, containerLeft);
        QFETCH(int, containerTop);
        QFETCH(bool, hShown);
        QFETCH(bool, vShown);
        FrameInput in;
        in.inner_width = innerW;
        in.inner_height = innerH;
        in.container = {containerLeft, containerTop, 800, 600};
        in.vbar_width = 17;
        in.hbar_height = 17;
        in.filler_width = 17;
        in.filler_height = 17;
        const FrameLayout out = frame_layout(in);
        QCOMPARE(out.hbar_shown, hShown);
        QCOMPARE(out.vbar_shown, vShown);
        QCOMPARE(out.filler_shown, hShown || vShown);
        // The content always goes back to where it was loaded.
        QCOMPARE(out.container, (FrameRect{0, 0, 800, 600}));
        // Each bar leaves the corner square free; the filler sits in it.
        QCOMPARE(out.vbar, (FrameRect{innerW - 17, 0, 17, innerH - 17}));
        // For example, a 300 x 200 window gives the vertical bar {283, 0, 17, 183} and the
        // horizontal one {0, 183, 283, 17}.
        QCOMPARE(out.hbar, (FrameRect{0, innerH - 17, innerW - 17, 17}));
        QCOMPARE(out.filler, (FrameRect{innerW - 17, innerH - 17, 17, 17}));
    }

    // A 400 x 300 frame around 800 x 600 content needs both bars and the filler. The content is
    // handed to the frame before sizing and initialise, and it keeps its own size.
    void frameWidgetScrollsAndResets() {
        ScrollFrame frame;
        auto* content = new QWidget;
        content->setMinimumSize(800, 600);
        frame.setContent(content);
        frame.resize(400, 300);
        frame.initialise();
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        QScrollBar* h = frame.findChild<QScrollBar*>("HScroll1");
        QScrollBar* v = frame.findChild<QScrollBar*>("VScroll1");
        QWidget* filler = frame.findChild<QWidget*>("picFiller");
        QVERIFY(h && v && filler);
        QCOMPARE(frame.findChild<QWidget*>("picContainer"), content);
        QCOMPARE(content->size(), QSize(800, 600));
        QVERIFY(h->isVisible() && v->isVisible() && filler->isVisible());
        // Ranges come from the bars' lengths at load.
        QCOMPARE(h->maximum(), h->width());
        QCOMPARE(v->maximum(), v->height());
        QCOMPARE(filler->geometry(), QRect(400 - v->width(), 300 - h->height(), v->width(), h->height()));

        // Scroll values move the content by the same amounts in the opposite direction.
        h->setValue(120);
        v->setValue(45);
        QCOMPARE(content->pos(), QPoint(-120, -45));

        // Resizing while scrolled puts content and bars back.
        frame.resize(500, 350);
        QCOMPARE(content->pos(), QPoint(0, 0));
        QCOMPARE(h->value(), 0);
        QCOMPARE(v->value(), 0);
        // The maxima stay those of the load.
        QCOMPARE(v->maximum(), 300 - v->width());

        // Only the vertical bar: the filler is shown below it.
        frame.resize(900, 400);
        QVERIFY(!h->isVisible());
        QVERIFY(v->isVisible());
        QVERIFY(filler->isVisible());
        QCOMPARE(v->geometry().bottom() + 1, filler->geometry().top());
        QCOMPARE(filler->geometry().bottom(), 399);

        // Enlarged beyond the content: no bars, no filler, content at its place.
        h->setValue(0);
        frame.resize(1000, 800);
        QVERIFY(!h->isVisible() && !v->isVisible() && !filler->isVisible());
        QCOMPARE(content->pos(), QPoint(0, 0));
    }

    void installedFrameShowsAllContentWithoutBars_data() {
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("dialog") << false;
        QTest::newRow("main window with a menu bar") << true;
    }
    // Installed in a dialog or in a main window with a menu bar, the frame is sized to the 300 x
    // 200 content, and no bar or filler shows.
    void installedFrameShowsAllContentWithoutBars() {
        QFETCH(bool, mainWindow);
        std::unique_ptr<QWidget> window;
        if (mainWindow) {
            auto* w = new QMainWindow;
            w->menuBar()->addMenu("File");
            window.reset(w);
        } else {
            window = std::make_unique<QDialog>();
        }
        auto* content = new QWidget;
        content->setMinimumSize(300, 200);
        ScrollFrame* frame = install_scroll_frame(window.get(), content);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(frame->size(), QSize(300, 200));
        QVERIFY(!frame->horizontalBar()->isVisible());
        QVERIFY(!frame->verticalBar()->isVisible());
        QVERIFY(!frame->filler()->isVisible());
        // Shrinking the window brings the bars.
        window->resize(window->width() - 100, window->height() - 50);
        QVERIFY(frame->horizontalBar()->isVisible() && frame->verticalBar()->isVisible());
    }

    // One row for each editor window that must carry a scroll frame.
    void everyEditorWindowScrollsItsContent_data() {
        QTest::addColumn<QString>("window");
        for (const char* w : {"GlobalEqualizerform", "Equalizermainform", "Equalizerlineform", "Voicingmainform",
                              "Crossoverform"})
            QTest::newRow(w) << QString(w);
    }
    // Each form is built on the default record with its coefficients designed by design_all. Its
    // frame's content must be named picContainer, and at 300 x 200 both bars must show.
    void everyEditorWindowScrollsItsContent() {
        QFETCH(QString, window);
        zent::SetupRecord rec = zent::SetupRecord::defaults();
        zent::dsp::design_all(rec, 0);
        zent::ModuleValues mod;
        std::unique_ptr<QDialog> form;
        if (window == "GlobalEqualizerform") form = std::make_unique<GlobalEqualizerform>(rec, mod);
        if (window == "Equalizermainform") form = std::make_unique<Equalizermainform>(rec, mod);
        if (window == "Equalizerlineform") form = std::make_unique<Equalizerlineform>(rec, mod);
        if (window == "Voicingmainform") form = std::make_unique<Voicingmainform>(rec, mod);
        if (window == "Crossoverform") form = std::make_unique<Crossoverform>(rec, mod);
        auto* frame = form->findChild<ScrollFrame*>();
        QVERIFY(frame);
        QWidget* content = frame->content();
        QCOMPARE(content->objectName(), QString("picContainer"));
        const QSize full = content->size();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->resize(300, 200);
        QVERIFY(frame->horizontalBar()->isVisible() && frame->verticalBar()->isVisible());
        // Five single steps down must move the content up by exactly the bar's value, without
        // resizing it.
        frame->verticalBar()->setValue(frame->verticalBar()->singleStep() * 5);
        QCOMPARE(content->y(), -frame->verticalBar()->value());
        QCOMPARE(content->size(), full);  // the content keeps its size
    }
};

QTEST_MAIN(WindowFrameTest)
#include "window_frame_test.moc"
