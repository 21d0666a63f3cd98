// SPDX-License-Identifier: GPL-3.0-or-later
// The window given bad places to save to: names the dialog cannot return, saves that fail
// keeping every file and the window as they were, and a save through a link.
#include <sys/resource.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <map>
#include <memory>

#include "bad_input_fixture.h"
#include "briselmain.h"
#include "dialog_driver.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;

namespace {

// Every entry below `folder`, hidden ones included, with its size and bytes: equal snapshots
// mean that nothing was added, removed or changed.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        const QFileInfo info = it.fileInfo();
        entries[QDir(folder).relativeFilePath(name)] =
            info.isDir() ? QByteArray("folder") : readFile(name);
    }
    return entries;
}

// The file-size limit lowered for a while: a write past it fails for every user, root
// included. The signal it would raise is ignored so that the write reports the error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

}  // namespace

class BadInputSavesTest : public BadInputFixture {
    Q_OBJECT

private Q_SLOTS:
    // Names that the file dialog itself will not return: it opens a folder, and keeps a name
    // longer than the file system takes; the user can only cancel then.
    void dialogKeepsNamesItCannotReturn_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opensFolder");
        QTest::addRow("Load File, a folder") << false << "folder" << true;
        QTest::addRow("Load File, a name of 256 bytes") << false << QString(256, 'n') << false;
        QTest::addRow("Save Table, a folder") << true << "folder" << true;
        QTest::addRow("Save Table, a name of 256 bytes") << true << QString(256, 'n') << false;
    }

    void dialogKeepsNamesItCannotReturn() {
        QFETCH(bool, saving);
        QFETCH(QString, name);
        QFETCH(bool, opensFolder);
        QVERIFY(QDir(m_window.folder()).mkpath("folder"));
        buildSmallTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        const auto before = snapshot(m_window.folder());
        bool stillOpen = false;
        QString shownFolder;
        brisel::dialogs::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!edit || !buttons) return dialog->reject();
            QApplication::setActiveWindow(dialog);
            edit->setFocus();
            edit->setText(path(name));
            QPushButton* confirm =
                buttons->button(saving ? QDialogButtonBox::Save : QDialogButtonBox::Open);
            if (confirm) confirm->click();
            stillOpen = dialog->isVisible();
            shownFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        MessageBoxWatcher boxes;
        m_window.click(saving ? m_form->B_SaveTable : m_form->B_LoadFile);
        QVERIFY(stillOpen);
        if (opensFolder) QCOMPARE(shownFolder, path(name));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(bytesOf(m_form->M_CapOut),
                 saving ? asLoaded(smallListing) : QByteArray("No File loaded!!\r\n"));
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        QCOMPARE(snapshot(m_window.folder()), before);
    }

    void failedSaveKeepsEverything_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("sizeLimit");  // bytes that a file may grow to; 0: no limit
        QTest::addColumn<QString>("message");
        QTest::addRow("a folder name longer than the file system takes")
            << QString(300, 'd') + "/table.brs" << 0
            << "Cannot create file %1: File name too long.";
        QTest::addRow("a new file, the size limit reached half way")
            << "new.brs" << 16 << "Stream write error.";
        QTest::addRow("a file through a link, the size limit reached half way")
            << "link.brs" << 16 << "Stream write error.";
    }

    void failedSaveKeepsEverything() {
        QFETCH(QString, target);
        QFETCH(int, sizeLimit);
        QFETCH(QString, message);
        QVERIFY(writeFile(path("real.brs"), "old table\r\n"));
        QFile::remove(path("link.brs"));
        QVERIFY(QFile::link(path("real.brs"), path("link.brs")));
        buildSmallTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        QVERIFY(table.size() > sizeLimit);
        const auto before = snapshot(m_window.folder());
        MessageBoxWatcher boxes;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (sizeLimit > 0) limit = std::make_unique<FileSizeLimit>(sizeLimit);
            m_window.save(path(target));
        }
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.title, QStringLiteral("Brisel"));
        QCOMPARE(boxes.text, message.arg(path(target)));
        QCOMPARE(snapshot(m_window.folder()), before);
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
        // The window goes on: the same save without the fault works.
        if (sizeLimit > 0) {
            m_window.save(path(target));
            QCOMPARE(readFile(path(target)), table);
            QFile::remove(path("new.brs"));
        }
    }

    // A link names the file to write; the link itself stays.
    void saveWritesTheFileThatALinkNames_data() {
        QTest::addColumn<bool>("targetThere");
        QTest::addRow("a link to a longer file") << true;
        QTest::addRow("a link to a file not there yet") << false;
    }

    void saveWritesTheFileThatALinkNames() {
        QFETCH(bool, targetThere);
        QFile::remove(path("target.brs"));
        QFile::remove(path("link.brs"));
        if (targetThere) QVERIFY(writeFile(path("target.brs"), QByteArray(5000, 'o')));
        QVERIFY(QFile::link(QStringLiteral("target.brs"), path("link.brs")));
        buildSmallTable();
        MessageBoxWatcher boxes;
        m_window.save(path("link.brs"));
        QCOMPARE(boxes.count(), 0);
        QVERIFY(QFileInfo(path("link.brs")).isSymLink());
        QCOMPARE(readFile(path("target.brs")), bytesOf(m_form->M_Table));
        QFile::remove(path("target.brs"));
        QFile::remove(path("link.brs"));
    }
};

QTEST_MAIN(BadInputSavesTest)
#include "tst_bad_input_saves.moc"
