// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the real main window with a listing loaded through "Load File" and its table created;
// then the results window that "Chart and Export" opens, and its chart saved through "Save
// Chart...": window_picture LISTING WINDOW.png RESULTS.png CHART.png
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "briselmain.h"
#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"

namespace {

QWidget* topLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name) return widget;
    return nullptr;
}

// Saves a picture of `widget`; false, with a message, when it cannot be written.
bool savePicture(QWidget* widget, const QString& picture) {
    if (widget->grab().save(picture)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LISTING WINDOW.png RESULTS.png CHART.png\n", argv[0]);
        return 2;
    }
    const QString listing = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString windowPicture = QString::fromLocal8Bit(argv[2]);
    const QString resultsPicture = QString::fromLocal8Bit(argv[3]);
    const QString chartPicture = QFileInfo(QString::fromLocal8Bit(argv[4])).absoluteFilePath();

    QApplication qtApplication(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication application;
    Application->initialize();
    Application->setTitle("Brisel");
    Application->createForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(brisel::qt::of(Form1))) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }

    brisel::dialogs::MessageBoxWatcher errors;
    brisel::dialogs::typeIntoFileDialog(listing);
    Form1->B_LoadFile->click();
    Form1->B_Create->click();
    Form1->M_CapOut->setFocus();
    QTest::qWait(200);
    if (errors.count() > 0) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.text));
        return 1;
    }
    if (!savePicture(brisel::qt::of(Form1), windowPicture)) return 1;

    Form1->B_Results->click();
    QWidget* results = topLevel(QStringLiteral("ResultsWindow"));
    if (!results || !QTest::qWaitForWindowExposed(results)) {
        std::fprintf(stderr, "the results window did not show\n");
        return 1;
    }
    // As the window stands before the user clicks into it: no cell outlined.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QTest::qWait(300);
    if (!savePicture(results, resultsPicture)) return 1;

    QFile::remove(chartPicture);
    brisel::dialogs::typeIntoFileDialog(chartPicture);
    results->findChild<QPushButton*>(QStringLiteral("saveChartButton"))->click();
    QTest::qWait(200);
    if (errors.count() > 0) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.text));
        return 1;
    }
    if (!QFileInfo::exists(chartPicture)) {
        std::fprintf(stderr, "the chart was not saved as %s\n", qPrintable(chartPicture));
        return 1;
    }
    return 0;
}
