// SPDX-License-Identifier: GPL-3.0-or-later
#include "literal_scan.h"

#include "table/text.h"

namespace brisel::table::literal {
namespace {

// Scans a listing line by line and writes a tab-separated table, a log and, for each estimate row,
// a set of facts. scan sets up one State and runs two steps on each line: the first copies a
// model-selection section, the second turns a "See " line and the estimate found below it into a
// row. The order matters, since the first step can leave a later line in the state for the second
// to examine. Text positions count from 1, and a find that fails gives 0.
const Text separator(79, '-');
const Text header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

// Shared by both steps for one scan. It refers to the caller's lists and does not own them, so
// they must outlive it.
struct State {
    State(const LineList& listing, LineList& table, LineList& log)
        : listing(listing), table(table), log(log) {}

    const LineList& listing;
    LineList& table;
    LineList& log;
    int lineCount = 0;
    // The line being visited. Steps that read ahead leave it alone, so the lines they read are
    // visited again in their turn.
    int lineIndex = 0;
    // A working copy that the steps cut up and replace; the listing itself is not changed.
    Text current;
    Text label;
    // The label of the last row written, not of the last "See " line met.
    Text previousLabel;
    // In column order: estimate, standard error, the two confidence bounds, the two likelihood
    // bounds. An empty first field means that there is no row to write.
    Text fields[6];
    // The line above the current one: the listing line before it, or the copy that the
    // model-selection step made of the line before the one it leaves in the current line.
    Text lineAbove;
    std::vector<RowFacts>* facts = nullptr;
};

bool isLetter(const Text& c) { return (c >= "a" && c <= "z") || (c >= "A" && c <= "Z"); }

// The first "M(", one or more letters and ")" in `text`, or the empty text.
Text modelName(const Text& text) {
    Text rest = text;
    // Each round drops the text through "M(", so the loop ends. In "xM(1) M(bh)" the first round
    // leaves "1) M(bh)" and finds no letter; the second leaves "bh)", counts 2 letters and returns
    // "M(bh)".
    for (int start = find(rest, "M("); start > 0; start = find(rest, "M(")) {
        rest = substring(rest, start + 2, length(rest));
        int letters = 0;
        while (letters < length(rest) && isLetter(substring(rest, letters + 1, 1))) ++letters;
        if (letters > 0 && substring(rest, letters + 1, 1) == ")") {
            return "M(" + substring(rest, 1, letters + 1);
        }
    }
    return "";
}

// Whether the scan takes `line` for an estimate line.
bool isEstimateLine(Text line) {
    // Cuts the first 12 characters of the line, wherever the word stands. " Population estimate is
    // 57 (Interpolated)" becomes "estimate is 57 (Interpolated)" and is no estimate line.
    // estimateStep makes the same cuts, and the two must agree.
    if (find(line, "Interpolated") > 0) deleteAt(line, 1, 12);
    if (find(line, "Bias-corrected") > 0) deleteAt(line, 1, 14);
    return find(line, "opulation estimate is") > 0;
}

// The model named after "Appropriate model probably is" on the first line that holds it, from
// the last marker line at or above `index` down to the line before the next estimate line or
// marker line; empty when there is none.
Text appropriateModelAbove(const State& st, int index) {
    const Text marker = "Model selection criteria.";
    int start = index;
    while (start >= 0 && find(st.listing.get(start), marker) == 0) --start;
    if (start < 0) return "";
    for (int k = start; k < st.lineCount; ++k) {
        const Text line = st.listing.get(k);
        // The starting marker line is exempt, or the search would end at once.
        if (k > start && (find(line, marker) > 0 || isEstimateLine(line))) return "";
        const int at = find(line, "Appropriate model probably is");
        // The phrase has 29 characters, so the name is sought right after it. This line decides
        // even if it names no model.
        if (at > 0) return modelName(substring(line, at + 29, length(line)));
    }
    return "";
}

// The number after "was" in the last line above `index` that states the animals captured.
Text animalsCapturedAbove(const State& st, int index) {
    for (int k = index - 1; k >= 0; --k) {
        Text line = st.listing.get(k);
        const int statement = find(line, "Number of animals captured");
        if (statement == 0) continue;
        deleteAt(line, 1, statement - 1 + 26);  // skip up to "Number of animals captured"
        const int was = find(line, "was");
        // The nearest statement decides: without "was" the result is empty, and lines further up
        // are not tried.
        if (was == 0) return "";
        deleteAt(line, 1, was + 2);
        while (length(line) > 0 && (substring(line, 1, 1) == " " || substring(line, 1, 1) == "\t"))
            deleteAt(line, 1, 1);
        // Ends one past the number. From ", M(t+1), was   281" the cuts above leave "281", so end
        // stops at 4 and 3 characters are returned.
        int end = 1;
        while (end <= length(line) && substring(line, end, 1) != " " &&
               substring(line, end, 1) != "\t")
            ++end;
        return substring(line, 1, end - 1);
    }
    return "";
}

void splitAt(Text& s, char mark, int tabOffset) {
    int p = 3;
    while (p < length(s)) {
        if (substring(s, p, 1) == Text(1, mark)) {
            insertAt(s, "\t", p - tabOffset);
            // The inserted tab has moved the mark to p + 1, so p + 2 is the first position after
            // it. A smaller step would meet the same mark again and never finish.
            p = p + 2;
        } else {
            p = p + 1;
        }
    }
}

void modelSelectionStep(State& st) {
    if (!(find(st.current, "Model selection criteria.") > 0)) return;
    const int i = st.lineIndex;
    st.table.append(separator);
    st.log.append("Model selection found");
    st.table.append(st.current);
    st.table.append(st.listing.get(i + 1));
    st.current = st.listing.get(i + 2);
    splitAt(st.current, 'M', 0);
    st.table.append(st.current);
    // Kept for estimateStep, which looks here for a model name if the line left in current is a
    // "See " line that names none.
    st.lineAbove = st.current;
    // Stays in current after this step, so estimateStep examines this line and not the marker
    // line.
    st.current = st.listing.get(i + 3);
    splitAt(st.current, '.', 1);
    st.table.append(st.current);
    st.table.append(st.listing.get(i + 6));
    st.table.append(st.listing.get(i + 7));
    st.table.append(separator);
    st.table.append(header);
}

// Lower bound up to and including the first blank, upper bound after "to" and one more.
void takeBounds(Text s, Text& lower, Text& upper) {
    s = trimLeft(s);
    const int b = find(s, " ");
    // Without a blank b is 0 and the lower bound is empty.
    lower = substring(s, 1, b);
    const int t = find(s, "to");
    if (t > 0) {
        // In "105 to   140" "to" is at 5, so 7 characters go and trimming leaves "140".
        deleteAt(s, 1, t + 2);
        upper = trimLeft(s);
    } else {
        upper = "";
    }
}

void estimateStep(State& st) {
    if (!(find(st.current, "See ") > 0)) return;
    if (find(st.current, "See this") > 0) return;
    // Kept because the search below overwrites current, while the facts still need the model named
    // here.
    const Text seeLine = st.current;
    Text animalsCaptured;

    st.label = st.current;
    deleteAt(st.label, 1, 4);
    if (find(st.label, "model ") > 0) deleteAt(st.label, 1, 7);
    const int p = find(st.label, "for details.");
    if (p > 0) {
        // Removes 11 of the 12 characters and leaves the full stop, which then closes up to the
        // text: " See model M(h) of the Monograph for details." gives "M(h) of the Monograph."
        deleteAt(st.label, p, 11);
        if (p > 1 && substring(st.label, p - 1, 1) == " ") deleteAt(st.label, p - 1, 1);
    }
    if (find(st.label, "removal") > 0) st.label = "M(bh) of the Monograph.";
    // Tests the label as the line above may have replaced it, so "removal" wins when a line holds
    // both words.
    if (find(st.label, "Pol") > 0) st.label = "M(bh) Pollock & Otto (1983).";

    const bool repeat = st.label == st.previousLabel;
    // Without this a repeated label or a failed search would write the fields of an earlier row
    // again.
    for (Text& field : st.fields) field = "";

    if (!repeat) {
        int searchIndex = st.lineIndex;
        bool searching = true;
        // Goes on past other "See " lines to the end of the listing, so several of them can find
        // the same estimate line.
        while (searching) {
            st.current = st.listing.get(searchIndex);
            if (find(st.current, "Interpolated") > 0) deleteAt(st.current, 1, 12);
            if (find(st.current, "Bias-corrected") > 0) deleteAt(st.current, 1, 14);
            if (find(st.current, "opulation estimate is") > 0) {
                animalsCaptured = animalsCapturedAbove(st, searchIndex);
                // " Population estimate is " has 24 characters. After the cuts for the two
                // prefixes a "d" stands in place of the leading blank, so the same count fits.
                deleteAt(st.current, 1, 24);
                st.current = trimLeft(st.current);
                // From "118 with standard error      6.2841" b is 4, the estimate is "118 " with
                // its blank, and removing the 19 characters of "with standard error" leaves
                // 6.2841. If nothing follows the number, b is 0, the field stays empty and no row
                // is written.
                const int b = find(st.current, " ");
                st.fields[0] = substring(st.current, 1, b);
                st.current = b > 0 ? substring(st.current, b, length(st.current)) : Text();
                const int w = find(st.current, "with");
                if (w > 0) deleteAt(st.current, w, 19);
                st.fields[1] = trimLeft(st.current);

                Text confidence = st.listing.get(searchIndex + 2);
                const int u = find(confidence, "interval");
                if (u > 0) deleteAt(confidence, 1, u + 9);
                takeBounds(confidence, st.fields[2], st.fields[3]);

                Text likelihood = st.listing.get(searchIndex + 4);
                const int v = find(likelihood, "interval");
                // Without "interval" both likelihood fields stay empty, whereas the confidence
                // line is read for bounds either way.
                if (v > 0) {
                    deleteAt(likelihood, 1, v + 8);
                    takeBounds(likelihood, st.fields[4], st.fields[5]);
                }
                searching = false;
            }
            searchIndex = searchIndex + 1;
            // Equality is enough: the search starts below lineCount and moves by one.
            if (searchIndex == st.lineCount) searching = false;
        }
    }

    // Written even if no row follows. A model-selection section has already put its own header in
    // the table.
    if (st.table.count() == 0) st.table.append(header);
    if (st.fields[0] != "") {
        st.log.append(st.label + " found");
        Text row = st.label;
        for (const Text& field : st.fields) row = row + "\t" + field;
        st.table.append(row);
        st.previousLabel = st.label;
        if (st.facts) {
            // The "See " line comes first, then the line above, and last the label, which may be
            // one of the fixed texts set above.
            Text model = modelName(seeLine);
            if (model == "") model = modelName(st.lineAbove);
            if (model == "") model = modelName(st.label);
            // The section is looked up from the "See " line, but the animals captured from the
            // estimate line.
            st.facts->push_back(
                {row, model, animalsCaptured, appropriateModelAbove(st, st.lineIndex)});
        }
    }
}

}  // namespace

void scan(const LineList& listing, LineList& table, LineList& log) {
    std::vector<RowFacts> facts;
    scan(listing, table, log, facts);
}

void scan(const LineList& listing, LineList& table, LineList& log, std::vector<RowFacts>& facts) {
    State st(listing, table, log);
    st.facts = &facts;
    st.lineCount = listing.count();
    st.current = "";
    st.lineIndex = 0;
    while (st.lineIndex < st.lineCount) {
        // Read afresh on each turn, since the steps overwrite current.
        st.current = listing.get(st.lineIndex);
        st.lineAbove = st.lineIndex > 0 ? listing.get(st.lineIndex - 1) : Text();
        modelSelectionStep(st);
        estimateStep(st);
        st.lineIndex = st.lineIndex + 1;
    }
}

}  // namespace brisel::table::literal
