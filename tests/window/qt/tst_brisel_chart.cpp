// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart, run as a user runs it: the chart of a listing in each format, without a display
// and on whatever platform is named, its panels and rows, from standard input, and Qt drawing the
// layout of every surface.

#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTest>

#include "brisel_chart_fixture.h"
#include "chart/recording_surface.h"
#include "platform/qt/qt_chart.h"
#include "resultsview/chart_drawing.h"
#include "resultsview/svg_surface.h"
#include "window_probe.h"

namespace {

// The first page of a PDF file as poppler draws it, at 96 pixels per inch: the chart's own size.
QImage pdfPage(const QString& pdf) {
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty()) qFatal("pdftoppm (poppler-utils, scripts/setup test) is missing");
    QProcess process;
    process.start(pdftoppm, {"-r", "96", "-png", "-singlefile", pdf, pdf});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    return QImage(pdf + QStringLiteral(".png"));
}

// Each confidence bar and each diamond of the layout of `charts` shows in `image`, drawn
// `scale` image pixels to a chart pixel, in its colour.
void expectMarksWhereTheLayoutPutThem(const QImage& image,
                                      const std::vector<brisel::chart::Chart>& charts,
                                      double scale) {
    brisel::chart::RecordingSurface layout;
    brisel::chart::drawPicture(layout, charts);
    const brisel::chart::Palette palette;
    QList<QPointF> dots;
    for (const brisel::chart::Shape& shape : layout.shapes) {
        if (shape.kind == brisel::chart::Shape::Kind::ellipse)
            dots << QPointF(shape.box.left + shape.box.width / 2,
                            shape.box.top + shape.box.height / 2);
    }
    int checked = 0;
    for (const brisel::chart::Shape& shape : layout.shapes) {
        QPointF at;
        brisel::chart::Colour expected;
        if (shape.kind == brisel::chart::Shape::Kind::line && shape.colour == palette.confidence &&
            shape.points[0].y == shape.points[1].y) {
            // Near one of its ends or its middle, away from the dot that may stand on it.
            const double y = shape.points[0].y;
            for (const double x :
                 {shape.points[0].x + 3, (shape.points[0].x + shape.points[1].x) / 2,
                  shape.points[1].x - 3}) {
                at = {x, y};
                if (std::none_of(dots.begin(), dots.end(),
                                 [&](const QPointF& dot) { return QLineF(dot, at).length() < 8; }))
                    break;
            }
            expected = palette.confidence;
        } else if (shape.kind == brisel::chart::Shape::Kind::polygon) {
            at = {shape.points[0].x, shape.points[1].y};
            expected = palette.appropriate;
        } else {
            continue;
        }
        const QColor pixel = image.pixelColor((at * scale).toPoint());
        QVERIFY2(std::abs(pixel.red() - expected.red) < 24 &&
                     std::abs(pixel.green() - expected.green) < 24 &&
                     std::abs(pixel.blue() - expected.blue) < 24,
                 qPrintable(QStringLiteral("%1,%2: %3").arg(at.x()).arg(at.y()).arg(pixel.name())));
        ++checked;
    }
    QVERIFY(checked >= 8);
}

}  // namespace

class BriselChartTest : public BriselChartFixture {
    Q_OBJECT

private Q_SLOTS:
    void writesEachFormatWithoutADisplay_data() {
        QTest::addColumn<QString>("name");
        QTest::addRow("PNG") << "chart.png";
        QTest::addRow("SVG") << "chart.svg";
        QTest::addRow("PDF") << "chart.pdf";
        QTest::addRow("PNG, upper-case extension") << "CHART.PNG";
    }

    void writesEachFormatWithoutADisplay() {
        QFETCH(QString, name);
        const Run run = chart({example, "-o", path(name)});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QByteArray bytes = readFile(path(name));
        const auto charts = chartsOf(example);
        const QSize size = brisel::qt::exportSize(charts);
        if (name.endsWith("png", Qt::CaseInsensitive)) {
            // The picture the results window saves, byte for byte.
            QCOMPARE(bytes, brisel::qt::chartFileBytes(charts, brisel::qt::ChartFormat::png));
            QCOMPARE(QImage::fromData(bytes, "PNG").size(), size * 2);
        } else if (name.endsWith("svg")) {
            QSvgRenderer drawing(bytes);
            QVERIFY(drawing.isValid());
            QCOMPARE(drawing.viewBox().size(), size);
        } else {
            QVERIFY(bytes.startsWith("%PDF-1."));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            // Read by another program: the page is the picture, its marks where the layout put
            // them.
            const QImage page = pdfPage(path(name));
            QCOMPARE(page.size(), size);
            expectMarksWhereTheLayoutPutThem(page, charts, 1);
        }
    }

    // Whatever platform the environment names, the chart is drawn without a display.
    void drawsWhateverPlatformIsNamed_data() {
        QTest::addColumn<QString>("platform");
        QTest::addRow("xcb") << "xcb";
        QTest::addRow("wayland") << "wayland";
        QTest::addRow("xcb, then offscreen") << "xcb;offscreen";
        QTest::addRow("no such platform") << "nosuchplatform";
    }

