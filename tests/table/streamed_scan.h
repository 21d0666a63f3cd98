// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

#include "table/line_list.h"
#include "table/scan.h"

namespace brisel::table {

/// Runs the streaming scan over `bytes` given in blocks of `blockSize` bytes, into `table` and
/// `log`, as the converter reads a file. With `lookingAhead`, after each block the scan is told,
/// as the converter tells it after reading a file ahead, whenever no estimate line follows.
/// `facts`, when given, is told of each estimate row.
void scanInBlocks(std::string_view bytes, std::size_t blockSize, bool lookingAhead, LineList& table,
                  LineList& log, const RowFactsSink& facts = {});

}  // namespace brisel::table
