// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimate.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brisel::table {

const std::string_view separatorLine =
    "-------------------------------------------------------------------------------";
const std::string_view headerRow =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";
const std::string_view modelSelectionMarker = "Model selection criteria.";

bool startsEstimateBlock(std::string_view line) {
    const int see = find(line, "See ");
    // "See this" starts with "See ": it can stand no earlier than the first "See ".
    return see > 0 && find(line.substr(static_cast<size_t>(see - 1)), "See this") == 0;
}

Text modelLabel(std::string_view seeLine) {
    Text label;
    appendModelLabel(seeLine, label);
    return label;
}

void appendModelLabel(std::string_view seeLine, Text& out) {
    // Deleting the first characters of a text leaves a suffix of it: a view serves.
    std::string_view label = seeLine;
    label.remove_prefix(std::min<size_t>(4, label.size()));  // skip "See " or what stands there
    // skip " model " wherever "model " was found
    if (find(label, "model ") > 0) label.remove_prefix(std::min<size_t>(7, label.size()));
    const size_t begin = out.size();
    if (const int p = find(label, "for details."); p > 0) {
        // Drop "for details" and a blank ahead of it; keep its period and what follows.
        size_t head = static_cast<size_t>(p - 1);
        if (head > 0 && label[head - 1] == ' ') --head;
        out.append(label.substr(0, head));
        out.append(label.substr(static_cast<size_t>(p - 1) + 11));
    } else {
        out.append(label);
    }
    const auto made = [&out, begin] { return std::string_view(out).substr(begin); };
    if (find(made(), "removal") > 0) out.replace(begin, Text::npos, "M(bh) of the Monograph.");
    if (find(made(), "Pol") > 0) out.replace(begin, Text::npos, "M(bh) Pollock & Otto (1983).");
}

std::string_view firstModelName(std::string_view text) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (size_t start = text.find("M("); start != std::string_view::npos;
         start = text.find("M(", start + 1)) {
        size_t end = start + 2;
        while (end < text.size() && isLetter(text[end])) ++end;
        // "M(t+1)", the number of animals captured, names no model.
        if (end > start + 2 && end < text.size() && text[end] == ')') {
            return text.substr(start, end - start + 1);
        }
    }
    return {};
}

std::string_view modelOfRow(std::string_view seeLine, std::string_view lineAbove,
                            std::string_view label) {
    for (const std::string_view text : {seeLine, lineAbove, label}) {
        if (const std::string_view model = firstModelName(text); !model.empty()) return model;
    }
    return {};
}

// The statement is found by its first words; the rest varies little and is not needed.
const std::string_view animalsCapturedStatement = "Number of animals captured";

std::optional<std::string_view> animalsCapturedText(std::string_view line) {
    const size_t statement = line.find(animalsCapturedStatement);
    if (statement == std::string_view::npos) return std::nullopt;
    const size_t was = line.find("was", statement + animalsCapturedStatement.size());
    if (was == std::string_view::npos) return std::string_view();
    std::string_view rest = line.substr(was + 3);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    return rest.substr(0, rest.find_first_of(" \t"));
}

namespace {

// True when `text` holds the character `one` or `other`.
bool holdsEither(std::string_view text, char one, char other) {
    const char* const data = text.data();
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(one);
    const __m128i others = _mm_set1_epi8(other);
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        if (_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, ones), _mm_cmpeq_epi8(bytes, others))) != 0) {
            return true;
        }
    }
