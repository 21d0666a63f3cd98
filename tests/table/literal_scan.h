// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "table/line_list.h"

namespace brisel::table::literal {

/// The scan written step by step as the listing format's rules read, one pass per listing line
/// and a fresh forward search for every estimate block. Quadratic on some listings; kept to
/// check the fast scan against.
void scan(const LineList& listing, LineList& table, LineList& log);

/// What the step-by-step scan finds for each estimate row besides its text.
struct RowFacts {
    std::string row;
    std::string model;
    std::string animalsCaptured;
    std::string appropriateModel;
    bool operator==(const RowFacts&) const = default;
};

/// The same scan, also giving the facts of each row it writes, in order.
void scan(const LineList& listing, LineList& table, LineList& log, std::vector<RowFacts>& facts);

}  // namespace brisel::table::literal
