// SPDX-License-Identifier: GPL-3.0-or-later
#include "tapplication.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform_error.h"
#include "tcontrol.h"
#include "tform.h"

TApplication* Application = nullptr;

namespace {

// What Qt says while it starts, held back until it is known whether a window can be opened.
struct StartupMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
std::vector<StartupMessage> heldMessages;

// Qt stops the program with an abort when no platform can show a window (no display, no
// plugin). That is no crash but a plain failure: one line says why, and the status is 1.
void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The platform's own words name the cause best ("could not connect to display").
        QString reason = text;
        for (const StartupMessage& held : heldMessages) {
            if (held.category.startsWith("qt.qpa")) {
                reason = held.text;
                break;
            }
        }
        reason = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
        std::fprintf(stderr, "cannot open a window: %s\n", reason.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

TApplication::TApplication() { Application = this; }

TApplication::~TApplication() {
    m_forms.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::initialize() {
    if (!QApplication::instance()) {
        // Once Qt has started, or failed otherwise, what it said goes where it always goes.
        struct PassOnHeldMessages {
            QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
            ~PassOnHeldMessages() {
                qInstallMessageHandler(previous);
                for (const StartupMessage& held : heldMessages) {
                    const QMessageLogContext context(held.file.constData(), held.line,
                                                     held.function.constData(),
                                                     held.category.constData());
                    qt_message_output(held.type, context, held.text);
                }
                heldMessages.clear();
            }
        } passOn;
        // Qt is given the program name only: the program reads no command line of its own.
        m_qtApplication = std::make_unique<QApplication>(m_argc, m_argv);
    }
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
