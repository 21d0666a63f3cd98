// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "estimate.h"
#include "line_search.h"
#include "splits.h"

namespace brisel::table {

using detail::LinesHolding;
using detail::Phrase;

namespace {

// The texts that make a line worth a look, each with two rare characters far apart.
constexpr Phrase markerPhrase{"Model selection criteria.", 0, 24};
constexpr Phrase seePhrase{"See ", 0, 3};
constexpr Phrase estimatePhrase{"opulation estimate is", 1, 20};
// The words of a model-selection section that name its appropriate model.
constexpr std::string_view appropriatePhrase = "Appropriate model probably is";
// Their bits in the lines that LinesHolding finds.
constexpr unsigned holdsMarker = 1u << 0;
constexpr unsigned holdsSeeWord = 1u << 1;
constexpr unsigned holdsEstimate = 1u << 2;

// How many blocks in a row may wait for the next estimate line before the scan looks whether
// the rest of the listing holds one at all.
constexpr size_t blocksBeforeLookingAhead = 16;

constexpr uint64_t noSection = UINT64_MAX;

// A queue whose slots keep their room when they are used again, so that a scan that writes rows
// one after the other asks for no memory once it runs. Entries are named by ids that count up.
template <class T>
class Fifo {
public:
    bool empty() const { return m_count == 0; }
    uint64_t frontId() const { return m_firstId; }
    uint64_t endId() const { return m_firstId + m_count; }
    T& operator[](uint64_t id) {
        return m_slots[(m_head + (id - m_firstId)) & (m_slots.size() - 1)];
    }
    T& front() { return m_slots[m_head]; }
    T& back() { return (*this)[endId() - 1]; }

    // Adds an entry at the back and gives its id. The slot still holds what it held before: the
    // caller sets every member.
    uint64_t push() {
        if (m_count == m_slots.size()) grow();
        ++m_count;
        return endId() - 1;
    }
    void pop() {
        m_head = (m_head + 1) & (m_slots.size() - 1);
        --m_count;
        ++m_firstId;
    }
    void clear() {
        m_firstId += m_count;
        m_count = 0;
    }

private:
    void grow() {
        std::vector<T> slots(std::max<size_t>(8, m_slots.size() * 2));
        for (size_t k = 0; k < m_count; ++k) slots[k] = std::move((*this)[m_firstId + k]);
        m_slots.swap(slots);
        m_head = 0;
    }

