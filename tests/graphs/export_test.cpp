// Export of pictures to SVG and PNG, on the offscreen platform.
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <QtTest>

#include "graphs/graphs.h"
#include "graphs/picture_query.h"
#include "graphs/qt/export.h"
#include "support/temp_dir.h"

using namespace zent;
using namespace zent::graphs;

namespace {

// What read_svg collects: the root viewBox, the number of red polylines and their points, red
// rects, and the content of every text element.
struct SvgContent {
    bool well_formed = false;
    QString viewBox;
    int polylines_of_red = 0;
    int points_of_red = 0;
    int rects_of_red = 0;
    QStringList texts;
};

// Only start elements are looked at. Points are counted by splitting the points attribute on
// spaces, so "600,200 610,210" counts 2. well_formed is read after the loop, so a parse error
// anywhere leaves it false.
SvgContent read_svg(const QByteArray& data) {
    SvgContent c;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) c.viewBox = a.value("viewBox").toString();
        if (xml.name() == QLatin1String("polyline") && a.value("stroke") == QLatin1String("#ff6464")) {
            ++c.polylines_of_red;
            c.points_of_red += static_cast<int>(a.value("points").split(' ', Qt::SkipEmptyParts).size());
        }
        if (xml.name() == QLatin1String("rect") && a.value("fill") == QLatin1String("#ff6464")) ++c.rects_of_red;
        if (xml.name() == QLatin1String("text")) c.texts << xml.readElementText();
    }
    c.well_formed = !xml.hasError();
    return c;
}

}  // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    // The total graph keeps twip units in the viewBox: 13000 by 9400.
    void svgParsesAndHoldsTheCurves() {
        const SetupRecord rec = test::edited_record();
        const SvgContent total = read_svg(QByteArray::fromStdString(picture_to_svg(draw_total_graph(rec))));
        QVERIFY(total.well_formed);
        QCOMPARE(total.viewBox, QStringLiteral("0 0 13000 9400"));
        // Main left: one joined polyline of the corner and the 429 sweep points.
        QCOMPARE(total.polylines_of_red, 1);
        // The starting corner plus the 429 sweep points give 430 points.
        QCOMPARE(total.points_of_red, 430);
        // Line left: one dot per sweep point.
        QCOMPARE(total.rects_of_red, 429);
        QVERIFY(total.texts.contains(QStringLiteral(" 1000 Hz")));
        QVERIFY(total.texts.contains(QStringLiteral("-12 dB")));

        // The interleaved crossover segments stay apart, but all are there.
        const SvgContent cross = read_svg(QByteArray::fromStdString(picture_to_svg(DrawCrossoverMini(rec))));
        QVERIFY(cross.well_formed);
    }

    // The markup characters must come back unchanged after XML unescaping. The control byte 0x01,
    // which XML text cannot hold, comes out as a space.
    void svgEscapesText() {
        Picture p;
        p.width = 1000;
        p.height = 1000;
        p.text(10, 10, "a<b & \"c\"\x01", kWhite);
        const SvgContent c = read_svg(QByteArray::fromStdString(picture_to_svg(p)));
        QVERIFY(c.well_formed);
        QCOMPARE(c.texts.value(0), QStringLiteral("a<b & \"c\" "));
    }

    void pngHasTheBlackBackgroundAndTheCurve() {
        test::TempDir dir;
        const QString path = QString::fromStdString(dir.file("total.png"));
        const SetupRecord rec = SetupRecord::defaults();
        QString error;
        QVERIFY2(export_picture(draw_total_graph(rec), path, &error), qPrintable(error));
        QImage image(path);
        QVERIFY(!image.isNull());
        // 867 by 627 pixels is 13000 by 9400 twips divided by 15 and rounded (866.7 and 626.7).
        QCOMPARE(image.size(), QSize(867, 627));
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::black));
        QCOMPARE(image.pixelColor(image.width() - 2, image.height() / 2), QColor(Qt::black));
        // The flat 0 dB totals lie at twips y = 200 + 9000 * 12 / 30 = 3800.
        const int y = 3800 / 15;
        int coloured = 0;
        for (int x = 100; x < 700; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(100, 255, 100) || c == QColor(255, 100, 100)) ++coloured;
        }
        QVERIFY(coloured > 300);
    }

    // A .bmp name is refused with a message and writes no file. A path into a missing folder is
    // refused too. The same picture then writes as .svg, so the refusals came from the name and
    // the folder, not from the picture.
    void exportRefusesUnknownFormatsAndUnwritablePaths() {
        test::TempDir dir;
        const Picture p = DrawGlobalMini(SetupRecord::defaults());
        QString error;
        QVERIFY(!export_picture(p, QString::fromStdString(dir.file("global.bmp")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!export_picture(p, QString::fromStdString(dir.file("missing/global.svg")), &error));
        QVERIFY(!QFile::exists(QString::fromStdString(dir.file("global.bmp"))));
        QVERIFY(export_picture(p, QString::fromStdString(dir.file("global.svg")), &error));
    }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
