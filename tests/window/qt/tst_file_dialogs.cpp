// SPDX-License-Identifier: GPL-3.0-or-later
// Names holding "*" or "?" in the dialogs of Load File and Save Table: a pattern that lists the
// matching entries and keeps the dialog open, never a file that is created or opened.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

#include "briselmain.h"
#include "dialog_driver.h"
#include "window_fixture.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;

namespace {

// The files of the test folder; "sub" is a folder. One file's name holds a wildcard, as one
// written by mistake elsewhere might.
const QStringList folderFiles = {"a.txt",   "b.txt",         "my file.txt", "notes.md",
                                 "old.brs", "literal *.brs", "sub/c.txt",   "sub/d.brs"};

// What the dialog showed once a name was confirmed in it.
struct Seen {
    bool stillOpen = false;
    QString folder;
    QStringList listed;  // names in the list, folders marked with a final "/"
    QString nameBox;
};

QLineEdit* nameBoxOf(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The entries that the dialog's list shows, sorted.
QStringList listedNames(QFileDialog* dialog) {
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!list || !list->model()) return {};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row) {
        const QModelIndex entry = list->model()->index(row, 0, root);
        const bool folder = list->model()->hasChildren(entry);
        names << entry.data().toString() + (folder ? "/" : "");
    }
    names.sort();
    return names;
}

// Types `name` into the name box, unless it is null, and presses Open or Save, as a user does.
void confirmName(QFileDialog* dialog, const QString& name) {
    QLineEdit* nameBox = nameBoxOf(dialog);
    if (nameBox && !name.isNull()) {
        QApplication::setActiveWindow(dialog);
        nameBox->setFocus();
        nameBox->setText(name);
    }
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* confirm = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                         ? QDialogButtonBox::Save
                                                         : QDialogButtonBox::Open)
                                   : nullptr;
    if (confirm) confirm->click();
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;
    TForm1* m_form = nullptr;

    QString path(const QString& name) const { return m_window.path(name); }

    // Every file of the test folder with its bytes: equal snapshots mean nothing was written.
    std::map<QString, QByteArray> snapshot() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(m_window.folder()).entryList(QDir::Files | QDir::Hidden))
            files[name] = readFile(path(name));
        for (const QString& name : QDir(path("sub")).entryList(QDir::Files | QDir::Hidden))
            files["sub/" + name] = readFile(path("sub/" + name));
        return files;
    }

    // A table built, so that Save Table is enabled.
    void buildTable() {
        WindowFixture::setClipboardText("Model selection criteria.\r\n");
        m_window.click(m_form->B_Paste);
        m_window.create();
        QCOMPARE(m_window.steps(), QStringLiteral("-EE"));
    }

    // Opens the dialog of `button`, moves it to the test folder as a user would, confirms
    // `name` there and records what the dialog then shows, once its list shows `awaited` (or
    // after 5 s); `then` acts on the dialog afterwards (by default it cancels it).
    Seen confirmInDialog(const TButton* button, const QString& name, const QStringList& awaited,
                         std::function<void(QFileDialog*)> then = {}) {
        Seen seen;
        brisel::dialogs::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            dialog->setDirectory(m_window.folder());
            confirmName(dialog, name);
            seen.stillOpen = dialog->isVisible();
            seen.folder = dialog->directory().absolutePath();
            seen.nameBox = nameBoxOf(dialog) ? nameBoxOf(dialog)->text() : QString();
            // The list is filled by a thread of the dialog's own.
            if (!awaited.isEmpty())
                (void)QTest::qWaitFor([&] { return listedNames(dialog) == awaited; }, 5000);
            seen.listed = listedNames(dialog);
            if (then) {
                then(dialog);
            } else {
                dialog->reject();
            }
        });
        m_window.click(button);
        return seen;
    }

