// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

/// The one error class of the platform layer: a failed file, clipboard or text-area operation.
/// Its message is the text that the user is shown.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// The error of a text that a text area cannot take.
inline PlatformError memoCapacityError() {
    return PlatformError(QStringLiteral("Text exceeds memo capacity"));
}
