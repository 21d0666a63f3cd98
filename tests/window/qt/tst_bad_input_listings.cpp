// SPDX-License-Identifier: GPL-3.0-or-later
// The window given bad listings: what a load shows of any bytes, line ends and sizes up to the
// areas' capacity, and a table over the capacity refused with one box, nothing that was there
// lost. The cases that the tst_form1_ and tst_platform_ programs show are not repeated here.

#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <random>

#include "bad_input_fixture.h"
#include "briselmain.h"
#include "dialog_driver.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;

namespace {

const QByteArray headerRow =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp "
    "likelyhood\r\n";

// Bytes from a fixed seed, the same on every machine; without NUL bytes unless `withNul`.
QByteArray randomBytes(unsigned seed, qsizetype size, bool withNul) {
    std::mt19937 random(seed);
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const auto byte = static_cast<char>(random() & 0xff);
        if (byte != '\0' || withNul) bytes += byte;
    }
    return bytes;
}

// Writes the bytes of `fillerLines(size, lineEnd)` a block at a time, for files too large to
// hold twice.
bool writeFillerFile(const QString& path, qint64 size, const QByteArray& lineEnd) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray block = fillerLines(100 << 14, lineEnd);
    qint64 written = 0;
    for (; written + block.size() <= size; written += block.size())
        if (file.write(block) != block.size()) return false;
    const QByteArray rest = fillerLines(size - written, lineEnd);
    return file.write(rest) == rest.size() && file.flush();
}

// About `size` bytes of lines "x" + `lineEnd`, with a "y" put in every 100000 bytes: over a
// file of a few MiB the line ends then fall on every side of any boundary of the blocks in
// which a file is read.
QByteArray shiftingLines(qsizetype size, const QByteArray& lineEnd) {
    const QByteArray line = "x" + lineEnd;
    QByteArray text;
    text.reserve(size + size / 50000);
    while (text.size() < size) {
        text += line;
        if (text.size() % 100000 < line.size()) text += 'y';
    }
    return text;
}

// A line of 1 MiB whose words past the 4096 bytes that a line list reads could start an
// estimate block or a model-selection section if they were read.
QByteArray megabyteLine() {
    const QByteArray words =
        " See model M(q) Model selection criteria. Population estimate is 5 with standard error 1";
    return QByteArray((1 << 20) - words.size(), 'x') + words;
}

// `count` lines, each naming a model of its own after "See ", and no estimate line anywhere.
QByteArray seeLinesOnly(int count) {
    QByteArray text;
    for (int line = 0; line < count; ++line)
        text += " See model M(t" + QByteArray::number(line) + ")\n";
    return text;
}

}  // namespace

class BadInputListingsTest : public BadInputFixture {
    Q_OBJECT

private Q_SLOTS:
    void loadShowsWhatTheFileHolds_data() {
        QTest::addColumn<QString>("source");      // a file in the test folder, or an absolute path
        QTest::addColumn<QByteArray>("content");  // of the file in the test folder
        QTest::addColumn<qint64>("fillerSize");   // when not 0, the file is filler lines instead
        QTest::addColumn<QByteArray>("lineEnd");  // of the filler lines
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("message");   // the box's text, %1 the full path; "": none
        QTest::addColumn<QByteArray>("table");  // after Create Table, when the load worked

        const qint64 capacity = static_cast<qint64>(TMemo::capacity);
        const QByteArray example = readFile(BRISEL_EXAMPLES "/chipmunks.txt");
        const QByteArray exampleTable = readFile(BRISEL_EXAMPLES "/chipmunks.brs");
        const QString none;
        const QByteArray noBytes;
        const QByteArray crlf = "\r\n";

        QTest::addRow("file without read permission")
            << "locked.txt" << smallListing << qint64{0} << noBytes << true
            << "Cannot open file %1: Permission denied." << noBytes;
        QTest::addRow("an executable, cut at its first NUL")
            << "/bin/true" << noBytes << qint64{0} << noBytes << false << none << noBytes;
        QTest::addRow("random bytes without NUL")
            << "random.bin" << randomBytes(2026, 1 << 16, false) << qint64{0} << noBytes << false
            << none << noBytes;
        QTest::addRow("random bytes with NULs") << "random-nul.bin" << randomBytes(7, 1 << 16, true)
                                                << qint64{0} << noBytes << false << none << noBytes;
        QTest::addRow("random bytes, then a listing")
            << "random-listing.txt" << randomBytes(2026, 1 << 16, false) + crlf + example
            << qint64{0} << noBytes << false << none << exampleTable;
        QTest::addRow("lines of 1 MiB around a listing, words past 4096 bytes unread")
            << "wide.txt" << megabyteLine() + "\n" + example + megabyteLine() << qint64{0}
            << noBytes << false << none << exampleTable;
        QTest::addRow("CR LF ends on every side of the blocks read")
            << "crlf.txt" << shiftingLines(3 << 20, crlf) << qint64{0} << noBytes << false << none
            << noBytes;
        QTest::addRow("LF CR ends on every side of the blocks read")
            << "lfcr.txt" << shiftingLines(3 << 20, "\n\r") << qint64{0} << noBytes << false << none
            << noBytes;
        QTest::addRow("See lines that never reach an estimate line")
            << "see.txt" << seeLinesOnly(200000) << qint64{0} << noBytes << false << none
            << headerRow;
        QTest::addRow("exactly the capacity")
            << "full.txt" << noBytes << capacity << crlf << false << none << noBytes;
        QTest::addRow("one byte over the capacity")
            << "over.txt" << noBytes << capacity + 1 << crlf << false
            << "Text exceeds memo capacity." << noBytes;
        QTest::addRow("under the capacity until its LF ends become CR LF")
            << "lf.txt" << noBytes << capacity - 1000 << QByteArray("\n") << false
            << "Text exceeds memo capacity." << noBytes;
    }

