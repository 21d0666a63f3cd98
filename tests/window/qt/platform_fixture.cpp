// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer tests' probes.
#include "platform_fixture.h"

#include <QFile>

namespace brisel::platformprobe {

// Copies a text area's bytes out, builds test bytes and writes test files.
QByteArray bytesOf(const TMemo& memo) {
    const std::string_view text = memo.bytes();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QByteArray allBytes() {
    QByteArray bytes;
    // An int counter, since a char could not reach 256.
    for (int c = 1; c < 256; ++c) bytes.append(char(c));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed check returns from this function only; the caller goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace brisel::platformprobe
