// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_probe.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

#include "briselmain.h"

namespace brisel::probe {

// The marker tells a file that cannot be opened from an empty one, which gives no bytes.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The flush pushes buffered bytes out, so a late write error still turns the result false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray bytesOf(const TMemo* memo) {
    const std::string_view text = memo->Lines->text();
    // The explicit size copies the whole text, any NUL in it included.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// For example, "a\r\n\rb\n" becomes "a\r\n\r\nb\r\n".
QByteArray asLoaded(const QByteArray& file) {
    QByteArray text;
    // Lone line ends grow by one byte each, hence the extra eighth.
    text.reserve(file.size() + file.size() / 8);
    for (qsizetype i = 0; i < file.size() && file[i] != '\0'; ++i) {
        if (file[i] == '\r' || file[i] == '\n') {
            text += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise give a second line end.
            if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
        } else {
            text += file[i];
        }
    }
    return text;
}

QByteArray clipboardBytes() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Empty as well when the clipboard has content but not in this format.
    return data ? data->data(QStringLiteral("application/x-brisel-bytes")) : QByteArray();
}

QString clipboardText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? data->text() : QString();
}

QString stepStates(const TForm1& form) {
    auto mark = [](const TButton* button) { return button->enabled() ? QChar('E') : QChar('-'); };
    // Starting from an empty QString makes each + append a character.
    return QString() + mark(form.B_Create) + mark(form.B_CopyClip) + mark(form.B_SaveTable);
}

}  // namespace brisel::probe
