// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text.h"

namespace brisel::table {

/// Puts a tab before every "M" from the third character on, the last character excepted:
/// 'Model  Ma  Mb' becomes 'Model  ' TAB 'Ma  ' TAB 'Mb'.
void splitAtModels(Text& line);

/// Puts a tab one character ahead of every "." from the third character on, the last character
/// excepted: 'Val  12.5  0.5' becomes 'Val  1' TAB '2.5  ' TAB '0.5'.
void splitAtPoints(Text& line);

}  // namespace brisel::table
