// SPDX-License-Identifier: GPL-3.0-or-later
// brisel-chart, run as a user runs it, told what it cannot do: its help and version, and what it
// says and leaves behind when the command line, the listing or the output is bad.

#include <QDir>
#include <QTest>

#include "brisel_chart_fixture.h"
#include "platform/qt/qt_chart.h"
#include "resultsview/svg_surface.h"
#include "window_probe.h"

// Runs the chart program through the fixture's chart() and judges each run by its exit code, its
// error text and the files it leaves. Exit code 2 goes with a wrong command line and 1 with a
// listing or output that fails; 0 is expected for help, version and charts that get written. Qt
// Test hands the rows of each slot ending in _data to the slot of the same name without that
// ending. Good charts are compared with bytes drawn inside the test process, so both sides must
// draw alike.
class BriselChartBadInputTest : public BriselChartFixture {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion() {
        const Run help = chart({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: brisel-chart [OPTION]... LISTING -o FILE\n"));
        const Run version = chart({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("brisel-chart " BRISEL_VERSION "\n"));
    }

    void wrongCommandLinesExitWith2_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        // Both the listing and the output are absent here, and the message names the listing, so
        // that check has to come first.
        QTest::addRow("nothing") << QStringList{} << QByteArray("no listing given");
        QTest::addRow("no output")
            << QStringList{example} << QByteArray("no chart file given (-o FILE)");
        QTest::addRow("unknown type")
            << QStringList{example, "-o", "chart.jpg"}
            << QByteArray("the chart file's name must end in .png, .svg or .pdf");
        QTest::addRow("two listings") << QStringList{example, example, "-o", "chart.png"}
                                      << QByteArray("one listing at a time");
        QTest::addRow("two outputs") << QStringList{example, "-o", "a.png", "-o", "b.png"}
                                     << QByteArray("-o given more than once");
        QTest::addRow("unknown option") << QStringList{"--colour", example, "-o", "a.png"}
                                        << QByteArray("unknown option '--colour'");
        QTest::addRow("-o without a value")
            << QStringList{example, "-o"} << QByteArray("-o needs a value");
    }

    void wrongCommandLinesExitWith2() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const Run run = chart(arguments);
        QCOMPARE(run.exitCode, 2);
        // The rows hold only the middle of the text. The whole of standard error is compared, so
        // one extra warning line fails the row.
        QCOMPARE(run.err, "brisel-chart: " + message +
                              "\nTry 'brisel-chart --help' for more information.\n");
        // These relative names are looked up in the test's own working directory, which must hold
        // no such files beforehand.
        QVERIFY(!QFileInfo::exists("chart.png") && !QFileInfo::exists("a.png"));
    }

    void badFilesExitWith1AndNameTheFile_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");  // "@" stands for the test's folder
        QTest::addRow("missing listing") << "@/none.txt"
                                         << "@/none.png"
                                         << "cannot read @/none.txt: No such file or directory";
        // On Linux a folder can be opened for reading and only the read fails, so this row reaches
        // a later error than the missing listing does.
        QTest::addRow("listing is a folder") << "@"
                                             << "@/folder.png"
                                             << "cannot read @: Is a directory";
        QTest::addRow("missing output folder")
            << example << "@/missing/chart.png"
            << "cannot write @/missing/chart.png: No such file or directory";
    }

