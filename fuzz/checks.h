// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace brisel::fuzz {

/// Runs the load rule and one check of the fast scan over `bytes`, taken as a listing file's
/// bytes; the bytes choose which check and its sizes. Aborts, with the difference on standard
/// error, when two ways of scanning disagree on the table, the log or the rows' facts.
void checkListing(std::span<const std::uint8_t> bytes);

}  // namespace brisel::fuzz
