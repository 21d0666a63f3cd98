// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "text.h"

namespace brisel::table {

/// The separator line that frames a model-selection section: 79 hyphen-minus characters.
extern const std::string_view separatorLine;
/// The seven column titles joined by tabs.
extern const std::string_view headerRow;
/// The text whose presence marks the model-selection section.
extern const std::string_view modelSelectionMarker;

/// True when `line` holds "See " and not "See this" (case-sensitive): an estimate block starts.
bool startsEstimateBlock(std::string_view line);

/// The model label of a "See " line: its first 4 characters dropped, the first 7 more when
/// "model " follows anywhere, shortened at "for details.", and the two fixed labels for
/// "removal" and "Pol".
Text modelLabel(std::string_view seeLine);

/// Appends the model label of a "See " line to `out`, as `modelLabel` gives it.
void appendModelLabel(std::string_view seeLine, Text& out);

/// The first model name in `text`: "M(", one or more letters and ")" ("M(th)"); "M(t+1)" is
/// none. Empty when there is none.
std::string_view firstModelName(std::string_view text);

/// The model of an estimate row: the first model name on its "See " line, else on the line just
/// above that one, else in its label (the analysis program names many estimators on the line
/// above and only their authors after "See "); empty when none of them names one.
std::string_view modelOfRow(std::string_view seeLine, std::string_view lineAbove,
                            std::string_view label);

/// The words that start the listing's statement of how many animals were captured, M(t+1).
extern const std::string_view animalsCapturedStatement;

/// For a line holding "Number of animals captured", the word after the first "was" behind it,
/// blanks skipped ("281" of " Number of animals captured, M(t+1), was   281"); empty when no
/// "was" follows; none for any other line.
std::optional<std::string_view> animalsCapturedText(std::string_view line);

/// For an estimate line, the part of it that its fields are cut from (the first 12 characters
/// dropped when it holds "Interpolated", then the first 14 when it holds "Bias-corrected");
/// nothing for any other line.
std::optional<std::string_view> estimateLineText(std::string_view line);

/// N and the standard error as they stand in an estimate line's text: views into it. The
/// standard error is its two parts one after the other (the second one mostly empty).
struct EstimateValues {
    std::string_view n;
    std::array<std::string_view, 2> standardError;
};

/// N and the standard error of `estimateText` (as `estimateLineText` gives it).
EstimateValues estimateValues(std::string_view estimateText);

/// The numbers an estimate line states by its words, whatever blanks or tabs stand between
/// them: N after "estimate is", the standard error after "standard error"; views into `line`,
/// empty where the words are missing.
struct StatedEstimate {
    std::string_view n;
    std::string_view standardError;
};
StatedEstimate statedEstimate(std::string_view line);

/// The bounds an interval line states by its words: the words on either side of the first "to"
/// after "interval"; empty where the words are missing.
struct StatedBounds {
    std::string_view lower;
    std::string_view upper;
};
StatedBounds statedBounds(std::string_view line);

/// The lower and the upper bound of an interval line: views into it.
struct IntervalBounds {
    std::string_view lower;
    std::string_view upper;
};

/// The bounds of the confidence line, also of one without "interval".
IntervalBounds confidenceBounds(std::string_view confidenceLine);
/// The bounds of the likelihood line; both empty when it does not hold "interval".
IntervalBounds likelihoodBounds(std::string_view likelihoodLine);

/// `find` of one word over many lines that mostly start alike, as the estimate and interval lines
/// of one listing do. The last few lines are kept up to the end of the word's first occurrence
/// in them: a line that starts with those bytes has its first occurrence in the same place,
/// which a comparison tells faster than a search.
class WordFinder {
public:
    explicit WordFinder(std::string_view word) : m_word(word) {}
    /// The same as `find(line, word)`.
    int in(std::string_view line);

private:
    struct Start {
        Text bytes;
        int position = 0;
    };

    std::string_view m_word;
    std::array<Start, 4> m_starts;
    size_t m_nextReplaced = 0;
};

/// The rules of `estimateLineText`, `confidenceBounds` and `likelihoodBounds` for a scan that
/// applies them line after line, with the same results, found faster where a line starts as the
/// last one of its kind did.
class FieldRules {
public:
    std::optional<std::string_view> estimateLineText(std::string_view line);
    IntervalBounds confidenceBounds(std::string_view confidenceLine);
    IntervalBounds likelihoodBounds(std::string_view likelihoodLine);

private:
    WordFinder m_interpolated{"Interpolated"};
    WordFinder m_biasCorrected{"Bias-corrected"};
    WordFinder m_estimatePhrase{"opulation estimate is"};
    WordFinder m_confidenceInterval{"interval"};
    WordFinder m_likelihoodInterval{"interval"};
};

/// `startsEstimateBlock` and `appendModelLabel` for a scan: a listing repeats the same few "See "
/// lines in every run, so the last lines seen and what they gave are kept.
class BlockRules {
public:
    /// True when `line` starts an estimate block; its model label is then appended to `label`.
    bool appendLabelOfBlock(std::string_view line, Text& label);

private:
    struct Known {
        Text line;
        bool startsBlock = false;
        Text label;
    };
    static constexpr size_t knownLines = 32;
    // Lines this long or longer are not kept: listings print no such "See " lines.
    static constexpr size_t longestKnown = 256;

    std::array<Known, knownLines> m_known;
    // For each pair of places, whether the second one was used last.
    std::array<bool, knownLines / 2> m_recent{};
};

/// The six fields of one estimate row, in column order; missing pieces are empty texts.
struct EstimateFields {
    Text n;
    Text standardError;
    Text lowerConfidence;
    Text upperConfidence;
    Text lowerLikelihood;
    Text upperLikelihood;
};

/// Fills N and the standard error from `estimateText` (as `estimateLineText` gives it), and the
/// bounds from the confidence line and the likelihood line (two and four lines below it).
EstimateFields estimateFields(std::string_view estimateText, std::string_view confidenceLine,
                              std::string_view likelihoodLine);

/// The row of the table for a model: label and fields joined by tabs.
Text estimateRow(std::string_view label, const EstimateFields& fields);

}  // namespace brisel::table