#endif
    for (; at < text.size(); ++at) {
        if (data[at] == one || data[at] == other) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string_view> estimateLineText(std::string_view line) {
    return FieldRules().estimateLineText(line);
}

int WordFinder::in(std::string_view line) {
    for (const Start& start : m_starts) {
        if (start.position > 0 && line.starts_with(start.bytes)) return start.position;
    }
    const int position = find(line, m_word);
    if (position > 0) {
        Start& start = m_starts[m_nextReplaced];
        m_nextReplaced = (m_nextReplaced + 1) % m_starts.size();
        start.bytes.assign(line.substr(0, static_cast<size_t>(position - 1) + m_word.size()));
        start.position = position;
    }
    return position;
}

std::optional<std::string_view> FieldRules::estimateLineText(std::string_view line) {
    // Deleting the first characters of a text leaves a suffix of it: a view serves.
    auto dropFirst = [&line](size_t count) { line.remove_prefix(std::min(count, line.size())); };
    // Most estimate lines hold neither word: one look for their capitals spares both searches.
    if (holdsEither(line, 'I', 'B')) {
        if (holdsEither(line, 'I', 'I') && m_interpolated.in(line) > 0) {
            dropFirst(12);  // skip " Interpolate"
        }
        if (holdsEither(line, 'B', 'B') && m_biasCorrected.in(line) > 0) {
            dropFirst(14);  // skip " Bias-correcte"
        }
    }
    if (m_estimatePhrase.in(line) == 0) return std::nullopt;
    return line;
}

namespace {

// Hashes a line for BlockRules from its eight-byte words, the last one overlapping the one
// before: rotations and exclusive ors, one multiplication at the end, read from the top bits,
// which it mixes best.
size_t hashOf(std::string_view line) {
    std::uint64_t hash = line.size();
    const auto word = [&line](size_t at) {
        std::uint64_t bytes;
        std::memcpy(&bytes, line.data() + at, 8);
        return bytes;
    };
    if (line.size() >= 8) {
        for (size_t at = 0; at + 8 < line.size(); at += 8) hash = std::rotl(hash, 19) ^ word(at);
        hash = std::rotl(hash, 19) ^ word(line.size() - 8);
    } else {
        for (const char c : line) hash = std::rotl(hash, 8) ^ static_cast<unsigned char>(c);
    }
    return static_cast<size_t>((hash * 0x9e3779b97f4a7c15u) >> 56);
}

}  // namespace

bool BlockRules::appendLabelOfBlock(std::string_view line, Text& label) {
    if (line.size() >= longestKnown) {
        if (!startsEstimateBlock(line)) return false;
        appendModelLabel(line, label);
        return true;
    }
    // Two places for each line; a line seen anew takes the one used less recently.
    const size_t set = hashOf(line) % (knownLines / 2);
    Known* known = &m_known[2 * set];
    if (known->line != line) {
        ++known;
        if (known->line != line) {
            known = &m_known[2 * set + (m_recent[set] ? 0 : 1)];
            known->line.assign(line);
            known->startsBlock = startsEstimateBlock(line);
            known->label.clear();
            if (known->startsBlock) appendModelLabel(line, known->label);
        }
    }
    m_recent[set] = known == &m_known[2 * set + 1];
    if (known->startsBlock) label += known->label;
    return known->startsBlock;
}

namespace {

// The text operations that the fields are cut with, on views: the fields are cut from each
// estimate block, and copies of whole lines at every step would cost more than the cutting.

// trimLeft without a copy.
inline std::string_view leftTrimmed(std::string_view text) {
    // The blanks ahead of a value are few: a plain loop beats a library call.
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32) ++first;
    return text.substr(first);
}

// deleteAt(text, 1, count) without a copy.
std::string_view withoutFirst(std::string_view text, int count) {
    return count > 0 ? text.substr(std::min(text.size(), static_cast<size_t>(count))) : text;
}

// substring(text, 1, count) without a copy.
std::string_view firstChars(std::string_view text, int count) {
    return count > 0 ? text.substr(0, static_cast<size_t>(count)) : std::string_view();
}

// The bounds of an interval line whose text before the values has been cut off:
// the lower one up to and including the first blank, the upper one after "to" and one more.
IntervalBounds boundsAfterInterval(std::string_view values) {
    const std::string_view text = leftTrimmed(values);
    // The first blank and the first "to", in one walk over the few characters of the values.
    size_t blank = std::string_view::npos;
    size_t to = std::string_view::npos;
    for (size_t at = 0; at < text.size() && to == std::string_view::npos; ++at) {
        if (text[at] == ' ' && blank == std::string_view::npos) blank = at;
        if (text[at] == 't' && at + 1 < text.size() && text[at + 1] == 'o') to = at;
    }
    if (blank == std::string_view::npos && to != std::string_view::npos) {
        blank = text.find(' ', to);
    }
    // up to and including the first blank; empty when there is none
    const std::string_view lower =
        blank == std::string_view::npos ? std::string_view() : text.substr(0, blank + 1);
    if (to == std::string_view::npos) return {lower, {}};
    // skip "to" and the one character after it
    return {lower, leftTrimmed(text.substr(std::min(text.size(), to + 3)))};
}

}  // namespace

