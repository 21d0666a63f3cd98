// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing_text.h"

#include "table/windows1252.h"

namespace brisel::resultsview {

// Decodes by table lookup into a string allocated at its final length, so a byte's offset is also
// its character's offset.
QString fromWindows1252(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(table::unicodeOfWindows1252(static_cast<unsigned char>(byte)));
    }
    return text;
}

}  // namespace brisel::resultsview
