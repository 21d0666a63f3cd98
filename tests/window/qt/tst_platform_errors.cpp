// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer's error display: a message box's text ending in a full stop, and a click's
// error shown once and going no further.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <stdexcept>

#include "dialog_driver.h"
#include "platform/platform_error.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tbutton.h"
#include "platform/tform.h"
#include "platform/tmemo.h"
#include "platform_fixture.h"

// Checks the way from an exception in a click handler to the box that the user sees. The first
// test calls TApplication::messageBoxText() directly with different endings; the second throws
// from a real click and reads the box through MessageBoxWatcher. The expected texts of the second
// already include the full stop that the first describes.
class PlatformErrorsTest : public PlatformFixture {
    Q_OBJECT

private Q_SLOTS:
    void messageBoxTextEndsInAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::addRow("appended") << "Cannot open file C:\\a.txt"
                                  << "Cannot open file C:\\a.txt.";
        QTest::addRow("full stop kept") << "Done."
                                        << "Done.";
        QTest::addRow("exclamation mark kept") << "Stop!"
                                               << "Stop!";
        QTest::addRow("bracket kept") << "(x)"
                                      << "(x)";
        // "/" directly follows "." in ASCII, so this is the nearest ending above the full stop
        // that gets one added; "!" and ")" come before it and are kept.
        QTest::addRow("slash, after the stop") << "/tmp/"
                                               << "/tmp/.";
        // toStdString() gives UTF-8, so the text ends in a byte above 127.
        QTest::addRow("letter above 127")
            << QString::fromLatin1("caf\xe9") << QString::fromLatin1("caf\xe9.");
        QTest::addRow("empty") << ""
                               << "";
    }

    void messageBoxTextEndsInAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(TApplication::messageBoxText(message.toStdString())),
                 shown);
    }

    void clickErrorsAreShownOnceAndGoNoFurther_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addRow("platform error") << 0 << "Cannot create file /x/<b>y</b>.";
        // An exception that is no PlatformError is shown in the same way, with its what() text and
        // a full stop.
        QTest::addRow("other error") << 1 << "out of room.";
        QTest::addRow("no error") << 2 << "";
    }

    void clickErrorsAreShownOnceAndGoNoFurther() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        auto* button = new TButton(m_form.get(), "button");
        button->setBounds(400, 0, 100, 40);
        of(button)->show();
        int runs = 0;
        // A failed QCOMPARE in here leaves the handler only, before the run is counted, so the
        // check of runs below fails too.
        button->setOnClick([&](TObject* sender) {
            QCOMPARE(sender, static_cast<TObject*>(button));
            ++runs;
            if (kind == 0) throw PlatformError("Cannot create file /x/<b>y</b>");
            if (kind == 1) throw std::runtime_error("out of room");
        });
        MessageBoxWatcher boxes;
        QTest::mouseClick(of(button), Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Kind 2 throws nothing and must open no box, and the other kinds exactly one.
        QCOMPARE(boxes.count(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(boxes.title, QStringLiteral("Brisel"));
            QCOMPARE(boxes.text, shown);
            QCOMPARE(boxes.icon, int(QMessageBox::Critical));
            QCOMPARE(boxes.buttons, int(QMessageBox::Ok));
        }
    }
};

// Runs each test once for each row of its _data function.
QTEST_MAIN(PlatformErrorsTest)
#include "tst_platform_errors.moc"
