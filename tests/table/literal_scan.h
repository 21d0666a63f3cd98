// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "table/line_list.h"

namespace brisel::table::literal {

/// The scan written step by step as the listing format's rules read, one pass per listing line
/// and a fresh forward search for every estimate block. Quadratic on some listings; kept to
/// check the fast scan against.
void scan(const LineList& listing, LineList& table, LineList& log);

}  // namespace brisel::table::literal
