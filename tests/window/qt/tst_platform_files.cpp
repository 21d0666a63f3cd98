// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer's text area loading and saving files: the bytes read and written, a failed
// load, a load above the capacity, and a save keeping the mode and following links.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "dialog_driver.h"
#include "platform/platform_error.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "platform_fixture.h"

// Checks what passes between the text area and the disk: files are made with writeFile(), loaded
// or saved through Lines, and compared byte for byte. Loading turns LF and lone CR into CR LF and
// stops at the first NUL, while saving writes the bytes as they stand. A load that fails must
// throw a PlatformError and leave the former text in place.
class PlatformFilesTest : public PlatformFixture {
    Q_OBJECT

private Q_SLOTS:
    void loadFromFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::addRow("CR") << QByteArray("a\rb") << QByteArray("a\r\nb");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        // The length 3 puts the NUL and the "b" into the file; the constructor would otherwise
        // stop after "a".
        QTest::addRow("NUL cuts") << QByteArray("a\0b", 3) << QByteArray("a");
        // The first replace turns the LF into CR LF; the second finds the lone CR by its
        // neighbours 0x0C and 0x0E and leaves the new CR alone. The 255 bytes become 257.
        QTest::addRow("all bytes but NUL")
            << allBytes() << allBytes().replace("\n", "\r\n").replace("\x0c\r\x0e", "\x0c\r\n\x0e");
    }

    void loadFromFile() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        writeFile(path("in.txt"), file);
        m_memo->Lines->loadFromFile(path("in.txt").toStdString());
        QCOMPARE(bytesOf(*m_memo), text);
    }

    void loadThatFailsLeavesTheText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing file")
            << path("missing.txt") << "Cannot open file %1: No such file or directory";
        QTest::addRow("missing folder")
            << path("no/such.txt") << "Cannot open file %1: No such file or directory";
        QTest::addRow("a folder") << m_folder.path() << "Cannot open file %1: Is a directory";
        const QString noText =
            QStringLiteral("The file %1 holds no text before its first NUL byte");
        // Loading must look for the NUL as it reads, because this device has no end to reach.
        QTest::addRow("an endless device with no text before its first NUL")
            << "/dev/zero" << noText;
        writeFile(path("nul.txt"), QByteArray("\0listing", 8));
        QTest::addRow("a file that starts with a NUL byte") << path("nul.txt") << noText;
        writeFile(path("sparse.txt"), QByteArray());
        // Extends the empty file to 2^32 bytes that read as zeros; qint64 keeps the shift from
        // overflowing an int.
        QVERIFY(QFile::resize(path("sparse.txt"), qint64{4} << 30));
        QTest::addRow("a sparse file of 4 GiB") << path("sparse.txt") << noText;
    }

    void loadThatFailsLeavesTheText() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        setText("old");
        QCOMPARE(errorOf([&] { m_memo->Lines->loadFromFile(name.toStdString()); }),
                 message.arg(name));
        QCOMPARE(bytesOf(*m_memo), QByteArray("old"));
    }

    void loadAboveTheCapacityIsRefused() {
        const QString big = path("big.txt");
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'x');
            // Goes on while the size is still at or below the capacity, so the last block always
            // takes the file past it.
            for (std::size_t written = 0; written <= TMemo::capacity; written += block.size())
                QCOMPARE(file.write(block), block.size());
        }
        // Text that the refused load must not touch.
        setText("old");
        QCOMPARE(errorOf([&] { m_memo->Lines->loadFromFile(big.toStdString()); }),
                 QStringLiteral("Text exceeds memo capacity"));
        QCOMPARE(bytesOf(*m_memo), QByteArray("old"));
        QFile::remove(big);
    }

    void saveToFileKeepsTheBytes() {
        setText(allBytes());
        m_memo->Lines->saveToFile(path("out").toStdString());
        QFile file(path("out"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), allBytes());
    }

    void saveKeepsTheModeAndFollowsLinks() {
        const QString target = path("linked.brs");
        const QString link = path("link.brs");
        writeFile(target, "old");
        // Read and write for the owner and read for others, without the group: an unusual mode
        // that a newly created file would hardly have by chance.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));
        setText("new");
        m_memo->Lines->saveToFile(link.toStdString());
        // The link must still be a link, and the new bytes must be in the file that it points to.
        QVERIFY(QFileInfo(link).isSymLink());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
        // These bits describe the user who runs the test and not the file's mode, so they are left
        // out of the comparison.
        const auto userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFile::permissions(target) & ~userBits,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    }
};

QTEST_MAIN(PlatformFilesTest)
#include "tst_platform_files.moc"