    std::vector<T> m_slots;  // a power of two of them
    size_t m_head = 0;
    size_t m_count = 0;
    uint64_t m_firstId = 0;
};

// Position of the first occurrence of the estimate phrase at or after `from`, or npos.
size_t estimatePhraseFrom(std::string_view text, size_t from) {
    const int found = find(text.substr(from), estimatePhrase.text);
    return found == 0 ? std::string_view::npos : from + static_cast<size_t>(found - 1);
}

}  // namespace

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

void ScanCore::scanLines(std::string_view lines, bool last) {
    m_text = lines;
    m_last = last;
    m_estimateAhead.reset();
    m_lines.reset(lines);
    m_appropriateFrom = 0;
    if (m_rowFacts) findStatements();
    size_t at = 0;
    while (at < lines.size()) {
        const LinesHolding::Line* candidate = m_lines.firstFrom(at);
        if (m_linesWanted.empty()) {
            // Nothing waits for the lines in between: on to the next line worth a look.
            if (candidate == nullptr) break;
            at = candidate->start;
        }
        const LineAt line = lineAt(at);
        m_nextLineStart = line.next;
        ++m_lineNumber;
        if (!m_linesWanted.empty()) deliver(line.text);
        if (candidate != nullptr && candidate->start == at) {
            runPass(line.text, candidate->holds, at);
        }
        if (!m_entries.empty()) flush();
        at = line.next;
    }
    if (m_seekingAppropriate) seekAppropriate(lines.size());
    if (last) {
        endListing();
        return;
    }
    if (m_rowFacts && !lines.empty()) {
        animalsCapturedBefore(lines.size());
        m_lastLine.assign(lineAbove(lines.size()));
    }
    // The lines go: the fields of the estimates that rows still wait for are copied.
    for (uint64_t id = m_estimates.frontId(); id < m_estimates.endId(); ++id) {
        Estimate& estimate = m_estimates[id];
        if (estimate.found && estimate.hasN) estimate.keepFields();
    }
}

ScanCore::LineAt ScanCore::lineAt(size_t start) const {
    const size_t end = detail::lineBreakAtOrAfter(m_text, start);
    LineAt line{m_text.substr(start, std::min(end - start, static_cast<size_t>(maxLineLength))),
                end};
    if (end < m_text.size()) {
        line.next +=
            (m_text[end] == '\r' && end + 1 < m_text.size() && m_text[end + 1] == '\n') ? 2 : 1;
    }
    return line;
}

// Fills the slots of `target` from the lines `offset` lines below the current one: at once for
// the lines at hand, as empty texts beyond the end of the listing, and otherwise as the lines
// come. `wanted` goes down the listing.
void ScanCore::takeLinesBelow(uint64_t target, std::initializer_list<LineBelow> wanted) {
    size_t at = m_nextLineStart;
    unsigned reached = 1;
    LineAt line = at < m_text.size() ? lineAt(at) : LineAt{};
    for (const LineBelow& below : wanted) {
        while (reached < below.offset && at < m_text.size()) {
            at = line.next;
            ++reached;
            if (at < m_text.size()) line = lineAt(at);
        }
        if (at < m_text.size()) {
            fill({m_lineNumber + below.offset, target, below.slot}, line.text);
        } else if (m_last) {
            fill({m_lineNumber + below.offset, target, below.slot}, {});
        } else {
            m_linesWanted.push_back({m_lineNumber + below.offset, target, below.slot});
        }
    }
}

void ScanCore::runPass(std::string_view line, unsigned holds, size_t at) {
    m_passAt = at;
    m_lineEstimateText.reset();
    m_lineEstimate.reset();
    if ((holds & holdsEstimate) != 0 && !m_noMoreEstimates) {
        if (const auto estimateText = m_fieldRules.estimateLineText(line)) {
            if (m_seekingAppropriate) {
                seekAppropriate(at);
                m_seekingAppropriate = false;
            }
            // The line ends the search of every block waiting; a block of this pass searches
            // from this line and stops here too.
            if (m_openEstimate) {
                m_lineEstimate = *m_openEstimate;
                m_openEstimate.reset();
                cutEstimate(*m_lineEstimate, *estimateText);
            } else {
                m_lineEstimateText = estimateText;
            }
        }
    }
    // The marker may lie beyond the part of a long line that is read.
    if ((holds & holdsMarker) != 0 && find(line, modelSelectionMarker) > 0) {
        startSection(line);
    } else if ((holds & holdsSeeWord) != 0) {
        const size_t labelBegin = m_labels.size();
        if (m_blockRules.appendLabelOfBlock(line, m_labels)) startBlock(labelBegin, line, at);
    }
}

void ScanCore::startSection(std::string_view markerLine) {
    m_tableHasLines = true;
    const uint64_t id = m_sections.push();
    Section& section = m_sections[id];
    section.lines[0].assign(markerLine);
    section.linesAwaited = static_cast<int>(sectionSlots);
    section.startsBlock = false;
    if (m_rowFacts) startAppropriateSearch(id, m_passAt);
    takeLinesBelow(id, {{1, 0}, {2, 1}, {3, 2}, {6, 3}, {7, 4}});
    const uint64_t labelsEnd = m_labelsBase + m_labels.size();
    m_entries[m_entries.push()] = {estimateOfThisPass(), id, labelsEnd, labelsEnd};
}

// A block whose label stands at the end of m_labels from `begin` on; `line` is its "See " line,
// which starts at `at`.
void ScanCore::startBlock(size_t begin, std::string_view line, size_t at) {
    if (!m_tableHasLines) {
        // Nothing was written or waits yet, so the header row goes straight to the table.
        assert(m_entries.empty());
        m_table.append(headerRow);
        m_tableHasLines = true;
    }
    if (m_noMoreEstimates) {
        // The table has lines and no row can follow: "See " lines can change nothing more.
        m_labels.resize(begin);
        m_lines.stopLookingFor(holdsSeeWord);
        return;
    }
    const uint64_t estimate = estimateOfThisPass();
    const std::string_view label = std::string_view(m_labels).substr(begin);
    const bool joins = !m_entries.empty() && m_entries.back().section == noSection &&
                       m_entries.back().estimate == estimate;
    if (joins) {
        const size_t lastBegin = static_cast<size_t>(m_lastLabelBegin - m_labelsBase);
        // The same label as the block just before, with the same estimate: whether that block
        // writes a row or not, this one writes none.
        if (label == std::string_view(m_labels).substr(lastBegin, begin - 1 - lastBegin)) {
            m_labels.resize(begin);
        } else {
            m_labels += '\n';
            m_entries.back().labelsEnd = m_labelsBase + m_labels.size();
            m_lastLabelBegin = m_labelsBase + begin;
            if (m_rowFacts) keepBlockModel(begin, line, at);
        }
    } else {
        m_labels += '\n';
        m_lastLabelBegin = m_labelsBase + begin;
        m_entries[m_entries.push()] = {estimate, noSection, m_lastLabelBegin,
                                       m_labelsBase + m_labels.size()};
        if (m_rowFacts) keepBlockModel(begin, line, at);
    }
    if (m_last && m_openEstimate == estimate && ++m_blocksWaiting >= blocksBeforeLookingAhead) {
        lookForEstimateAhead(at);
    }
}

// The estimate of a block that the current pass starts: the search starts at the pass's line.
uint64_t ScanCore::estimateOfThisPass() {
    if (m_lineEstimate) return *m_lineEstimate;
    if (m_noMoreEstimates) return newEstimate(false);
    if (m_lineEstimateText) {
        m_lineEstimate = newEstimate(true);
        cutEstimate(*m_lineEstimate, *m_lineEstimateText);
        return *m_lineEstimate;
    }
    if (!m_openEstimate) {
        m_openEstimate = newEstimate(true);
        m_blocksWaiting = 0;
    }
    return *m_openEstimate;
}

uint64_t ScanCore::newEstimate(bool open) {
    const uint64_t id = m_estimates.push();
    Estimate& estimate = m_estimates[id];
    estimate.open = open;
    estimate.found = false;
    estimate.linesAwaited = 0;
    return id;
}

// Takes N and the standard error from the estimate line; the bounds come with the interval
// lines, unless N is empty and no row can be written.
void ScanCore::cutEstimate(uint64_t id, std::string_view estimateText) {
    Estimate& estimate = m_estimates[id];
    const EstimateValues values = estimateValues(estimateText);
    estimate.open = false;
    estimate.found = true;
    estimate.hasN = !values.n.empty();
    if (!estimate.hasN) return;
    if (m_rowFacts) {
        estimate.animalsCaptured.assign(animalsCapturedBefore(m_passAt));
        const StatedEstimate stated = statedEstimate(estimateText);
        estimate.stated[0].assign(stated.n);
        estimate.stated[1].assign(stated.standardError);
        for (size_t k = 2; k < estimate.stated.size(); ++k) estimate.stated[k].clear();
    }
    estimate.fields = {values.n, values.standardError[0], values.standardError[1]};
    estimate.linesAwaited = 2;
    takeLinesBelow(id, {{2, confidenceSlot}, {4, likelihoodSlot}});
}

// No estimate line comes for the blocks waiting: they write no row.
void ScanCore::closeOpenEstimate() {
    if (!m_openEstimate) return;
    m_estimates[*m_openEstimate].open = false;
    m_openEstimate.reset();
}

// Many blocks wait for an estimate line at the end of the listing: if none lies ahead, they and
// every later "See " line can give no row, and the search for both phrases stops.
void ScanCore::lookForEstimateAhead(size_t at) {
    if (m_estimateAhead && *m_estimateAhead >= at) return;
    if (const size_t found = estimatePhraseFrom(m_text, at); found != std::string_view::npos) {
        m_estimateAhead = found;
        return;
    }
    endEstimateSearch();
}

// Estimate lines and, once the table has lines, "See " lines are no longer looked for.
void ScanCore::endEstimateSearch() {
    m_noMoreEstimates = true;
    closeOpenEstimate();
    m_lines.stopLookingFor(holdsEstimate | (m_tableHasLines ? holdsSeeWord : 0));
    if (!m_entries.empty()) flush();
}

// Hands the current line to the entries waiting for it.
void ScanCore::deliver(std::string_view line) {
    for (size_t k = 0; k < m_linesWanted.size();) {
        if (m_linesWanted[k].line != m_lineNumber) {
            ++k;
            continue;
        }
        const LineWanted wanted = m_linesWanted[k];
        m_linesWanted[k] = m_linesWanted.back();
        m_linesWanted.pop_back();
        fill(wanted, line);
    }
}

void ScanCore::fill(const LineWanted& wanted, std::string_view line) {
    if (wanted.slot < sectionSlots) {
        Section& section = m_sections[wanted.target];
        Text& copy = section.lines[wanted.slot + 1];
        copy.assign(line);
        if (wanted.slot == modelsSlot) splitAtModels(copy);
        if (wanted.slot == criteriaSlot) {
            splitAtPoints(copy);
            // The estimate step of the marker's pass works on this copy.
            section.startsBlock = startsEstimateBlock(copy);
            if (section.startsBlock) section.label = modelLabel(copy);
            // The copy is the block's "See " line; the line above it is the copied models line.
            if (section.startsBlock && m_rowFacts) {
                section.model.assign(modelOfRow(copy, section.lines[2], section.label));
            }
        }
        --section.linesAwaited;
        return;
    }
    // An estimate that nothing waits for any more was let go.
    if (wanted.target < m_estimates.frontId()) return;
    Estimate& estimate = m_estimates[wanted.target];
    const bool confidence = wanted.slot == confidenceSlot;
    const IntervalBounds bounds =
        confidence ? m_fieldRules.confidenceBounds(line) : m_fieldRules.likelihoodBounds(line);
    const size_t first = confidence ? 3 : 5;
    estimate.fields[first] = bounds.lower;
    estimate.fields[first + 1] = bounds.upper;
    if (m_rowFacts) {
        // A confidence line without "interval" states nothing by its words.
        const StatedBounds stated = statedBounds(line);
        estimate.stated[first - 1].assign(stated.lower);
        estimate.stated[first].assign(stated.upper);
    }
    --estimate.linesAwaited;
}

bool ScanCore::ready(const Entry& entry) {
    if (entry.section != noSection) {
        const Section& section = m_sections[entry.section];
        if (section.linesAwaited > 0) return false;
        if (!section.startsBlock) return true;
    }
    return m_estimates[entry.estimate].complete();
}

// Writes the entries at the front of the queue that are complete, and lets go of what nothing
// waits for any more.
void ScanCore::flush() {
    while (!m_entries.empty() && ready(m_entries.front())) {
        write(m_entries.front());
        if (m_entries.front().section != noSection) m_sections.pop();
        m_entries.pop();
    }
    if (m_entries.empty()) {
        m_labelsBase += m_labels.size();
        m_labels.clear();
        m_estimates.clear();
        m_blockModels.clear();
        m_openEstimate.reset();
        return;
    }
    while (m_estimates.frontId() < m_entries.front().estimate) m_estimates.pop();
    // Labels already written are dropped once they are most of what is held.
    const auto written = static_cast<size_t>(m_entries.front().labelsBegin - m_labelsBase);
    if (written >= (size_t{64} << 10) && written * 2 >= m_labels.size()) {
        m_labels.erase(0, written);
        m_labelsBase += written;
    }
}

void ScanCore::write(const Entry& entry) {
    const Estimate& estimate = m_estimates[entry.estimate];
    if (entry.section != noSection) {
        const Section& section = m_sections[entry.section];
        m_table.append(separatorLine);
        m_log.append("Model selection found");
        for (const Text& line : section.lines) m_table.append(line);
        m_table.append(separatorLine);
        m_table.append(headerRow);
        if (m_rowFacts) {
            m_rowAppropriate.assign(section.appropriate);
            m_sectionKnown = true;
        }
        if (section.startsBlock) writeRow(section.label, section.model, estimate);
        return;
    }
    // Without N no block of the entry writes a row, and none changes the previous label.
    if (!estimate.givesRows()) return;
    std::string_view labels =
        std::string_view(m_labels).substr(static_cast<size_t>(entry.labelsBegin - m_labelsBase),
                                          static_cast<size_t>(entry.labelsEnd - entry.labelsBegin));
    while (!labels.empty()) {
        const size_t end = labels.find('\n');
        const std::string_view label = labels.substr(0, end);
        const std::string_view model =
            m_rowFacts
                ? modelOfLabel(m_labelsBase + static_cast<uint64_t>(label.data() - m_labels.data()))
                : std::string_view();
        writeRow(label, model, estimate);
        labels.remove_prefix(end + 1);
    }
}

void ScanCore::writeRow(std::string_view label, std::string_view model, const Estimate& estimate) {
    if (label == m_previousLabel || !estimate.givesRows()) return;
    m_logLine.assign(label).append(" found");
    m_log.append(m_logLine);
    // The label and the six fields with a tab ahead of each; the standard error is its two
    // parts, which no tab separates.
    const std::array<std::string_view, 7>& fields = estimate.fields;
    size_t size = label.size() + 6;
    for (const std::string_view field : fields) size += field.size();
    m_row.resize(size);
    char* out = m_row.data();
    const auto put = [&out](std::string_view piece) {
        if (piece.empty()) return;
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    };
    put(label);
    for (size_t k = 0; k < fields.size(); ++k) {
        if (k != 2) *out++ = '\t';
        put(fields[k]);
    }
    m_table.append(m_row);
    m_previousLabel.assign(label);
    if (m_rowFacts) {
        RowFacts facts{m_row, model, estimate.animalsCaptured};
        facts.cut = fields;
        for (size_t k = 0; k < facts.stated.size(); ++k) facts.stated[k] = estimate.stated[k];
        facts.appropriateModel = m_rowAppropriate;
        facts.sectionKnown = m_sectionKnown;
        m_rowFacts(facts);
    }
}

// Starts the search for the appropriate line of the section `section`, whose marker line starts
// at `at` in m_text; the search of the section before ends there.
void ScanCore::startAppropriateSearch(uint64_t section, size_t at) {
    if (m_seekingAppropriate) seekAppropriate(at);
    m_sections[section].appropriate.clear();
    m_appropriateSection = section;
    m_appropriateFrom = at;
    m_seekingAppropriate = true;
}

// Looks for the appropriate line of the section searched for in m_text up to `until`; the
// first one found names the section's appropriate model and ends the search.
void ScanCore::seekAppropriate(size_t until) {
    while (m_appropriateFrom < until) {
        const size_t found = m_text.substr(0, until).find(appropriatePhrase, m_appropriateFrom);
        if (found == std::string_view::npos) {
            m_appropriateFrom = until;
            return;
        }
        const size_t before =
            found == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, found);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        const size_t lineEnd = detail::breakAtOrAfter(m_text, lineStart);
        const std::string_view line = m_text.substr(
            lineStart, std::min(lineEnd - lineStart, static_cast<size_t>(maxLineLength)));
        m_appropriateFrom = std::max(lineEnd, found + 1);
        // Words beyond the part of a long line that is read do not count.
        if (found + appropriatePhrase.size() > lineStart + line.size()) continue;
        const std::string_view model =
            firstModelName(line.substr(found - lineStart + appropriatePhrase.size()));
        // The section may have been written already: then its rows are the ones being written.
        if (m_appropriateSection >= m_sections.frontId() &&
            m_appropriateSection < m_sections.endId()) {
            m_sections[m_appropriateSection].appropriate.assign(model);
        } else {
            m_rowAppropriate.assign(model);
        }
        m_seekingAppropriate = false;
        return;
    }
}

