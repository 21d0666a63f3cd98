// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <string>

namespace brisel::table::testing {

/// A listing of about `lineCount` lines drawn from the pieces that the scan reacts to (markers,
/// "See " lines, estimate and interval lines in their odd shapes) mixed with filler, long lines,
/// tabs, bytes above 127 and all three kinds of line break.
std::string randomListing(std::mt19937& rng, int lineCount);

/// `blocks` recognised "See " lines with distinct labels and no estimate line anywhere.
std::string seeLinesWithoutEstimate(int blocks);

}  // namespace brisel::table::testing