EstimateValues estimateValues(std::string_view estimateText) {
    EstimateValues values;
    // skip " Population estimate is "
    std::string_view text = leftTrimmed(withoutFirst(estimateText, 24));
    const int blank = find(text, " ");
    values.n = firstChars(text, blank);
    text = blank > 0 ? text.substr(static_cast<size_t>(blank - 1)) : std::string_view();
    if (const int with = find(text, "with"); with > 0) {
        // Delete "with standard error" where it stands: what comes before it, then what follows.
        const std::string_view before = leftTrimmed(text.substr(0, static_cast<size_t>(with - 1)));
        const std::string_view after =
            text.substr(std::min(text.size(), static_cast<size_t>(with - 1) + 19));
        values.standardError = before.empty() ? std::array{leftTrimmed(after), std::string_view()}
                                              : std::array{before, after};
    } else {
        values.standardError = {leftTrimmed(text), {}};
    }
    return values;
}

namespace {

bool isWordBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line one after the other, split at blanks and tabs.
class Words {
public:
    explicit Words(std::string_view line) : m_line(line) {}
    // The next word; empty at the end.
    std::string_view next() {
        while (m_at < m_line.size() && isWordBlank(m_line[m_at])) ++m_at;
        const size_t start = m_at;
        while (m_at < m_line.size() && !isWordBlank(m_line[m_at])) ++m_at;
        return m_line.substr(start, m_at - start);
    }

private:
    std::string_view m_line;
    size_t m_at = 0;
};

// The word after the first `first` `second` in `line`; empty when there is none.
std::string_view wordAfterPair(std::string_view line, std::string_view first,
                               std::string_view second) {
    Words words(line);
    std::string_view before;
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        if (before == first && word == second) return words.next();
        before = word;
    }
    return {};
}

}  // namespace

StatedEstimate statedEstimate(std::string_view line) {
    return {wordAfterPair(line, "estimate", "is"), wordAfterPair(line, "standard", "error")};
}

StatedBounds statedBounds(std::string_view line) {
    Words words(line);
    std::string_view word = words.next();
    while (!word.empty() && word != "interval") word = words.next();
    if (word.empty()) return {};
    std::string_view before;
    for (word = words.next(); !word.empty(); word = words.next()) {
        if (word == "to") return {before, words.next()};
        before = word;
    }
    return {};
}

IntervalBounds confidenceBounds(std::string_view confidenceLine) {
    return FieldRules().confidenceBounds(confidenceLine);
}

IntervalBounds likelihoodBounds(std::string_view likelihoodLine) {
    return FieldRules().likelihoodBounds(likelihoodLine);
}

IntervalBounds FieldRules::confidenceBounds(std::string_view confidenceLine) {
    std::string_view confidence = confidenceLine;
    if (const int interval = m_confidenceInterval.in(confidence); interval > 0) {
        confidence = withoutFirst(confidence, interval + 9);  // skip up to "interval" and two more
    }
    return boundsAfterInterval(confidence);
}

IntervalBounds FieldRules::likelihoodBounds(std::string_view likelihoodLine) {
    const int interval = m_likelihoodInterval.in(likelihoodLine);
    if (interval == 0) return {};
    // skip up to "interval" and one more
    return boundsAfterInterval(withoutFirst(likelihoodLine, interval + 8));
}

EstimateFields estimateFields(std::string_view estimateLine, std::string_view confidenceLine,
                              std::string_view likelihoodLine) {
    const EstimateValues values = estimateValues(estimateLine);
    const IntervalBounds confidence = confidenceBounds(confidenceLine);
    const IntervalBounds likelihood = likelihoodBounds(likelihoodLine);
    EstimateFields fields;
    fields.n = Text(values.n);
    fields.standardError = Text(values.standardError[0]).append(values.standardError[1]);
    fields.lowerConfidence = Text(confidence.lower);
    fields.upperConfidence = Text(confidence.upper);
    fields.lowerLikelihood = Text(likelihood.lower);
    fields.upperLikelihood = Text(likelihood.upper);
    return fields;
}

Text estimateRow(std::string_view label, const EstimateFields& fields) {
    const std::initializer_list<const Text*> cells = {
        &fields.n,
        &fields.standardError,
        &fields.lowerConfidence,
        &fields.upperConfidence,
        &fields.lowerLikelihood,
        &fields.upperLikelihood,
    };
    size_t size = label.size();
    for (const Text* field : cells) size += 1 + field->size();
    Text row;
    row.reserve(size);
    row += label;
    for (const Text* field : cells) {
        row += '\t';
        row += *field;
    }
    return row;
}

}  // namespace brisel::table