// The line above the one that starts at `at` in m_text, cut as lines are read; for the first
// line, the last line of the lines scanned before.
std::string_view ScanCore::lineAbove(size_t at) const {
    if (at == 0) return m_lastLine;
    // The break that ends the line above: CR LF is one break.
    size_t end = at - 1;
    if (m_text[end] == '\n' && end > 0 && m_text[end - 1] == '\r') --end;
    const size_t before = end == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, end);
    const size_t start = before == std::string_view::npos ? 0 : before + 1;
    return m_text.substr(start, std::min(end - start, static_cast<size_t>(maxLineLength)));
}

// Finds the statements of M(t+1) in m_text, each where its line is read.
void ScanCore::findStatements() {
    m_statements.clear();
    m_nextStatement = 0;
    size_t from = 0;
    while (from < m_text.size()) {
        const int found = find(m_text.substr(from), animalsCapturedStatement);
        if (found == 0) break;
        const size_t at = from + static_cast<size_t>(found - 1);
        const size_t before =
            at == 0 ? std::string_view::npos : detail::lastBreakBefore(m_text, at);
        const size_t lineStart = before == std::string_view::npos ? 0 : before + 1;
        // The line as it is read; lineAt is left to the hot paths, which want it inlined.
        const size_t lineEnd = detail::breakAtOrAfter(m_text, lineStart);
        const std::string_view line = m_text.substr(
            lineStart, std::min(lineEnd - lineStart, static_cast<size_t>(maxLineLength)));
        // A statement beyond the part of a long line that is read does not count.
        if (const auto number = animalsCapturedText(line)) {
            m_statements.push_back({lineStart, *number});
        }
        from = std::max(lineEnd, at + 1);
    }
}

