// SPDX-License-Identifier: GPL-3.0-or-later
// The scan's core, for the files that implement it: the texts it looks for, and ScanCore, its
// state and its two steps. scan.cpp holds the steps, scan_row_facts.cpp what the scan finds out
// for the row facts, streaming_scan.cpp the scan of a listing that arrives a block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "estimate.h"
#include "fifo.h"
#include "line_list.h"
#include "line_search.h"
#include "scan.h"
#include "text.h"

namespace brisel::table {

using detail::LinesHolding;
using detail::Phrase;

// The texts that make a line worth a look, each with two rare characters far apart.
inline constexpr Phrase markerPhrase{"Model selection criteria.", 0, 24};
inline constexpr Phrase seePhrase{"See ", 0, 3};
inline constexpr Phrase estimatePhrase{"opulation estimate is", 1, 20};
// The words of a model-selection section that name its appropriate model.
inline constexpr std::string_view appropriatePhrase = "Appropriate model probably is";
// Their bits in the lines that LinesHolding finds.
inline constexpr unsigned holdsMarker = 1u << 0;
inline constexpr unsigned holdsSeeWord = 1u << 1;
inline constexpr unsigned holdsEstimate = 1u << 2;

// How many blocks in a row may wait for the next estimate line before the scan looks whether
// the rest of the listing holds one at all.
inline constexpr size_t blocksBeforeLookingAhead = 16;

inline constexpr uint64_t noSection = UINT64_MAX;

// Position of the first occurrence of the estimate phrase at or after `from`, or npos.
inline size_t estimatePhraseFrom(std::string_view text, size_t from) {
    const int found = find(text.substr(from), estimatePhrase.text);
    return found == 0 ? std::string_view::npos : from + static_cast<size_t>(found - 1);
}

// The scan's state and its two steps, over the listing's lines as they come, some lines at a
// time. Passes run only at lines that hold the marker or "See ": any other line's pass can change
// nothing. Everything a pass writes goes through a queue in pass order, since a block's row
// waits for an estimate line further down and for the two interval lines below that, and a
// model-selection section for the seven lines below its marker: the front of the queue is
// written as soon as it is complete. Lines below a line are named by counting the lines passed
// since, which the scan does only while some entry waits for such a line.
class ScanCore {
public:
    // A scan of a whole listing, or with `after` of the part after that cut, above which the
    // header row has been written.
    ScanCore(LineList& table, LineList& log, RowFactsSink facts, const Cut* after = nullptr)
        : m_table(table),
          m_log(log),
          m_tableHasLines(after != nullptr || table.count() > 0),
          m_rowFacts(std::move(facts)),
          m_sectionKnown(after == nullptr) {
        if (after == nullptr) return;
        m_previousLabel = after->previousLabel;
        m_lastLine = after->lineAbove;
        m_animalsCaptured = after->animalsCaptured;
    }

    // Scans `lines`: the next whole lines of the listing, each ending with its line break but the
    // last, which may end where `lines` ends. With `last`, no lines follow and the scan ends.
    void scanLines(std::string_view lines, bool last);
    // No estimate line follows the lines scanned: the blocks waiting write no row, nor will any
    // later block.
    void endEstimateSearch();
    // The bytes held for rows that wait.
    size_t bytesWaiting() const { return m_labels.size(); }
    // The appropriate model of the section last written, when known.
    std::optional<std::string_view> sectionAppropriate() const {
        if (!m_sectionKnown) return std::nullopt;
        return std::string_view(m_rowAppropriate);
    }

private:
    // The fields that an estimate line and the interval lines two and four below it give, shared
    // by every block whose search ends at that line. While open, no estimate line was found yet.
    struct Estimate {
        bool open = true;
        bool found = false;
        bool hasN = false;
        int linesAwaited = 0;
        // N, the standard error in its two parts, and the confidence and likelihood bounds: views
        // into the lines they were cut from while those are at hand, then into `kept`.
        std::array<std::string_view, 7> fields;
        Text kept;
        // M(t+1) as printed above the estimate line, and the estimate line's text and the two
        // interval lines, when row facts are asked for.
        Text animalsCaptured;
        std::array<Text, 6> stated;

        bool complete() const { return !open && linesAwaited == 0; }
        bool givesRows() const { return found && hasN; }
        // Copies the fields into `kept`, before the lines they stand in go.
        void keepFields() {
            Text copy;
            for (const std::string_view field : fields) copy += field;
            kept.swap(copy);
            size_t at = 0;
            for (std::string_view& field : fields) {
                field = std::string_view(kept).substr(at, field.size());
                at += field.size();
            }
        }
    };

    // A model-selection section: the marker line and the lines copied from below it, as they
    // come. The split copy of the third line below the marker may start an estimate block of its
    // own, whose search starts at the marker line.
    struct Section {
        // The marker line, the lines 1, 2 (split at models), 3 (split at points), 6 and 7 below.
        std::array<Text, 6> lines;
        int linesAwaited = 0;
        bool startsBlock = false;
        Text label;
        // The model of the block's row, and the model the section's appropriate line names,
        // when row facts are asked for.
        Text model;
        Text appropriate;
    };

