// SPDX-License-Identifier: GPL-3.0-or-later
#include "tapplication.h"

#include <new>

#include <QApplication>
#include <QMessageBox>

#include "platform_error.h"
#include "tcontrol.h"
#include "tform.h"

TApplication* Application = nullptr;

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
    m_forms.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::initialize() {
    // Qt is given the program name only: the program reads no command line of its own.
    if (!QApplication::instance()) m_qtApplication = std::make_unique<QApplication>(m_argc, m_argv);
    installFaceSubstitutes();
}

void TApplication::setTitle(const QString& title) {
    m_title = title;
    // The application name, not the display name: Qt would append a display name to every
    // window caption.
    QApplication::setApplicationName(title);
}

void TApplication::adoptForm(std::unique_ptr<TForm> form) {
    if (!m_mainForm) m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

void TApplication::run() {
    if (m_mainForm) m_mainForm->show();
    QApplication::exec();
    m_mainForm = nullptr;
    m_forms.clear();
}

void TApplication::terminate() { QApplication::quit(); }

void TApplication::dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        showException(error);
    }
}

QString TApplication::messageBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void TApplication::showException(const std::exception& error) {
    QString message;
    if (const auto* platformError = dynamic_cast<const PlatformError*>(&error)) {
        message = platformError->message();
    } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        // The library's own name for it means nothing to a user.
        message = QStringLiteral("Out of memory");
    } else {
        message = QString::fromLocal8Bit(error.what());
    }
    QMessageBox box(QMessageBox::Critical, m_title, messageBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow() ? QApplication::activeWindow() : m_mainForm);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // A file name is shown as typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