// The number of the last statement on a line that starts before `at`, which goes forward.
std::string_view ScanCore::animalsCapturedBefore(size_t at) {
    while (m_nextStatement < m_statements.size() && m_statements[m_nextStatement].lineStart < at) {
        m_animalsCaptured.assign(m_statements[m_nextStatement].number);
        ++m_nextStatement;
    }
    return m_animalsCaptured;
}

// Keeps the model of the block whose label was just kept at `labelBegin` in m_labels.
void ScanCore::keepBlockModel(size_t labelBegin, std::string_view line, size_t at) {
    const std::string_view label =
        std::string_view(m_labels).substr(labelBegin, m_labels.size() - 1 - labelBegin);
    BlockModel& kept = m_blockModels[m_blockModels.push()];
    kept.labelBegin = m_labelsBase + labelBegin;
    kept.model.assign(modelOfRow(line, lineAbove(at), label));
}

// The model kept for the label at `labelBegin`; the models of labels before it are let go.
std::string_view ScanCore::modelOfLabel(uint64_t labelBegin) {
    while (!m_blockModels.empty() && m_blockModels.front().labelBegin < labelBegin) {
        m_blockModels.pop();
    }
    if (m_blockModels.empty() || m_blockModels.front().labelBegin != labelBegin) return {};
    return m_blockModels.front().model;
}

