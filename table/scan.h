// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cuts.h"
#include "line_list.h"

namespace brisel::table {

class ScanCore;

/// What the scan knows of an estimate row besides the row's text: side information that the
/// table does not hold. Views, valid only during the call that hands them over.
struct RowFacts {
    /// The row as it was appended to the table.
    std::string_view row;
    /// The first model name "M(...)" on the row's "See " line, else on the line just above it,
    /// else in its label; empty when none of them names one.
    std::string_view model;
    /// M(t+1), as printed in the last "Number of animals captured" line above the row's estimate
    /// line: the last one between its "See " line and its estimate line, else the nearest one
    /// above. Empty when the listing states none there.
    std::string_view animalsCaptured;
    /// N, the standard error in its two parts and the four bounds, as the row's cells were cut.
    std::array<std::string_view, 7> cut{};
    /// The six values as the listing's lines state them by their words (`statedEstimate`,
    /// `statedBounds`), which a tab cannot move; empty where the words are missing.
    std::array<std::string_view, 6> stated{};
    /// The model named after "Appropriate model probably is" in the listing, on the first line
    /// holding it between the marker of the row's model-selection section and that section's
    /// first estimate line; empty when that stretch holds no such line or no section stands above.
    std::string_view appropriateModel{};
    /// False when the scan started at a cut below the row's section, so that it does not know
    /// `appropriateModel`: the row's section is the one of the row before.
    bool sectionKnown = true;
};

/// Called once for each estimate row, just after the row is appended to the table.
using RowFactsSink = std::function<void(const RowFacts&)>;

/// Runs one scan over a capture listing: appends each model-selection section and one row per
/// estimate block to `table`, and what was found to `log`. `listing` is the listing area's whole
/// text, its lines broken by CR LF, lone CR or lone LF, read as `LineList::get` reads them
/// (a final empty line uncounted, lines cut to `maxLineLength`). Never fails: missing pieces of
/// the listing give empty fields or no row. Its cost grows linearly with the listing.
void scan(std::string_view listing, LineList& table, LineList& log);

/// The same scan, telling `facts` of each estimate row it writes. Only a scan that is asked pays
/// for finding them.
void scan(std::string_view listing, LineList& table, LineList& log, const RowFactsSink& facts);

/// The same scan over the bytes of a listing file that arrive a block at a time, for a listing
/// of any size: the table and the log grow as rows are found. Each block is scanned where it
/// stands; only the start of a line that goes on into the next block is copied, up to the
/// length that lines are read to. The bytes are taken as loading a file takes them: cut at the
/// first NUL byte, lines broken by CR LF, lone CR or lone LF, also where a block ends between
/// CR and LF. What is held besides is what rows still wait for: the labels of "See " lines whose
/// estimate line has not come yet, and the lines a model-selection section copies.
class StreamingScan {
public:
    /// What a NUL byte is: the end of the listing, as loading a file takes it, or a character
    /// like any other, as in a text area's text.
    enum class Nul { endsListing, isText };

    /// A scan into `table` and `log`; `facts`, when given, is told of each estimate row. With
    /// `after`, a scan of the part of a listing that follows that cut, writing what one scan of
    /// the whole listing writes from there on.
    explicit StreamingScan(LineList& table, LineList& log, RowFactsSink facts = {},
                           const Cut* after = nullptr, Nul nul = Nul::endsListing);
    StreamingScan(const StreamingScan&) = delete;
    StreamingScan& operator=(const StreamingScan&) = delete;
    ~StreamingScan();

    /// Scans the next bytes of the listing, which the caller may reuse once this returns.
    void add(std::string_view block);
    /// True once a NUL byte has ended the listing: further bytes are not needed.
    bool ended() const { return m_ended; }
    /// Ends the listing: rows still waiting are written, lines beyond the end read as empty.
    /// Nothing may be added afterwards.
    void finish();

    /// The bytes held for rows that wait for an estimate line further down.
    size_t bytesWaiting() const;
    /// With facts asked for, once finished: the appropriate model of the section of the rows
    /// written last (`RowFacts::appropriateModel`); none when the scan started at a cut and
    /// wrote no section.
    std::optional<std::string_view> sectionAppropriate() const;
    /// How many of the bytes added last a search for what follows must cover, so as to find an
    /// estimate line's text across the end of what was added.
    static constexpr size_t searchOverlap = 20;
    /// Tells the scan that the listing holds no "opulation estimate is" (the text every estimate
    /// line holds) from `searchOverlap` bytes before the end of what was added on: the rows that
    /// wait for an estimate line are dropped, as no such line comes, and from then on "See "
    /// lines are passed over.
    void noEstimateLineAfter();

private:
    void keepIncomplete(std::string_view start);

    std::unique_ptr<ScanCore> m_core;
    // The start of the last line, which has not ended yet, and room for its break.
    std::vector<char> m_kept;
    size_t m_keptSize = 0;
    // The kept line is longer than lines are read: the rest of it is passed over up to its break.
    bool m_passingOver = false;
    // The last bytes scanned ended with CR: an LF right after it belongs to the same line break.
    bool m_afterCr = false;
    bool m_nulEndsListing;
    bool m_ended = false;
    bool m_finished = false;
};

/// Looks for "opulation estimate is", the text every estimate line holds, in bytes that arrive a
/// block at a time, also where it stands across two blocks.
class EstimatePhraseSearch {
public:
    /// True once the text was found in the blocks given so far.
    bool add(std::string_view block);

private:
    std::string m_tail;
    std::string m_joined;
    bool m_found = false;
};

}  // namespace brisel::table