private Q_SLOTS:
    void initTestCase() {
        m_window.startApplication();
        QVERIFY(QDir(m_window.folder()).mkpath("sub"));
        for (const QString& name : folderFiles) QVERIFY(writeFile(path(name), name.toUtf8()));
    }

    void init() {
        m_window.openWindow();
        m_form = &m_window.form();
    }

    void cleanup() { m_window.closeWindow(); }

    void aWildcardNameListsTheMatchingEntriesAndKeepsTheDialogOpen_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("typed");   // null: the name box as the dialog offers it
        QTest::addColumn<QString>("folder");  // shown afterwards, in the test folder
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("nameBox");
        QTest::addRow("Save Table, the offered *.brs confirmed as it is")
            << true << QString() << "" << QStringList{"literal *.brs", "old.brs", "sub/"}
            << "*.brs";
        QTest::addRow("Save Table, *.txt typed")
            << true << "*.txt"
            << "" << QStringList{"a.txt", "b.txt", "my file.txt", "sub/"} << "*.txt";
        QTest::addRow("Save Table, ? for one character")
            << true << "?.txt"
            << "" << QStringList{"a.txt", "b.txt", "sub/"} << "?.txt";
        QTest::addRow("Save Table, a pattern with a blank")
            << true << "my *"
            << "" << QStringList{"my file.txt", "sub/"} << "my *";
        QTest::addRow("Save Table, a pattern in a folder below")
            << true << "sub/*.brs"
            << "sub" << QStringList{"d.brs"} << "*.brs";
        QTest::addRow("Load File, *.md typed") << false << "*.md"
                                               << "" << QStringList{"notes.md", "sub/"} << "*.md";
        QTest::addRow("Load File, the name of a file holding a wildcard")
            << false << "literal *.brs"
            << "" << QStringList{"literal *.brs", "sub/"} << "literal *.brs";
        QTest::addRow("Load File, * lists everything")
            << false << "*"
            << "" << QStringList{"a.txt",    "b.txt",   "literal *.brs", "my file.txt",
                                 "notes.md", "old.brs", "sub/"}
            << "*";
        QTest::addRow("Load File, a pattern that matches nothing keeps the folders")
            << false << "none*"
            << "" << QStringList{"sub/"} << "none*";
    }

    void aWildcardNameListsTheMatchingEntriesAndKeepsTheDialogOpen() {
        QFETCH(bool, saving);
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QStringList, listed);
        QFETCH(QString, nameBox);
        if (saving) buildTable();
        const QByteArray listing = bytesOf(m_form->M_CapOut);
        const QString steps = m_window.steps();
        const auto before = snapshot();
        MessageBoxWatcher boxes;
        const Seen seen =
            confirmInDialog(saving ? m_form->B_SaveTable : m_form->B_LoadFile, typed, listed);
        QVERIFY(seen.stillOpen);
        QCOMPARE(seen.folder, QDir(path(folder)).absolutePath());
        QCOMPARE(seen.listed, listed);
        QCOMPARE(seen.nameBox, nameBox);
        // Nothing was written or read: the dialog was then cancelled.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(snapshot(), before);
        QCOMPARE(bytesOf(m_form->M_CapOut), saving ? listing : QByteArray("No File loaded!!\r\n"));
        QCOMPARE(m_window.steps(), steps);
    }

    // After a pattern the dialog goes on as usual: a plain name then chosen is used.
    void aNameChosenAfterAPatternIsUsed_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addRow("Save Table into a folder shown by a pattern") << true << "sub/*.brs"
                                                                     << "new.brs";
        QTest::addRow("Load File of a file listed by a pattern") << false << "*.txt"
                                                                 << "b.txt";
    }

    void aNameChosenAfterAPatternIsUsed() {
        QFETCH(bool, saving);
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        if (saving) buildTable();
        MessageBoxWatcher boxes;
        const Seen seen =
            confirmInDialog(saving ? m_form->B_SaveTable : m_form->B_LoadFile, pattern, {},
                            [&name](QFileDialog* dialog) { confirmName(dialog, name); });
        QVERIFY(seen.stillOpen);
        QCOMPARE(boxes.count(), 0);
        if (saving) {
            QCOMPARE(readFile(path("sub/new.brs")), bytesOf(m_form->M_Table));
            QFile::remove(path("sub/new.brs"));
        } else {
            QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray("b.txt"));
            QCOMPARE(m_window.steps(), QStringLiteral("E--"));
        }
    }

    // Saving twice: the dialog offers "*.brs" again, listing only tables, whatever came before.
    void theSaveDialogFiltersByTheOfferedPatternEachTime() {
        buildTable();
        const Seen first = confirmInDialog(m_form->B_SaveTable, "*.txt", {});
        QCOMPARE(first.nameBox, QStringLiteral("*.txt"));
        QString offered;
        QStringList listed;
        brisel::dialogs::whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return;
            dialog->setDirectory(m_window.folder());
            offered = nameBoxOf(dialog)->text();
            (void)QTest::qWaitFor([&] { return listedNames(dialog).contains("old.brs"); }, 5000);
            listed = listedNames(dialog);
            dialog->reject();
        });
        m_window.click(m_form->B_SaveTable);
        QCOMPARE(offered, QStringLiteral("*.brs"));
        QCOMPARE(listed, (QStringList{"literal *.brs", "old.brs", "sub/"}));
    }
};

QTEST_MAIN(FileDialogsTest)
#include "tst_file_dialogs.moc"
