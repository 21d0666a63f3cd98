// SPDX-License-Identifier: GPL-3.0-or-later
// Prints how long the window takes to show, and to load, build and save the table of a large
// listing made by repeating an example: window_timings LISTING MEGABYTES
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "briselmain.h"
#include "dialog_driver.h"

namespace {

QString memory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return {};
    QString found;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS") || line.startsWith("VmHWM"))
            found += QString::fromLatin1(line.simplified()) + QLatin1Char(' ');
    return found;
}

void report(const char* what, QElapsedTimer& timer) {
    std::printf("%-34s %8.3f s   %s\n", what, timer.nsecsElapsed() / 1e9, qPrintable(memory()));
    timer.restart();
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer timer;
    timer.start();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LISTING MEGABYTES\n", argv[0]);
        return 2;
    }
    QApplication qtApplication(argc, argv);
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    TApplication application;
    Application->initialize();
    Application->setTitle(QStringLiteral("Brisel"));
    Application->createForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    report("window shown", timer);

    QFile example(QString::fromLocal8Bit(argv[1]));
    if (!example.open(QIODevice::ReadOnly)) return 1;
    const QByteArray block = example.readAll();
    const qint64 wanted = QByteArray(argv[2]).toLongLong() << 20;
    QTemporaryDir folder;
    const QString listing = folder.filePath(QStringLiteral("listing.txt"));
    {
        QFile file(listing);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        for (qint64 written = 0; written < wanted; written += block.size()) file.write(block);
    }
    std::printf("listing of %lld bytes\n", static_cast<long long>(QFileInfo(listing).size()));
    timer.restart();

    dialogDriver::MessageBoxWatcher errors;
    dialogDriver::typeIntoFileDialog(listing);
    Form1->B_LoadFile->click();
    QApplication::processEvents();
    report("Load File (dialog included)", timer);
    Form1->B_Create->click();
    QApplication::processEvents();
    report("Create Table", timer);
    dialogDriver::typeIntoFileDialog(folder.filePath(QStringLiteral("table.brs")));
    Form1->B_SaveTable->click();
    report("Save Table (dialog included)", timer);
    std::printf("table of %lld bytes\n",
                static_cast<long long>(QFileInfo(folder.filePath("table.brs")).size()));

    // Is the window still usable with that much text: scrolling to the end, typing a key.
    timer.restart();
    Form1->M_CapOut->setFocus();
    QTest::keyClick(Form1->M_CapOut, Qt::Key_End, Qt::ControlModifier);
    Form1->M_CapOut->repaint();
    report("Ctrl+End in the listing, repainted", timer);
    QTest::keyClick(Form1->M_CapOut, Qt::Key_X);
    Form1->M_CapOut->repaint();
    report("a key typed, repainted", timer);
    Form1->M_CapOut->selectAll();
    Form1->M_CapOut->copyToClipboard();
    report("listing selected and copied", timer);
    if (errors.count() > 0) std::printf("message: %s\n", qPrintable(errors.text));
    return 0;
}