// Lines below the last one read as empty texts, and no estimate line comes any more.
void ScanCore::endListing() {
    std::sort(m_linesWanted.begin(), m_linesWanted.end(),
              [](const LineWanted& a, const LineWanted& b) { return a.line < b.line; });
    for (const LineWanted& wanted : m_linesWanted) fill(wanted, {});
    m_linesWanted.clear();
    m_noMoreEstimates = true;
    closeOpenEstimate();
    flush();
    assert(m_entries.empty());
}

void scan(std::string_view listing, LineList& table, LineList& log) {
    ScanCore(table, log, {}).scanLines(listing, true);
}

void scan(std::string_view listing, LineList& table, LineList& log, const RowFactsSink& facts) {
    ScanCore(table, log, facts).scanLines(listing, true);
}

StreamingScan::StreamingScan(LineList& table, LineList& log, RowFactsSink facts, const Cut* after,
                             Nul nul)
    : m_core(std::make_unique<ScanCore>(table, log, std::move(facts), after)),
      m_kept(maxLineLength + 1),
      m_nulEndsListing(nul == Nul::endsListing) {}

StreamingScan::~StreamingScan() = default;

void StreamingScan::add(std::string_view block) {
    assert(!m_finished);
    if (m_ended || block.empty()) return;
    // Loading stops at the first NUL byte.
    const void* nul = m_nulEndsListing ? std::memchr(block.data(), '\0', block.size()) : nullptr;
    if (nul != nullptr) {
        block = block.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - block.data()));
        m_ended = true;
        if (block.empty()) return;
    }
    if (m_afterCr) {
        // Nothing was kept: the CR ended the last line.
        if (block.front() == '\n') block.remove_prefix(1);
        m_afterCr = false;
    }
    if (m_keptSize > 0 || m_passingOver) {
        // The line begun in earlier blocks takes this block's bytes up to its break.
        const size_t lineBreak = detail::breakAtOrAfter(block, 0);
        const size_t taken = std::min(lineBreak, m_kept.size() - 1 - m_keptSize);
        std::memcpy(m_kept.data() + m_keptSize, block.data(), taken);
        m_keptSize += taken;
        m_passingOver = m_passingOver || lineBreak > taken;
        if (lineBreak == block.size()) return;
        size_t next = lineBreak + 1;
        if (block[lineBreak] == '\r') {
            if (next == block.size()) {
                m_afterCr = true;
            } else if (block[next] == '\n') {
                ++next;
            }
        }
        m_kept[m_keptSize] = '\n';
        m_core->scanLines(std::string_view(m_kept.data(), m_keptSize + 1), false);
        m_keptSize = 0;
        m_passingOver = false;
        block.remove_prefix(next);
    }
    // The whole lines of the block are scanned where they stand.
    if (const size_t lastBreak = detail::lastBreakBefore(block, block.size());
        lastBreak != std::string_view::npos) {
        m_afterCr = block[lastBreak] == '\r' && lastBreak + 1 == block.size();
        m_core->scanLines(block.substr(0, lastBreak + 1), false);
        block.remove_prefix(lastBreak + 1);
    }
    keepIncomplete(block);
}

