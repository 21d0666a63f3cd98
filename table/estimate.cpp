// SPDX-License-Identifier: GPL-3.0-or-later
#include "estimate.h"

#include <algorithm>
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

// The bounds of an interval line whose text before the values has been cut off:
// the lower one up to and including the first blank, the upper one after "to" and one more.
std::pair<Text, Text> boundsAfterInterval(std::string_view values) {
    Text text = trimLeft(values);
    Text lower = substring(text, 1, find(text, " "));
    const int to = find(text, "to");
    if (to == 0) return {lower, Text()};
    deleteAt(text, 1, to + 2);
    return {lower, trimLeft(text)};
}

}  // namespace

EstimateFields estimateFields(std::string_view estimateLine, std::string_view confidenceLine,
                              std::string_view likelihoodLine) {
    EstimateFields fields;

    Text estimateText(estimateLine);
    deleteAt(estimateText, 1, 24);  // skip " Population estimate is "
    Text text = trimLeft(estimateText);
    const int blank = find(text, " ");
    fields.n = substring(text, 1, blank);
    text = blank > 0 ? substring(text, blank, length(text)) : Text();
    if (const int with = find(text, "with"); with > 0) {
        deleteAt(text, with, 19);  // skip "with standard error"
    }
    fields.standardError = trimLeft(text);

    Text confidence(confidenceLine);
    if (const int interval = find(confidence, "interval"); interval > 0) {
        deleteAt(confidence, 1, interval + 9);  // skip up to "interval" and two more
    }
    std::tie(fields.lowerConfidence, fields.upperConfidence) = boundsAfterInterval(confidence);

    Text likelihood(likelihoodLine);
    if (const int interval = find(likelihood, "interval"); interval > 0) {
        deleteAt(likelihood, 1, interval + 8);  // skip up to "interval" and one more
        std::tie(fields.lowerLikelihood, fields.upperLikelihood) = boundsAfterInterval(likelihood);
    }
    return fields;
}

Text estimateRow(std::string_view label, const EstimateFields& fields) {
    Text row(label);
    for (const Text* field : {&fields.n, &fields.standardError, &fields.lowerConfidence,
                              &fields.upperConfidence, &fields.lowerLikelihood,
                              &fields.upperLikelihood}) {
        row += '\t';
        row += *field;
    }
    return row;
}

}  // namespace brisel::table
