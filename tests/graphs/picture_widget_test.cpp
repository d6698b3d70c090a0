// The picture widget: painting, scaling and the click signal.
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "graphs/graphs.h"
#include "graphs/qt/picture_widget.h"

using namespace zent;
using namespace zent::graphs;

class PictureWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void paintsTheBlackPictureAtItsSize() {
        PictureWidget w;
        w.setPicture(draw_total_graph(SetupRecord::defaults()));
        QCOMPARE(w.sizeHint(), QSize(866, 626));
        w.resize(w.sizeHint());
        const QImage image = w.grab().toImage();
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::black));
        // The frame's left edge (x = 600 twips, about 40 pixels) is white.
        bool edge = false;
        for (int x = 38; x <= 41; ++x) edge = edge || image.pixelColor(x, 300) == QColor(Qt::white);
        QVERIFY(edge);
    }

    // Painted at twice the pixel density the grid and frame stay crisp: inside
    // the frame and away from the curve, every pixel is black or a pure grid
    // or frame colour, never a blend.
    void staysSharpAtAHigherPixelRatio() {
        PictureWidget w;
        w.setPicture(draw_total_graph(SetupRecord::defaults()));
        w.resize(433, 313);
        QImage image(w.size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::red);
        w.render(&image);
        const QList<QColor> allowed{QColor(Qt::black), QColor(200, 200, 200), QColor(100, 100, 100),
                                    QColor(Qt::white)};
        const int y = 2 * 313 * 1000 / 9400;  // between the top and the first 2 dB line
        int grid_pixels = 0;
        for (int x = 2 * 433 * 700 / 13000; x < 2 * 433 * 11800 / 13000; ++x) {
            const QColor c = image.pixelColor(x, y);
            QVERIFY2(allowed.contains(c), qPrintable(c.name()));
            if (c == QColor(200, 200, 200)) ++grid_pixels;
        }
        QVERIFY(grid_pixels > 0);
    }

    void reportsClicksInTwips() {
        PictureWidget w;
        w.setPicture(draw_total_graph(SetupRecord::defaults()));
        w.resize(650, 470);
        QSignalSpy spy(&w, &PictureWidget::pressed);
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(325, 235));
        QTest::mouseClick(&w, Qt::RightButton, {}, QPoint(0, 0));
        QCOMPARE(spy.count(), 2);
        const QPointF at = spy.at(0).at(0).toPointF();
        QCOMPARE(at, QPointF(6500, 4700));
        QCOMPARE(spy.at(0).at(1).value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(spy.at(1).at(1).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(w.toWidget(at), QPointF(325, 235));
    }
};

QTEST_MAIN(PictureWidgetTest)
#include "picture_widget_test.moc"
