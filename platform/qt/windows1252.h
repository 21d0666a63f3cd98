// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

/// Brisel's texts are bytes in Windows-1252, the code page of the listings. These two turn them
/// into Unicode for other programs and back.
///
/// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
/// the control characters of the same number (U+0081 and so on), as Windows itself decodes them:
/// every byte then has a character of its own, and any text of Brisel's survives a trip
/// through another program.
namespace windows1252 {

/// The Unicode text of Windows-1252 bytes; every byte gives one character.
QString decode(std::string_view bytes);

/// The Windows-1252 bytes of a Unicode text: one byte per character, "?" for a character that
/// Windows-1252 lacks (one "?" also for a character outside the Basic Multilingual Plane).
QByteArray encode(const QString& text);

}  // namespace windows1252
