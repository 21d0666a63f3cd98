// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the results window open whole inside the work area of their screen, the
// main window laid out smaller where its design does not fit. The screen's size comes from the
// offscreen platform's configuration and the scaling from QT_SCALE_FACTOR, both set by the test
// that runs this program, once for each laptop screen and scaling.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "briselmain.h"
#include "window_fixture.h"

class OnScreenTest : public QObject {
    Q_OBJECT

private:
    WindowFixture m_window;

    static QWidget* resultsWindow(const QWidget* main) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != main && widget->isVisible()) return widget;
        return nullptr;
    }

    static void verifyWhole(const QWidget* window) {
        const QRect work = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(work.contains(frame), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
                                                      .arg(window->objectName())
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())
                                                      .arg(work.width())
                                                      .arg(work.height())));
    }

private slots:
    void initTestCase() { m_window.startApplication(); }
    void init() { m_window.openWindow(); }
    void cleanup() { m_window.closeWindow(); }

    void bothWindowsAreWholeOnTheScreen() {
        QWidget* main = m_window.window();
        verifyWhole(main);
        m_window.load(BRISEL_EXAMPLES "/chipmunks.txt");
        m_window.create();
        m_window.click(m_window.form().B_Results);
        QWidget* results = resultsWindow(main);
        QVERIFY(results);
        verifyWhole(results);
    }

    void theLayoutKeepsTheDesignsProportions() {
        // Exit Program stays below Save Table and right of the table, wherever the scale.
        QWidget* main = m_window.window();
        const auto* exit = main->findChild<QWidget*>(QStringLiteral("Button1"));
        const auto* table = main->findChild<QWidget*>(QStringLiteral("M_Table"));
        QVERIFY(exit && table);
        QVERIFY(main->rect().contains(exit->geometry()));
        const double across = double(exit->geometry().left()) / table->geometry().right();
        QVERIFY2(qAbs(across - 604.0 / (7 + 562)) < 0.02, qPrintable(QString::number(across)));
        const double down = double(exit->geometry().bottom()) / table->geometry().bottom();
        QVERIFY2(qAbs(down - (641.0 + 40) / (362 + 319)) < 0.02, qPrintable(QString::number(down)));
    }
};

QTEST_MAIN(OnScreenTest)
#include "tst_on_screen.moc"
