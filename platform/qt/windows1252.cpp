// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows1252.h"

#include "table/windows1252.h"

namespace windows1252 {

QString decode(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(brisel::table::unicodeOfWindows1252(static_cast<unsigned char>(byte)));
    }
    return text;
}

QByteArray encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text[at];
        // A character outside the Basic Multilingual Plane takes two units and has no byte;
        // a lone half of such a pair has none either.
        if (unit.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) ++at;
        bytes += unit.isSurrogate() ? '?' : brisel::table::windows1252OfUnicode(unit.unicode());
    }
    return bytes;
}

}  // namespace windows1252