    void loadShowsWhatTheFileHolds() {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        QFETCH(qint64, fillerSize);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, unreadable);
        QFETCH(QString, message);
        QFETCH(QByteArray, table);
        if (unreadable && ::geteuid() == 0)
            QSKIP("running as root, who may read any file: a missing read permission cannot fail");
        const bool ownFile = !source.startsWith('/');
        const QString file = ownFile ? path(source) : source;
        if (fillerSize > 0) {
            QVERIFY(writeFillerFile(file, fillerSize, lineEnd));
        } else if (ownFile) {
            QVERIFY(writeFile(file, content));
        }
        if (unreadable) QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));

        buildSmallTable();
        const QByteArray oldTable = bytesOf(m_form->M_Table);
        const QByteArray oldLog = bytesOf(m_form->M_Log);
        MessageBoxWatcher boxes;
        m_window.load(file);
        if (message.isEmpty()) {
            QCOMPARE(boxes.count(), 0);
            const QByteArray expected = asLoaded(fillerSize > 0 ? fillerLines(fillerSize, lineEnd)
                                                 : ownFile      ? content
                                                                : readFile(file));
            // Compared in place: the listing may be as large as the area takes.
            const std::string_view listing = m_form->M_CapOut->Lines->text();
            QCOMPARE(listing.size(), std::size_t(expected.size()));
            QVERIFY(listing == std::string_view(expected.constData(), expected.size()));
            QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
            QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
            QCOMPARE(steps(), QStringLiteral("E--"));
            m_window.create();
            QCOMPARE(bytesOf(m_form->M_Table), table);
            QCOMPARE(steps(), QStringLiteral("-EE"));
        } else {
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            QCOMPARE(boxes.text, message.arg(file));
            QCOMPARE(boxes.icon, int(QMessageBox::Critical));
            QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
            QCOMPARE(bytesOf(m_form->M_Table), oldTable);
            QCOMPARE(bytesOf(m_form->M_Log), oldLog);
            QCOMPARE(steps(), QStringLiteral("-EE"));
        }
        // The file read is left as it was.
        if (ownFile) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            if (fillerSize == 0) QCOMPARE(readFile(file), content);
            QFile::remove(file);
        }
    }

    // A table over the area's capacity is refused as a listing would be; the areas and the
    // buttons stay as the load left them.
    void createOfATableOverTheCapacityShowsOneBox() {
        const qsizetype capacity = static_cast<qsizetype>(TMemo::capacity);
        const QString file = path("markers.txt");
        QVERIFY(writeFile(file, markerLines(capacity / 5)));
        m_window.load(file);
        QCOMPARE(steps(), QStringLiteral("E--"));
        MessageBoxWatcher boxes;
        m_window.create();
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.text, QStringLiteral("Text exceeds memo capacity."));
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        QCOMPARE(bytesOf(m_form->M_CapOut), markerLines(capacity / 5));
        QCOMPARE(steps(), QStringLiteral("E--"));
        QFile::remove(file);
    }
};

QTEST_MAIN(BadInputListingsTest)
#include "tst_bad_input_listings.moc"
