// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt main window's Save Table beyond the cases of the behaviour table: the bytes written,
// the dialog's pattern, a cancelled save, and failed saves keeping the old file.
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>

#include "briselmain.h"
#include "dialog_driver.h"
#include "form1_fixture.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;

// Saves the table area under various file names and compares the file with the area, or with its
// old content when the save must fail. The tests load and create first, because Save Table needs a
// built table. Failures are provoked by the system itself: an impossible path, a file without
// write permission, a full device and a limit on file size. That limit and the handling of its
// signal belong to the whole process, so the last test restores both before it checks anything.
class Form1SavesTest : public Form1Fixture {
    Q_OBJECT

private Q_SLOTS:
    void saveWritesTheTableAreaByteForByte_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("before");  // the file's content before the save
        QTest::addRow("new file") << QByteArray("a\tb\r\n\xe9\r\n") << QByteArray();
        // The new table has 7 bytes against 5000, so a save that wrote over the start without
        // shortening the file would leave the rest behind.
        QTest::addRow("longer file replaced") << QByteArray("short\r\n") << QByteArray(5000, 'x');
        QTest::addRow("empty table, 0 bytes") << QByteArray() << QByteArray("old");
        QTest::addRow("typed last line, no break") << QByteArray("row\r\ntyped") << QByteArray();
    }

    void saveWritesTheTableAreaByteForByte() {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, before);
        run("load");
        run("create");
        // The text is replaced after Create Table has run, which keeps the save command available
        // while the row decides the bytes.
        m_form->M_Table->Lines->setText(table.toStdString());
        const QString target = path("saved");  // no extension: none is added
        QFile::remove(target);
        // A null array means there is no file beforehand; the other rows replace an existing one.
        if (!before.isNull()) QVERIFY(writeFile(target, before));
        MessageBoxWatcher errors;
        m_window.save(target);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(readFile(target), table);
        QVERIFY(!QFile::exists(target + ".brs"));
        // The list shows that the file exists, even with 0 bytes, and that no second file with a
        // longer name appeared beside it.
        QCOMPARE(QDir(m_window.folder()).entryList({"saved*"}, QDir::Files), QStringList{"saved"});
    }

    void saveDialogOffersThePatternEveryTime() {
        run("load");
        run("create");
        // The second round shows that the pattern comes back, not the name confirmed in the first.
        for (const char* name : {"first.brs", "second.brs"}) {
            QString offered;
            brisel::dialogs::typeIntoFileDialog(path(name), &offered);
            m_window.click(m_form->B_SaveTable);
            QCOMPARE(offered, QStringLiteral("*.brs"));
        }
        QCOMPARE(readFile(path("first.brs")), bytesOf(m_form->M_Table));
        QCOMPARE(readFile(path("second.brs")), bytesOf(m_form->M_Table));
    }

    void cancelledSaveWritesNothing() {
        run("load");
        run("create");
        const QStringList before = QDir(m_window.folder()).entryList(QDir::Files);
        MessageBoxWatcher errors;
        m_window.cancelSave();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(QDir(m_window.folder()).entryList(QDir::Files), before);
    }

    void failedSaveShowsOneMessageAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("readOnly");
        // listing.txt is a file, so it cannot serve as a folder, and the system refuses the path.
        QTest::addRow("path through a file") << "listing.txt/table.brs"
                                             << "Cannot create file %1: Not a directory." << false;
        QTest::addRow("file without write permission")
            << "locked.brs"
            << "Cannot create file %1: Permission denied." << true;
        // /dev/full can be opened, but every write to it fails for lack of space. The error
        // therefore comes from writing, and its message names no file.
        QTest::addRow("full device") << "/dev/full"
                                     << "Stream write error." << false;
    }

    void failedSaveShowsOneMessageAndKeepsTheOldFile() {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QFETCH(bool, readOnly);
        // Relative targets go into the test's folder; the device path is used as it stands.
        if (!target.startsWith('/')) target = path(target);
        if (readOnly) {
            QVERIFY(writeFile(target, "precious"));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        run("load");
        run("create");
        const QByteArray table = bytesOf(m_form->M_Table);
        MessageBoxWatcher errors;
        m_window.save(target);
        QCOMPARE(errors.count(), 1);
        // arg() needs a placeholder to fill, so the message without %1 is compared as it is.
        QCOMPARE(errors.text, message.contains("%1") ? message.arg(target) : message);
        QCOMPARE(errors.title, QStringLiteral("Brisel"));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        // The marks stay as they were, so the user can try the save again.
        QCOMPARE(steps(), QStringLiteral("-EE"));
        if (readOnly) {
            QCOMPARE(readFile(target), QByteArray("precious"));
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    void saveThatFailsWhileWritingKeepsTheOldFile() {
        // A file size limit makes the write fail for every user, root included.
        run("load");
        run("create");
        const QString target = path("kept.brs");
        QVERIFY(writeFile(target, "old content"));
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write returns an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit small = oldLimit;
        // Only the soft limit is lowered, to 16 bytes; with the hard limit unchanged, the process
        // may raise it again.
        small.rlim_cur = 16;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        MessageBoxWatcher errors;
        m_window.save(target);
        // The limit goes back before the handler, so the signal's default action is never in force
        // together with the small limit.
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.text, QStringLiteral("Stream write error."));
        QCOMPARE(readFile(target), QByteArray("old content"));
        // No temporary file is left behind.
        QCOMPARE(QDir(m_window.folder()).entryList({"kept*", ".*"}, QDir::Files | QDir::Hidden),
                 QStringList{"kept.brs"});
    }
};

QTEST_MAIN(Form1SavesTest)
#include "tst_form1_saves.moc"
