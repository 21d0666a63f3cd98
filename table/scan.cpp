// SPDX-License-Identifier: GPL-3.0-or-later
// The scan's two steps over the listing's lines: the passes at the lines worth a look, the queue
// of what they write in pass order, and the rows and sections written from its front; and the
// scan of a whole listing in memory.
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
#include "scan_core.h"
#include "splits.h"

namespace brisel::table {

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
        // A marker on the estimate line itself (lines merged by hand): the section's row takes
        // the appropriate model that the lines below may name, until the next estimate line.
        if (m_rowFacts && m_seekingAppropriate && m_appropriateSection == entry.section)
            return false;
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

// Lines below the last one read as empty texts, and no estimate line comes any more.
void ScanCore::endListing() {
    std::sort(m_linesWanted.begin(), m_linesWanted.end(),
              [](const LineWanted& a, const LineWanted& b) { return a.line < b.line; });
    for (const LineWanted& wanted : m_linesWanted) fill(wanted, {});
    m_linesWanted.clear();
    m_noMoreEstimates = true;
    // Every line was searched for the appropriate line: a row waiting for it waits no longer.
    m_seekingAppropriate = false;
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

}  // namespace brisel::table
