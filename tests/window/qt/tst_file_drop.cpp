// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped on the main window from a file manager: delivered as the drag-enter and drop
// events that a desktop sends, with file URLs, to the real window and its real text areas.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "table/line_ends.h"
#include "window_probe.h"

using brisel::dialogs::MessageBoxWatcher;
using namespace brisel::probe;
using brisel::qt::of;

namespace {

// Drags `data` over `target` and drops it there, as a file manager's drag would; true when
// the window took the drag.
bool dragAndDrop(QWidget* target, const std::unique_ptr<QMimeData>& dragged) {
    // The events hold this bare pointer and do not own the data, so `dragged` must outlive both
    // sendEvent calls.
    const QMimeData* data = dragged.get();
    const QPoint middle = target->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                          Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns only after delivery, so the answer can be read at once. Qt offers a
    // drag-enter to the target and then its parents until one accepts, and sends the later drop to
    // that one. A drop without this enter would reach no widget.
    QApplication::sendEvent(target, &enter);
    // A refused drag gets no drop, as on a desktop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// The URLs keep the order of `paths`, on which the test with several files relies. The paths must
// be absolute.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

}  // namespace

// Qt Test runs initTestCase once, then init and cleanup around each test and each data row. The
// application and the folder's files are shared by all tests, while every row gets a new form.
class FileDropTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_form so that it is destroyed after it: the form is built with a pointer to
    // it.
    std::unique_ptr<TApplication> m_application;
    std::unique_ptr<TForm1> m_form;
    QTemporaryDir m_folder;

    QString path(const QString& name) const { return m_folder.filePath(name); }

    QString steps() const { return stepStates(*m_form); }

    QWidget* widgetNamed(const QString& name) const {
        // findChild searches only below the window, so the window itself needs its own case.
        if (name == "Form1") return of(m_form.get());
        auto* widget = of(m_form.get())->findChild<QWidget*>(name);
        // A scroll area's viewport covers its text and is what lies under the pointer, so drags
        // arrive there.
        if (auto* memo = qobject_cast<QsciScintilla*>(widget)) return memo->viewport();
        return widget;
    }

    // A table built from the first listing, so that a drop has a table and log to empty.
    void buildTable() {
        QApplication::clipboard()->setText(QStringLiteral("Model selection criteria.\r\n"));
        QTest::mouseClick(of(m_form->B_Paste), Qt::LeftButton);
        QTest::mouseClick(of(m_form->B_Create), Qt::LeftButton);
        // A failed QCOMPARE here leaves only this helper; the calling test is marked as failed but
        // runs on.
        QCOMPARE(steps(), QStringLiteral("-EE"));
    }

private Q_SLOTS:
    void initTestCase() {
        m_application = std::make_unique<TApplication>();
        m_application->initialize();
        m_application->setTitle("Brisel");
        QVERIFY(m_folder.isValid());
        for (const char* name : {"first.txt", "second.txt"}) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file ends with its own name, which tells the tests which one was loaded. Line
            // ends are mixed on purpose: "\n", "\r\n" and a lone "\r" before the byte 0xE9.
            file.write(QByteArray(" See model M(o)\n Population estimate is 5 with standard error 1"
                                  "\r\n") +
                       name + "\r\xe9\n");
        }
    }

    void init() {
        m_form = std::make_unique<TForm1>(m_application.get());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(of(m_form.get())));
    }

    void cleanup() { m_form.reset(); }

    void aDroppedFileLoadsAsLoadFileDoes_data() {
        QTest::addColumn<QString>("target");
        QTest::addRow("on the listing area") << "M_CapOut";
        QTest::addRow("on the table area") << "M_Table";
        QTest::addRow("on the read-only notes") << "Memo2";
        QTest::addRow("on a label") << "Label1";
        QTest::addRow("on a button") << "B_Paste";
        QTest::addRow("on the window itself") << "Form1";
    }

    void aDroppedFileLoadsAsLoadFileDoes() {
        QFETCH(QString, target);
        // Without a table built first, the checks for an empty table and log would pass even if
        // the drop cleared nothing.
        buildTable();
        MessageBoxWatcher errors;
        QVERIFY(dragAndDrop(widgetNamed(target), filesData({path("first.txt")})));
        // The raw bytes would be the wrong measure, as loading converts them; the expected listing
        // goes through the same conversion function.
        const std::string expected =
            brisel::table::listingFromFileBytes(readFile(path("first.txt")).toStdString());
        QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray::fromStdString(expected));
        QCOMPARE(bytesOf(m_form->M_Table), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Log), QByteArray());
        QCOMPARE(steps(), QStringLiteral("E--"));
        QCOMPARE(errors.count(), 0);
    }

    void ofSeveralFilesTheFirstIsLoaded() {
        // "second.txt" comes first here, so loading by alphabetical order would fail.
        QVERIFY(dragAndDrop(widgetNamed("M_CapOut"),
                            filesData({path("second.txt"), path("first.txt")})));
        QVERIFY(bytesOf(m_form->M_CapOut).contains("second.txt"));
        QVERIFY(!bytesOf(m_form->M_CapOut).contains("first.txt"));
    }

    void aFileThatCannotBeOpenedShowsTheLoadError() {
        buildTable();
        const QByteArray table = bytesOf(m_form->M_Table);
        const QString missing = path("no such listing.txt");
        MessageBoxWatcher errors;
        // The drop is accepted although the file is missing: the window takes it before the
        // opening fails.
        QVERIFY(dragAndDrop(widgetNamed("M_CapOut"), filesData({missing})));
        // Retries for a while, since the box may appear after the drop event has returned.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.title, QStringLiteral("Brisel"));
        QCOMPARE(errors.text, "Cannot open file " + missing + ": No such file or directory.");
        // The listing pasted by buildTable is gone after the failed load, but the table and the
        // steps stay as they were.
        QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
        QCOMPARE(bytesOf(m_form->M_Table), table);
        QCOMPARE(steps(), QStringLiteral("-EE"));
    }

    void droppedTextKeepsTheTextAreasOwnBehaviour() {
        m_form->M_CapOut->Lines->setText("kept\r\n");
        auto text = std::make_unique<QMimeData>();
        text->setText(QStringLiteral("dragged words"));
        dragAndDrop(widgetNamed("M_CapOut"), text);
        QVERIFY(bytesOf(m_form->M_CapOut).contains("kept"));
        QVERIFY(bytesOf(m_form->M_CapOut).contains("dragged words"));
        // A file load would have given "E--", so the words went in as plain text.
        QCOMPARE(steps(), QStringLiteral("---"));
    }

    void aUrlThatIsNoLocalFileIsNotTaken() {
        auto web = std::make_unique<QMimeData>();
        web->setUrls({QUrl(QStringLiteral("https://example.org/listing.txt"))});
        // A label is used because a text area might take the URL as text.
        QVERIFY(!dragAndDrop(widgetNamed("Label1"), web));
        QCOMPARE(bytesOf(m_form->M_CapOut), QByteArray());
        QCOMPARE(steps(), QStringLiteral("---"));
    }
};

QTEST_MAIN(FileDropTest)
#include "tst_file_drop.moc"
