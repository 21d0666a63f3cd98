// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <random>
#include <string>

namespace brisel::table::testing {

/// A listing of about `lineCount` lines drawn from the pieces that the scan reacts to (markers,
/// "See " lines, estimate and interval lines in their odd shapes) mixed with filler, long lines,
/// tabs, bytes above 127 and all three kinds of line break.
std::string randomListing(std::mt19937& rng, int lineCount);

/// A listing of about `parts` parts, each a whole estimate block as the analysis prints it (a
/// "See " line, a few lines, the estimate line and its two interval lines), a model-selection
/// section, or one or two lines of `randomListing`; the blocks now and then lose a line, repeat
/// their label or take one of the odd lines in place of one of theirs. So places where such a
/// listing may be cut into pieces that are scanned apart are frequent, and so are places that
/// come close to one.
std::string randomRuns(std::mt19937& rng, int parts);

/// `blocks` recognised "See " lines with distinct labels and no estimate line anywhere.
std::string seeLinesWithoutEstimate(int blocks);

}  // namespace brisel::table::testing