    // The model of a block's row, for the label that starts at `labelBegin` in the labels
    // counted from the first ever held.
    struct BlockModel {
        uint64_t labelBegin;
        Text model;
    };

    // A "Number of animals captured" line of m_text: where its line starts, and the number.
    struct Statement {
        size_t lineStart;
        std::string_view number;
    };

    // What one pass writes, in pass order: a section, or the rows of "See " lines in a row that
    // share one estimate search, their labels each ending with '\n' in m_labels.
    struct Entry {
        uint64_t estimate;
        uint64_t section;
        uint64_t labelsBegin;
        uint64_t labelsEnd;
    };

    // A line below the current one that an entry waits for: `line` counts lines as they are
    // passed; `slot` says what the line becomes.
    struct LineWanted {
        uint64_t line;
        uint64_t target;
        unsigned slot;
    };
    // Slots 0 to 4 are the copied lines 1, 2, 3, 6 and 7 below a marker; then the two interval
    // lines of an estimate.
    static constexpr unsigned sectionSlots = 5;
    static constexpr unsigned modelsSlot = 1;
    static constexpr unsigned criteriaSlot = 2;
    static constexpr unsigned confidenceSlot = 5;
    static constexpr unsigned likelihoodSlot = 6;

    struct LineBelow {
        unsigned offset;
        unsigned slot;
    };

    // A line of m_text, cut as the line list cuts it, and where the line after it starts.
    struct LineAt {
        std::string_view text;
        size_t next;
    };

    LineAt lineAt(size_t start) const;
    void takeLinesBelow(uint64_t target, std::initializer_list<LineBelow> wanted);

    void runPass(std::string_view line, unsigned holds, size_t at);
    void startSection(std::string_view markerLine);
    void startBlock(size_t labelBegin, std::string_view line, size_t at);
    uint64_t estimateOfThisPass();
    uint64_t newEstimate(bool open);
    void cutEstimate(uint64_t id, std::string_view estimateText);
    void closeOpenEstimate();
    void lookForEstimateAhead(size_t at);
    void deliver(std::string_view line);
    void fill(const LineWanted& wanted, std::string_view line);
    bool ready(const Entry& entry);
    void flush();
    void write(const Entry& entry);
    void writeRow(std::string_view label, std::string_view model, const Estimate& estimate);
    void endListing();

    // Row facts, found only when asked for.
    std::string_view lineAbove(size_t at) const;
    void findStatements();
    std::string_view animalsCapturedBefore(size_t at);
    void keepBlockModel(size_t labelBegin, std::string_view line, size_t at);
    std::string_view modelOfLabel(uint64_t labelBegin);
    void seekAppropriate(size_t until);
    void startAppropriateSearch(uint64_t section, size_t at);

    LineList& m_table;
    LineList& m_log;
    // The table only grows during a scan, so once it holds a line its count need not be asked.
    bool m_tableHasLines;
    Text m_previousLabel;
    // The row and the log line being written, kept so that their room is reused.
    Text m_row;
    Text m_logLine;

    BlockRules m_blockRules;
    FieldRules m_fieldRules;
    LinesHolding m_lines{{markerPhrase, seePhrase, estimatePhrase}};
    std::string_view m_text;
    bool m_last = false;
    // Where the line after the current one starts in m_text.
    size_t m_nextLineStart = 0;
    // A position in m_text at which the estimate phrase stands, ahead of the passes.
    std::optional<size_t> m_estimateAhead;

    uint64_t m_lineNumber = 0;
    std::vector<LineWanted> m_linesWanted;
    Fifo<Estimate> m_estimates;
    Fifo<Section> m_sections;
    Fifo<Entry> m_entries;
    Text m_labels;
    uint64_t m_labelsBase = 0;
    uint64_t m_lastLabelBegin = 0;
    // The estimate that the next estimate line gives, once a block waits for it.
    std::optional<uint64_t> m_openEstimate;
    size_t m_blocksWaiting = 0;
    // No estimate line lies ahead: no block can write a row any more.
    bool m_noMoreEstimates = false;

    // The estimate line text of the current pass's line, and the estimate it gave.
    std::optional<std::string_view> m_lineEstimateText;
    std::optional<uint64_t> m_lineEstimate;
    // Where the current pass's line starts in m_text.
    size_t m_passAt = 0;

    RowFactsSink m_rowFacts;
    Fifo<BlockModel> m_blockModels;
    // The statements of m_text, those before m_nextStatement passed, and the number of the last
    // one passed, also in lines scanned before.
    std::vector<Statement> m_statements;
    size_t m_nextStatement = 0;
    Text m_animalsCaptured;
    // The last line of the lines scanned before m_text, cut as lines are read.
    Text m_lastLine;
    // The search for the appropriate line of the last section started, from m_appropriateFrom
    // in m_text up to the section's first estimate line.
    bool m_seekingAppropriate = false;
    uint64_t m_appropriateSection = 0;
    size_t m_appropriateFrom = 0;
    // The appropriate model of the section last written to the table, which its rows get.
    Text m_rowAppropriate;
    // Whether the section of the rows written is known: not before the first section written
    // by a scan that starts at a cut.
    bool m_sectionKnown;
};

}  // namespace brisel::table