static_assert(StreamingScan::searchOverlap + 1 == estimatePhrase.text.size());

void StreamingScan::noEstimateLineAfter() {
    // The unfinished line is the scan's own to look at.
    if (estimatePhraseFrom(std::string_view(m_kept.data(), m_keptSize), 0) !=
        std::string_view::npos) {
        return;
    }
    m_core->endEstimateSearch();
}

std::optional<std::string_view> StreamingScan::sectionAppropriate() const {
    return m_core->sectionAppropriate();
}

size_t StreamingScan::bytesWaiting() const { return m_core->bytesWaiting(); }

bool EstimatePhraseSearch::add(std::string_view block) {
    if (m_found || block.empty()) return m_found;
    const size_t reach = estimatePhrase.text.size() - 1;
    // The end of the blocks before and the start of this one hold the text where it stands
    // across them.
    m_joined.assign(m_tail).append(block.substr(0, reach));
    m_found = estimatePhraseFrom(m_joined, 0) != std::string_view::npos ||
              estimatePhraseFrom(block, 0) != std::string_view::npos;
    if (block.size() >= reach) {
        m_tail.assign(block.substr(block.size() - reach));
    } else {
        m_tail.append(block);
        if (m_tail.size() > reach) m_tail.erase(0, m_tail.size() - reach);
    }
    return m_found;
}

void StreamingScan::finish() {
    if (m_finished) return;
    m_finished = true;
    m_core->scanLines(std::string_view(m_kept.data(), m_keptSize), true);
    m_keptSize = 0;
}

// Keeps the start of a line that goes on in the next block, up to the length that lines are
// read to.
void StreamingScan::keepIncomplete(std::string_view start) {
    m_keptSize = std::min(start.size(), m_kept.size() - 1);
    std::memcpy(m_kept.data(), start.data(), m_keptSize);
    m_passingOver = start.size() > m_keptSize;
}

}  // namespace brisel::table