    void drawsWhateverPlatformIsNamed() {
        QFETCH(QString, platform);
        const Run run = chart({example, "-o", path("platform.png")}, {}, platform);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(path("platform.png")),
                 brisel::qt::chartFileBytes(chartsOf(example), brisel::qt::ChartFormat::png));
    }

    // Each panel its own M(t+1), as the results window draws them.
    void twoAnalysesGiveTwoPanelsWithTheirOwnCounts() {
        const QString listing = QStringLiteral(BRISEL_TEST_DATA "/two-analyses.txt");
        QCOMPARE(chart({listing, "-o", path("two.svg")}).exitCode, 0);
        const QByteArray svg = readFile(path("two.svg"));
        QVERIFY(svg.contains("M(t+1) = 173"));
        QVERIFY(svg.contains("M(t+1) = 50"));
        QVERIFY(svg.contains("Model selection 2: Appropriate model: M(h)"));
        QCOMPARE(chart({listing, "-o", path("two.png")}).exitCode, 0);
        QCOMPARE(readFile(path("two.png")),
                 brisel::qt::chartFileBytes(chartsOf(listing), brisel::qt::ChartFormat::png));
    }

    // A thousand rows: SVG and PDF hold them all; a PNG is refused, naming the limit.
    void aThousandRowsAsSvgAndPdfButNotPng() {
        QByteArray listing;
        for (int row = 0; row < 1000; ++row) {
            listing += " See model M(o) of run " + QByteArray::number(row) +
                       ".\r\n Population estimate is    100 with standard error 1\r\n\r\n"
                       " 95% confidence interval   90 to   110\r\n";
        }
        QVERIFY(writeFile(path("thousand.txt"), listing));
        QCOMPARE(chart({path("thousand.txt"), "-o", path("thousand.svg")}).exitCode, 0);
        QSvgRenderer drawing(readFile(path("thousand.svg")));
        QVERIFY(drawing.isValid());
        QVERIFY(drawing.viewBox().height() > 1000 * 18);
        QCOMPARE(chart({path("thousand.txt"), "-o", path("thousand.pdf")}).exitCode, 0);
        QVERIFY(readFile(path("thousand.pdf")).startsWith("%PDF-1."));
        const Run png = chart({path("thousand.txt"), "-o", path("thousand.png")});
        QCOMPARE(png.exitCode, 1);
        QCOMPARE(QString::fromUtf8(png.err),
                 "brisel-chart: cannot write " + path("thousand.png") +
                     ": The chart has too many rows for a PNG picture (at most 876); save it as "
                     "SVG or PDF\n");
        QVERIFY(!QFileInfo::exists(path("thousand.png")));
    }

    void readsStandardInput() {
        const Run run = chart({"-", "--output=" + path("stdin.png")}, readFile(example));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readFile(path("stdin.png")),
                 brisel::qt::chartFileBytes(chartsOf(example), brisel::qt::ChartFormat::png));
    }

    void stacksOnePanelPerModelSelectionSection() {
        QVERIFY(writeFile(path("twice.txt"), readFile(example) + readFile(example)));
        QCOMPARE(chartsOf(path("twice.txt")).size(), std::size_t{2});
        QCOMPARE(chart({path("twice.txt"), "-o", path("twice.png")}).exitCode, 0);
        QCOMPARE(chart({example, "-o", path("once.png")}).exitCode, 0);
        const QImage twice = QImage::fromData(readFile(path("twice.png")), "PNG");
        const QImage once = QImage::fromData(readFile(path("once.png")), "PNG");
        QCOMPARE(twice.width(), once.width());
        QVERIFY(twice.height() > once.height() * 3 / 2);
    }

    void aListingWithoutEstimatesGivesAnEmptyChart() {
        QVERIFY(writeFile(path("nothing.txt"), "no estimates here\r\n"));
        const Run run = chart({path("nothing.txt"), "-o", path("nothing.png")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QImage::fromData(readFile(path("nothing.png")), "PNG").isNull());
        // The user is told, on standard error.
        QCOMPARE(QString::fromUtf8(run.err),
                 "brisel-chart: " + path("nothing.txt") +
                     " holds no estimate rows and no model-selection section\n");
    }

    // Qt measures the chart's texts as the SVG surface does, so that both lay the chart out
    // alike, and its pictures show each mark where the layout put it.
    void qtDrawsTheLayoutOfEverySurface() {
        const auto charts = chartsOf(QStringLiteral(BRISEL_TEST_DATA "/two-analyses.txt"));
        brisel::chart::RecordingSurface layout(brisel::qt::chartTextWidth);
        brisel::chart::drawPicture(layout, charts);
        brisel::chart::RecordingSurface svgLayout;
        brisel::chart::drawPicture(svgLayout, charts);
        QCOMPARE(layout.shapes.size(), svgLayout.shapes.size());
        for (const brisel::chart::Shape& shape : layout.shapes) {
            if (shape.kind != brisel::chart::Shape::Kind::text) continue;
            const double qt = brisel::qt::chartTextWidth(shape.text, shape.font);
            const double svg = brisel::chart::sansTextWidth(shape.text, shape.font);
            // Kerning aside: Qt applies it, the SVG surface does not.
            QVERIFY2(std::abs(qt - svg) <= std::max(0.5, svg * 0.01),
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QString::fromStdString(shape.text))
                                    .arg(qt)
                                    .arg(svg)));
        }

        const QImage image = QImage::fromData(
            brisel::qt::chartFileBytes(charts, brisel::qt::ChartFormat::png), "PNG");
        QCOMPARE(image.size(), brisel::qt::exportSize(charts) * 2);
        expectMarksWhereTheLayoutPutThem(image, charts, 2);
    }
};

QTEST_MAIN(BriselChartTest)
#include "tst_brisel_chart.moc"
