// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimate.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace brisel::table {

const std::string_view separatorLine =
    "-------------------------------------------------------------------------------";
const std::string_view headerRow =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";
const std::string_view modelSelectionMarker = "Model selection criteria.";

bool startsEstimateBlock(std::string_view line) {
    return find(line, "See ") > 0 && find(line, "See this") == 0;
}

Text modelLabel(std::string_view seeLine) {
    Text label(seeLine);
    deleteAt(label, 1, 4);  // skip "See " or whatever the first four characters are
    if (find(label, "model ") > 0) deleteAt(label, 1, 7);  // skip " model " wherever it was found
    if (const int p = find(label, "for details."); p > 0) {
        deleteAt(label, p, 11);  // drop "for details", keep its period and what follows
        if (p > 1 && label[static_cast<size_t>(p - 2)] == ' ') deleteAt(label, p - 1, 1);
    }
    if (find(label, "removal") > 0) label = "M(bh) of the Monograph.";
    if (find(label, "Pol") > 0) label = "M(bh) Pollock & Otto (1983).";
    return label;
}

std::optional<std::string_view> estimateLineText(std::string_view line) {
    // Deleting the first characters of a text leaves a suffix of it: a view serves.
    auto dropFirst = [&line](size_t count) { line.remove_prefix(std::min(count, line.size())); };
    if (find(line, "Interpolated") > 0) dropFirst(12);    // skip " Interpolate"
    if (find(line, "Bias-corrected") > 0) dropFirst(14);  // skip " Bias-correcte"
    if (find(line, "opulation estimate is") == 0) return std::nullopt;
    return line;
}

namespace {

// The text operations that the fields are cut with, on views: the fields are cut from each
// estimate block, and copies of whole lines at every step would cost more than the cutting.

// trimLeft without a copy.
std::string_view leftTrimmed(std::string_view text) {
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return static_cast<unsigned char>(c) > 32; });
    return text.substr(static_cast<size_t>(first - text.begin()));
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
std::pair<Text, Text> boundsAfterInterval(std::string_view values) {
    const std::string_view text = leftTrimmed(values);
    Text lower(firstChars(text, find(text, " ")));
    const int to = find(text, "to");
    if (to == 0) return {lower, Text()};
    return {lower, Text(leftTrimmed(withoutFirst(text, to + 2)))};
}

}  // namespace

EstimateFields estimateFields(std::string_view estimateLine, std::string_view confidenceLine,
                              std::string_view likelihoodLine) {
    EstimateFields fields;

    // skip " Population estimate is "
    std::string_view text = leftTrimmed(withoutFirst(estimateLine, 24));
    const int blank = find(text, " ");
    fields.n = Text(firstChars(text, blank));
    text = blank > 0 ? text.substr(static_cast<size_t>(blank - 1)) : std::string_view();
    if (const int with = find(text, "with"); with > 0) {
        // Delete "with standard error" where it stands: what comes before it, then what follows.
        const std::string_view before = leftTrimmed(text.substr(0, static_cast<size_t>(with - 1)));
        const std::string_view after =
            text.substr(std::min(text.size(), static_cast<size_t>(with - 1) + 19));
        fields.standardError =
            before.empty() ? Text(leftTrimmed(after)) : Text(before).append(after);
    } else {
        fields.standardError = Text(leftTrimmed(text));
    }

    std::string_view confidence = confidenceLine;
    if (const int interval = find(confidence, "interval"); interval > 0) {
        confidence = withoutFirst(confidence, interval + 9);  // skip up to "interval" and two more
    }
    std::tie(fields.lowerConfidence, fields.upperConfidence) = boundsAfterInterval(confidence);

    if (const int interval = find(likelihoodLine, "interval"); interval > 0) {
        // skip up to "interval" and one more
        std::tie(fields.lowerLikelihood, fields.upperLikelihood) =
            boundsAfterInterval(withoutFirst(likelihoodLine, interval + 8));
    }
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
