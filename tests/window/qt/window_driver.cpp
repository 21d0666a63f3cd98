// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour table's driver on Qt: Qt's own file dialogs and message boxes, answered by
// timers while they run their loops.
#include "window_driver.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "dialog_driver.h"
#include "platform/qt/qt_widgets.h"
#include "platform/tapplication.h"
#include "platform/tform.h"

namespace windowDriver {

void startApplication(TApplication& application) {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    application.initialize();
    application.setTitle("Brisel");
}

void showWindow(TForm& form) {
    form.show();
    QWidget* window = qtWidgets::of(&form);
    QApplication::setActiveWindow(window);
    (void)QTest::qWaitForWindowActive(window);
}

void confirmNextFileDialog(const std::string& path) {
    dialogDriver::typeIntoFileDialog(QString::fromStdString(path));
}

void cancelNextFileDialog() { dialogDriver::cancelFileDialog(); }

void setClipboardText(const std::string& text) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(text));
    QApplication::clipboard()->setMimeData(data);
}

std::string clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->text().toStdString() : std::string();
}

void clearClipboard() { QApplication::clipboard()->clear(); }

struct ErrorBoxes::Impl {
    dialogDriver::MessageBoxWatcher watcher;
};

ErrorBoxes::ErrorBoxes() : m_impl(std::make_unique<Impl>()) {}

ErrorBoxes::~ErrorBoxes() = default;

int ErrorBoxes::count() const { return m_impl->watcher.count(); }

std::string ErrorBoxes::caption() const { return m_impl->watcher.title.toStdString(); }

std::string ErrorBoxes::text() const { return m_impl->watcher.text.toStdString(); }

}  // namespace windowDriver
