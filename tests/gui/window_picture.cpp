// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the real main window with a listing loaded through "Load File" and its table created,
// and saves the picture: window_picture LISTING PICTURE.png
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "briselmain.h"
#include "dialog_driver.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LISTING PICTURE.png\n", argv[0]);
        return 2;
    }
    const QString listing = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);

    QApplication qtApplication(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication application;
    Application->initialize();
    Application->setTitle(QStringLiteral("Brisel"));
    Application->createForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }

    dialogDriver::MessageBoxWatcher errors;
    dialogDriver::typeIntoFileDialog(QFileInfo(listing).absoluteFilePath());
    Form1->B_LoadFile->click();
    Form1->B_Create->click();
    Form1->M_CapOut->setFocus();
    QTest::qWait(200);
    if (errors.count() > 0) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.text));
        return 1;
    }
    if (!Form1->grab().save(picture)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(picture));
        return 1;
    }
    return 0;
}
