// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "qt_support.h"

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

struct TApplication::Impl {
    std::unique_ptr<QApplication> qtApplication;
    int argc = 1;
    char programName[8] = "brisel";
    char* argv[2] = {programName, nullptr};
};

TApplication::TApplication() : m_impl(std::make_unique<Impl>()) { Application = this; }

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
        m_impl->qtApplication = std::make_unique<QApplication>(m_impl->argc, m_impl->argv);
    }
    brisel::qt::installFaceSubstitutes();
}

bool TApplication::initialized() const { return QApplication::instance() != nullptr; }

void TApplication::setTitle(std::string_view title) {
    m_title = title;
    // The application name, not the display name: Qt would append a display name to every
    // window caption.
    QApplication::setApplicationName(brisel::qt::toQString(title));
}

void TApplication::run() {
    if (m_mainForm) m_mainForm->show();
    QApplication::exec();
    m_mainForm = nullptr;
    m_forms.clear();
}

void TApplication::terminate() { QApplication::quit(); }

void TApplication::showErrorBox(const std::string& text) {
    QWidget* parent = QApplication::activeWindow();
    if (!parent && m_mainForm) parent = brisel::qt::widgetOf(*m_mainForm);
    QMessageBox box(QMessageBox::Critical, brisel::qt::toQString(m_title),
                    brisel::qt::toQString(text), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // A file name is shown as typed, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void beep() { QApplication::beep(); }