    void badFilesExitWith1AndNameTheFile() {
        QFETCH(QString, listing);
        QFETCH(QString, output);
        QFETCH(QString, message);
        // The same folder goes into the arguments and the expected message: "@/none.txt" becomes
        // the full path in both.
        listing.replace('@', m_folder.path());
        output.replace('@', m_folder.path());
        message.replace('@', m_folder.path());
        // Comparing with the names present before the run lets files from other tests stay. It
        // also shows that no "missing" folder was created for the output.
        const QStringList before = QDir(m_folder.path()).entryList();
        const Run run = chart({listing, "-o", output});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err), "brisel-chart: " + message + "\n");
        QCOMPARE(QDir(m_folder.path()).entryList(), before);
    }

    // A listing ends at its first NUL byte, and is read only that far: one with no text before
    // it is refused, whatever its size, instead of being read to its end.
    void aListingWithoutTextBeforeItsFirstNulIsRefused_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("named");
        // This device delivers NUL bytes without end, so a program that read to the end of its
        // input would never finish.
        QTest::addRow("endless device") << "/dev/zero" << QByteArray() << "/dev/zero";
        QTest::addRow("sparse file of 4 GiB") << "@/sparse.txt" << QByteArray() << "@/sparse.txt";
        QTest::addRow("NUL, then a listing")
            << "@/nul-first.txt" << QByteArray() << "@/nul-first.txt";
        QTest::addRow("standard input") << "-" << QByteArray(1 << 20, '\0') << "standard input";
    }

    void aListingWithoutTextBeforeItsFirstNulIsRefused() {
        QFETCH(QString, listing);
        QFETCH(QByteArray, input);
        QFETCH(QString, named);
        listing.replace('@', m_folder.path());
        named.replace('@', m_folder.path());
        QFile sparse(path("sparse.txt"));
        // Resizing extends the file with a hole that reads as NUL bytes. The shift needs the
        // 64-bit type: 4 << 30 is 4294967296, past the range of a 32-bit int.
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64{4} << 30));
        sparse.close();
        QVERIFY(writeFile(path("nul-first.txt"), QByteArray(1, '\0') + readFile(example)));
        const Run run = chart({listing, "-o", path("nul.png")}, input);
        QCOMPARE(QString::fromUtf8(run.err), "brisel-chart: cannot chart " + named +
                                                 ": it holds no text before its first NUL byte\n");
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!QFileInfo::exists(path("nul.png")));
        // A failed check returns from the slot before this line. The next row still starts afresh,
        // because opening with WriteOnly truncates the file.
        QFile::remove(path("sparse.txt"));
    }

    // The text before a NUL byte is the listing: a hole of gigabytes after it is not read.
    void aListingEndsAtItsFirstNul() {
        QFile sparse(path("hole.txt"));
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.write(readFile(example)) > 0);
        // The listing is written first, so the hole begins right after its last byte and the first
        // NUL marks its end.
        QVERIFY(sparse.resize(qint64{4} << 30));
        sparse.close();
        const Run run = chart({path("hole.txt"), "-o", path("hole.png")});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // Equal bytes show that the hole added nothing to the chart and took nothing from it.
        QCOMPARE(readFile(path("hole.png")),
                 brisel::qt::chartFileBytes(chartsOf(example), brisel::qt::ChartFormat::png));
        QFile::remove(path("hole.txt"));
    }

    void aFailedWriteKeepsTheOldChart() {
        // A link to a full device is written in place, and the write fails.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path("full.svg")));
        const Run run = chart({example, "-o", path("full.svg")});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 "brisel-chart: cannot write " + path("full.svg") + ": No space left on device\n");
        // Replacing the name with a newly written file would have left a regular file here instead
        // of the link.
        QVERIFY(QFileInfo(path("full.svg")).isSymLink());
        // A chart replaced by a good run holds the new chart only.
        QVERIFY(writeFile(path("old.png"), QByteArray(1 << 20, 'x')));
        QCOMPARE(chart({example, "-o", path("old.png")}).exitCode, 0);
        QVERIFY(readFile(path("old.png")).startsWith("\x89PNG"));
        // The old file held 1048576 bytes, so a smaller size shows that no tail of it remains
        // behind the new picture.
        QVERIFY(readFile(path("old.png")).size() < (1 << 20));
    }
};

// The class is declared in a source file, so the moc output included below is needed to link it.
QTEST_MAIN(BriselChartBadInputTest)
#include "tst_brisel_chart_bad_input.moc"
