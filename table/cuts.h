// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "text.h"

namespace brisel::table {

/// A place where a listing may be cut in two, so that a scan of the part after it, started from
/// what the cut says, writes exactly what one scan of the whole listing writes there: no rule of
/// the scan reaches across it. Below the cut's last "See " line stands its estimate line, with a
/// number, and the four lines below that; no "See " line, no model-selection marker and no other
/// estimate line stands between them, and no marker within the seven lines above the cut. So every
/// block above the cut has found its estimate line and interval lines above it, every
/// model-selection section has its seven lines, the header row has been written, and the last
/// row written, or the row that the repeat rule dropped, has the last "See " line's label.
struct Cut {
    /// Where the part after the cut starts: the start of a line.
    size_t offset = 0;
    /// The model label of the last row written above the cut.
    Text previousLabel;
    /// The line just above the cut, as lines are read.
    Text lineAbove;
    /// M(t+1) as the last "Number of animals captured" line above the cut states it, empty when
    /// none does; looked for only for a cut that rows' facts are asked for.
    Text animalsCaptured;
};

/// How far above an estimate line a cut looks for its "See " line, in bytes.
inline constexpr size_t cutLookBack = size_t{16} << 10;

/// The first cut whose estimate line starts at or after `from` and before `until` in `window`, a
/// stretch of a listing whose lines break at CR LF, lone CR or lone LF; the offset is within
/// `window`. Only lines that lie wholly within `window` are looked at, and none that is as long as
/// the lines that are read or longer; the first line counts as whole when `startsListing`. The
/// "See " line is looked for up to `cutLookBack` bytes above the estimate line; with
/// `withRowFacts`, a cut also needs its M(t+1) to be known within `window`.
std::optional<Cut> findCut(std::string_view window, size_t from, size_t until, bool startsListing,
                           bool withRowFacts = false);

}  // namespace brisel::table
