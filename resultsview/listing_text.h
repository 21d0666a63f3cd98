// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string_view>

namespace brisel::resultsview {

/// The text of a listing or table as the user reads it: its bytes taken as Windows-1252, the
/// code page the listings are written in, each byte one character.
QString fromWindows1252(std::string_view bytes);

}  // namespace brisel::resultsview
