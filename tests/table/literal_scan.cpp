// SPDX-License-Identifier: GPL-3.0-or-later
#include "literal_scan.h"

#include "table/text.h"

namespace brisel::table::literal {
namespace {

const Text separator(79, '-');
const Text header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

struct State {
    State(const LineList& listing, LineList& table, LineList& log)
        : listing(listing), table(table), log(log) {}

    const LineList& listing;
    LineList& table;
    LineList& log;
    int lineCount = 0;
    int lineIndex = 0;
    Text current;
    Text label;
    Text previousLabel;
    Text fields[6];
};

void splitAt(Text& s, char mark, int tabOffset) {
    int p = 3;
    while (p < length(s)) {
        if (substring(s, p, 1) == Text(1, mark)) {
            insertAt(s, "\t", p - tabOffset);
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
    lower = substring(s, 1, b);
    const int t = find(s, "to");
    if (t > 0) {
        deleteAt(s, 1, t + 2);
        upper = trimLeft(s);
    } else {
        upper = "";
    }
}

void estimateStep(State& st) {
    if (!(find(st.current, "See ") > 0)) return;
    if (find(st.current, "See this") > 0) return;

    st.label = st.current;
    deleteAt(st.label, 1, 4);
    if (find(st.label, "model ") > 0) deleteAt(st.label, 1, 7);
    const int p = find(st.label, "for details.");
    if (p > 0) {
        deleteAt(st.label, p, 11);
        if (p > 1 && substring(st.label, p - 1, 1) == " ") deleteAt(st.label, p - 1, 1);
    }
    if (find(st.label, "removal") > 0) st.label = "M(bh) of the Monograph.";
    if (find(st.label, "Pol") > 0) st.label = "M(bh) Pollock & Otto (1983).";

    const bool repeat = st.label == st.previousLabel;
    for (Text& field : st.fields) field = "";

    if (!repeat) {
        int searchIndex = st.lineIndex;
        bool searching = true;
        while (searching) {
            st.current = st.listing.get(searchIndex);
            if (find(st.current, "Interpolated") > 0) deleteAt(st.current, 1, 12);
            if (find(st.current, "Bias-corrected") > 0) deleteAt(st.current, 1, 14);
            if (find(st.current, "opulation estimate is") > 0) {
                deleteAt(st.current, 1, 24);
                st.current = trimLeft(st.current);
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
                if (v > 0) {
                    deleteAt(likelihood, 1, v + 8);
                    takeBounds(likelihood, st.fields[4], st.fields[5]);
                }
                searching = false;
            }
            searchIndex = searchIndex + 1;
            if (searchIndex == st.lineCount) searching = false;
        }
    }

    if (st.table.count() == 0) st.table.append(header);
    if (st.fields[0] != "") {
        st.log.append(st.label + " found");
        Text row = st.label;
        for (const Text& field : st.fields) row = row + "\t" + field;
        st.table.append(row);
        st.previousLabel = st.label;
    }
}

}  // namespace

void scan(const LineList& listing, LineList& table, LineList& log) {
    State st(listing, table, log);
    st.lineCount = listing.count();
    st.current = "";
    st.lineIndex = 0;
    while (st.lineIndex < st.lineCount) {
        st.current = listing.get(st.lineIndex);
        modelSelectionStep(st);
        estimateStep(st);
        st.lineIndex = st.lineIndex + 1;
    }
}

}  // namespace brisel::table::literal
