// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a table text into typed results: the example, the sample listings, hand-edited tables,
// the number rule and generated listings, never losing a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <system_error>

#include "listing_generator.h"
#include "results/results.h"
#include "table/convert.h"
#include "table/portable.h"

namespace brisel::results {
namespace {

// The tests build separator lines with this; expectNoLineLost accepts hyphen lines of other
// lengths too, since TablesPastedTogether also uses one of 12 hyphens.
const std::string separator(79, '-');
// Seven titles with six tabs between them, the same shape as an estimate row, so the reader must
// know the header by its text and not by its tab count. The spelling matters: expectNoLineLost
// compares whole lines with this string.
const std::string header =
    "Model\tN\tstandarderror\tlow 95%conf.int.\tupp 95%conf.int.\tlow likelyhood\tupp likelyhood";

// Binary mode keeps "\r\n" as it stands in the file on platforms that translate line ends. A file
// that cannot be opened fails the check but still gives an empty string, so the calling test runs
// on with no input.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the break after the last line as well, so no lines give an empty text, and LineBreaks can
// cut the final break off again.
std::string joined(const std::vector<std::string>& lines, std::string_view lineBreak = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + std::string(lineBreak);
    return text;
}

// Splits a text apart from the reader under test, so that both can be held against each other.
// "\r\n", a lone "\r" and a lone "\n" each end one line: "a\r\rb\n\r\nc\r" gives "a", "", "b", ""
// and "c".
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the second half of "\r\n"; without this each such break would add an
            // empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    // A last line without a break still counts, but a text that ends in a break gets no empty line
    // after it.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Every line of the table is kept somewhere in the results, in a section, a row or the other
// lines; only separator lines and header rows, whose text is fixed, may go.
void expectNoLineLost(std::string_view table, const Results& results) {
    // Counts how often each line text is held, rather than whether it is held, so a line that
    // stands twice in the table must also stand twice in the results.
    std::map<std::string, int> kept;
    for (const SelectionSection& section : results.sections) {
        for (const std::string& line : section.lines) ++kept[line];
    }
    for (const EstimateRow& row : results.rows) ++kept[row.line];
    for (const std::string& line : results.otherLines) ++kept[line];
    // Each table line uses up one held copy. A line with no copy left must be one of those that
    // may go.
    for (const std::string& line : linesOf(table)) {
        if (kept[line] > 0) {
            --kept[line];
            continue;
        }
        // find_first_not_of gives npos for an empty line as well, so emptiness is tested apart: an
        // empty line has to be kept among the results.
        const bool hyphens = line.find_first_not_of("- ") == std::string::npos && !line.empty();
        EXPECT_TRUE(hyphens || line == header) << "lost line: " << line;
    }
    // A count still above zero is a line held more often than the table has it, or one that the
    // table does not have at all. Lookups of missing lines left zeros behind, which pass.
    for (const auto& [line, count] : kept) EXPECT_EQ(count, 0) << "line kept twice: " << line;
}

TEST(ReadTableTest, ExampleTable) {
    const std::string table = fileBytes(BRISEL_EXAMPLES "/chipmunks.brs");
    // Read without listing rows, so each row's model can come only from its own label.
    const Results results = readTable(table);
    expectNoLineLost(table, results);

    ASSERT_EQ(results.sections.size(), 1u);
    const SelectionSection& section = results.sections[0];
    EXPECT_EQ(section.models, (std::vector<std::string>{"M(o)", "M(h)", "M(b)", "M(bh)", "M(t)",
                                                        "M(th)", "M(tb)", "M(tbh)"}));
    ASSERT_EQ(section.criteria.size(), 8u);
    // Criteria stand at the same index as their models: index 5 is M(th), whose cell "1.00" gives
    // the value 1 with 2 decimals. The decimals are kept apart because the value alone cannot tell
    // "1.00" from "1".
    EXPECT_EQ(section.criteria[5].kind, Field::Kind::number);
    EXPECT_EQ(section.criteria[5].value, 1.0);
    EXPECT_EQ(section.criteria[5].decimals, 2);
    EXPECT_EQ(section.criteria[0].value, 0.61);
    EXPECT_EQ(section.appropriateModel, "M(th)");
    EXPECT_EQ(section.lines.size(), 6u);
    EXPECT_TRUE(results.otherLines.empty());

    ASSERT_EQ(results.rows.size(), 9u);
    int appropriate = 0;
    for (const EstimateRow& row : results.rows) {
        SCOPED_TRACE(row.label);
        EXPECT_TRUE(row.parsed);
        EXPECT_EQ(row.section, 0);
        // The blank after the name belongs to the prefix, so the whole name must match at the
        // start of the label.
        EXPECT_EQ(row.appropriate, row.label.starts_with("M(th) "));
        appropriate += row.appropriate;
    }
    EXPECT_EQ(appropriate, 1);

    const EstimateRow& chao = results.rows[6];
    EXPECT_EQ(chao.label, "M(th) of Chao, Lee and Jeng (1992).");
    // The text keeps the cell's trailing blank, while the value is read without it.
    EXPECT_EQ(chao.fields[n].text, "218 ");
    EXPECT_EQ(chao.fields[n].value, 218);
    EXPECT_EQ(chao.fields[standardError].value, 13.5609);
    EXPECT_EQ(chao.fields[standardError].decimals, 4);
    EXPECT_EQ(chao.fields[likelihoodUpper].value, 249);
    // Blank cells must come out as empty, not as the number 0 and not as text.
    const EstimateRow& hetero = results.rows[1];
    EXPECT_EQ(hetero.fields[likelihoodLower].kind, Field::Kind::empty);
    EXPECT_EQ(hetero.fields[likelihoodUpper].kind, Field::Kind::empty);
}

// The tables that the table builder makes of the sample and awkward listings, and those stored
// beside them.
TEST(ReadTableTest, TablesOfTheTestListings) {
    // The order counts: below, index 0 is the table made of skinks-clean.txt and index 4 the
    // stored awkward-lines.brs. A table put in ahead of these shifts both indexes.
    std::vector<std::pair<std::string, std::string>> tables;
    for (const char* name : {"skinks-clean.txt", "voles-noisy.txt", "awkward-lines.txt"}) {
        tables.emplace_back(
            name, table::convertListing(fileBytes(std::string(BRISEL_TEST_DATA "/") + name)).table);
    }
    for (const char* name : {"voles-noisy.brs", "awkward-lines.brs"}) {
        tables.emplace_back(name, fileBytes(std::string(BRISEL_TEST_DATA "/") + name));
    }
    for (const auto& [name, table] : tables) {
        SCOPED_TRACE(name);
        const Results results = readTable(table);
        expectNoLineLost(table, results);
        EXPECT_FALSE(results.sections.empty());
        for (const EstimateRow& row : results.rows) {
            // Six tabs make seven cells, a label and six fields. A row with more or fewer is still
            // kept as a row, only marked as not parsed.
            EXPECT_EQ(row.parsed, std::count(row.line.begin(), row.line.end(), '\t') == 6);
        }
    }

    const Results skinks = readTable(tables[0].second);
    ASSERT_EQ(skinks.sections.size(), 1u);
    EXPECT_EQ(skinks.sections[0].appropriateModel, "M(bh)");
    EXPECT_EQ(skinks.sections[0].models.size(), 8u);
    int appropriate = 0;
    for (const EstimateRow& row : skinks.rows) {
        EXPECT_TRUE(row.parsed) << row.line;
        // A cell may be blank in a row of this listing, but none may hold text that fails the
        // number rule.
        EXPECT_NE(row.fields[n].kind, Field::Kind::text) << row.line;
        appropriate += row.appropriate;
    }
    // At least one and not exactly one, because several estimators may be of the appropriate model
    // and each of their rows is then marked.
    EXPECT_GE(appropriate, 1);

    // The awkward table's first section cut "12.5" ahead of its last integer digit: read as
    // the listing printed them, its two lines give the words after their titles. Its sixth line
    // names no model.
    const Results awkward = readTable(tables[4].second);
    // Fatal, because the lines below index both sections.
    ASSERT_EQ(awkward.sections.size(), 2u);
    EXPECT_EQ(awkward.sections[0].models, (std::vector<std::string>{"Mean", "M"}));
    std::vector<std::string> criteria;
    for (const Field& field : awkward.sections[0].criteria) criteria.push_back(field.text);
    // Eight criteria stand against two models here: the two lists are read each from its own line,
    // and neither is cut or filled up to the length of the other.
    EXPECT_EQ(criteria, (std::vector<std::string>{"model", "M(bh),", "the", "removal", "model.",
                                                  "Crit.", "12.5", "0.5"}));
    EXPECT_EQ(awkward.sections[0].criteria[6].value, 12.5);
    EXPECT_EQ(awkward.sections[0].criteria[6].decimals, 1);
    EXPECT_EQ(awkward.sections[0].appropriateModel, "");
    EXPECT_EQ(awkward.sections[1].appropriateModel, "");
    EXPECT_TRUE(awkward.sections[1].models.empty());
    // Section -1 stands for a row above the first section. The last row still belongs to section
    // 0, although the table has two sections.
    EXPECT_EQ(awkward.rows.front().section, -1);
    EXPECT_EQ(awkward.rows.back().section, 0);
}

// Everything a reading gives, to compare two of them.
std::string describe(const Results& results) {
    // Builds one string from the results, so that a single comparison covers them and a failure
    // prints both readings in full.
    std::string text;
    // std::to_string gives a double six decimals, so the value alone would hide smaller
    // differences; the cell's text beside it shows them.
    const auto field = [&text](const Field& f) {
        text += "[" + f.text + "|" + std::to_string(static_cast<int>(f.kind)) + "|" +
                std::to_string(f.value) + "|" + std::to_string(f.decimals) +
                (f.exponent ? "e" : "") + "]";
    };
    for (const SelectionSection& section : results.sections) {
        text += "section " + section.appropriateModel + ":";
        for (const std::string& line : section.lines) text += line + "/";
        for (const std::string& model : section.models) text += model + ",";
        for (const Field& criterion : section.criteria) field(criterion);
        text += "\n";
    }
    for (const EstimateRow& row : results.rows) {
        // A missing M(t+1) is written as "-", which keeps it apart from a count of 0.
        text += row.line + "|" + row.label + "|" + row.model + "|" +
                (row.animalsCaptured ? std::to_string(*row.animalsCaptured) : "-") + "|" +
                std::to_string(row.section) + (row.appropriate ? "A" : "") +
                (row.parsed ? "P" : "") + ":";
        // Fields are written for rows that were not parsed as well, so a value left over from an
        // earlier row shows even where no field was read.
        for (const Field& f : row.fields) field(f);
        text += "\n";
    }
    for (const std::string& line : results.otherLines) text += "other " + line + "\n";
    return text;
}

// Read into the results of another table, which leaves its rows' room behind, a table reads
// as it does on its own: nothing of the other is left in any row, longer or shorter.
TEST(ReadTableTest, ReadingIntoEarlierResults) {
    const std::string listing = fileBytes(BRISEL_EXAMPLES "/chipmunks.txt");
    const std::string example = table::convertListing(listing).table;
    const ListingRowList rows = listingRows(listing);
    std::string edited = example;
    // Four characters replace four, so the table keeps its length, but the touched line no longer
    // equals the one that the listing wrote, and "19x2" is no number. Without "192 " in the
    // example, find would give npos and replace would throw std::out_of_range.
    edited.replace(edited.find("192 "), 4, "19x2");
    // Chosen so that the second table can have more rows than the first, fewer or none, with
    // listing rows or without. The doubled example has twice the rows, and the typed one has a
    // line without tabs ahead of its only parsed row.
    const std::vector<std::pair<std::string, ListingRowList>> tables = {
        {example, rows},
        {example, {}},
        {edited, rows},
        {example + example, rows},
        {"note\r\nM(o) typed\t1\t2\t3\t4\t5\t6\r\n", {}},
        {"", {}},
    };
    // Runs all 36 ordered pairs, also each table after itself, since what is left behind depends
    // on which one came first.
    for (std::size_t before = 0; before < tables.size(); ++before) {
        for (std::size_t after = 0; after < tables.size(); ++after) {
            SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(after));
            Results results = readTable(tables[before].first, tables[before].second);
            // The results still hold the first table here. The second must replace them wholly, so
            // the expected value is a reading that starts from nothing.
            readTableInto(tables[after].first, tables[after].second, results);
            EXPECT_EQ(describe(results),
                      describe(readTable(tables[after].first, tables[after].second)));
        }
    }
}

// Hand-edited tables, and what each one reads as.
TEST(ReadTableTest, HandEditedTables) {
    // The cases take lines out by index: 0 is the opening separator, 2 the empty line, 3 the
    // models line, 7 the closing separator and 8 the header. A line put in here moves these
    // numbers.
    const std::vector<std::string> section = {
        separator,
        " Model selection criteria.  Model selected has maximum value.",
        "",
        " Model          \tM(o)   \tM(h)   \tM(b)",
        " Criteria       \t0.54   \t0.73   \t1.00",
        " Appropriate model probably is M(b)",
        " Suggested estimator: see the section for model M(b).",
        separator,
        header,
    };
    // Both rows have six tabs. Only rowB is of the section's appropriate model M(b), so a case
    // with rowO alone expects no marked row.
    const std::string rowO = "M(o) of the Monograph.\t192 \t6.1834\t184 \t209\t183 \t207";
    const std::string rowB = "M(b) of the Monograph.\t201 \t9.8405\t189 \t229\t188 \t226";
    // Takes the lines by value, so section itself stays unchanged from one case to the next.
    auto with = [&](std::vector<std::string> lines, const std::vector<std::string>& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    // Also works on a copy. Where two lines go, the later index must go first: the case that
    // deletes separator and header removes 8 and then 7, so the first removal does not shift the
    // second.
    auto without = [&](std::vector<std::string> lines, std::size_t index) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
        return lines;
    };
    // The counts are of the whole table, apart from the two fields marked as the first section's,
    // which are checked only when the table has a section.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t sections;
        std::string appropriateModel;  // of the first section
        std::size_t models;            // of the first section
        std::size_t parsedRows;
        std::size_t unparsedRows;
        std::size_t otherLines;
        std::size_t appropriateRows;
    };
    // With the opening separator deleted, the closing one opens the only section, which then names
    // no model. Of the six lines above it, the five with text become unparsed rows and the empty
    // one an other line, which gives 2 parsed, 5 unparsed, 1 other and none marked. In the garbage
    // case the two lines of nothing but tabs are other lines, even the one with six tabs, and the
    // remaining four are unparsed rows. A lone separator at the end opens a second section.
    const std::vector<Case> cases = {
        {"as written", with(section, {rowO, rowB}), 1, "M(b)", 3, 2, 0, 0, 1},
        {"a section without rows", section, 1, "M(b)", 3, 0, 0, 0, 0},
        {"two sections without rows", with(section, section), 2, "M(b)", 3, 0, 0, 0, 0},
        {"rows without a section", {header, rowO, rowB}, 0, "", 0, 2, 0, 0, 0},
        {"rows without a header", {rowO, rowB}, 0, "", 0, 2, 0, 0, 0},
        {"a row deleted", with(section, {rowB}), 1, "M(b)", 3, 1, 0, 0, 1},
        {"a column missing",
         with(section, {"M(o) of the Monograph.\t192 \t6.1834\t184 \t209\t183 ", rowB}), 1, "M(b)",
         3, 1, 1, 0, 1},
        {"a column added", with(section, {rowO + "\textra", rowB}), 1, "M(b)", 3, 1, 1, 0, 1},
        {"text in number fields",
         with(section, {"M(b) of the Monograph.\tabout 200\t9,84\t\xe9\t=1+1\t-\t", rowO}), 1,
         "M(b)", 3, 2, 0, 0, 1},
        {"the empty line of the section deleted", with(without(section, 2), {rowO, rowB}), 1,
         "M(b)", 3, 2, 0, 0, 1},
        {"the models line deleted", with(without(section, 3), {rowO, rowB}), 1, "M(b)", 0, 2, 0, 0,
         1},
        {"the closing separator deleted", with(without(section, 7), {rowO, rowB}), 1, "M(b)", 3, 2,
         0, 0, 1},
        {"the header row deleted", with(without(section, 8), {rowO, rowB}), 1, "M(b)", 3, 2, 0, 0,
         1},
        {"separator and header deleted", with(without(without(section, 8), 7), {rowO, rowB}), 1,
         "M(b)", 3, 2, 0, 0, 1},
        {"the opening separator deleted", with(without(section, 0), {rowO, rowB}), 1, "", 0, 2, 5,
         1, 0},
        {"a line added in the section",
         with({section.begin(), section.begin() + 2},
              {"typed here", section[2], section[3], section[4], section[5], section[6], separator,
               header, rowB}),
         1, "M(b)", 3, 1, 0, 0, 1},
        {"a note above and blank lines between",
         {"Site 4, spring", "", section[0], section[1], section[2], section[3], section[4],
          section[5], section[6], section[7], section[8], "", rowO, "   ", rowB, "end of table"},
         1,
         "M(b)",
         3,
         2,
         2,
         3,
         1},
        {"a lone separator at the end", with(section, {rowO, separator}), 2, "M(b)", 3, 1, 0, 0, 0},
        {"garbage",
         {"\x01\x02\x7f", "\t\t\t", "M(", ")M(", "\t\t\t\t\t\t", "\xff\xfe"},
         0,
         "",
         0,
         0,
         4,
         2,
         0},
        {"nothing", {}, 0, "", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = joined(c.lines);
        const Results results = readTable(table);
        expectNoLineLost(table, results);
        ASSERT_EQ(results.sections.size(), c.sections);
        if (c.sections > 0) {
            EXPECT_EQ(results.sections[0].appropriateModel, c.appropriateModel);
            EXPECT_EQ(results.sections[0].models.size(), c.models);
        }
        // Parsed and unparsed rows are counted apart, since a broken row must stay in the results
        // without passing for an estimate.
        const auto parsed = std::count_if(results.rows.begin(), results.rows.end(),
                                          [](const EstimateRow& row) { return row.parsed; });
        EXPECT_EQ(static_cast<std::size_t>(parsed), c.parsedRows);
        EXPECT_EQ(results.rows.size() - static_cast<std::size_t>(parsed), c.unparsedRows);
        EXPECT_EQ(results.otherLines.size(), c.otherLines);
        const auto appropriate =
            std::count_if(results.rows.begin(), results.rows.end(),
                          [](const EstimateRow& row) { return row.appropriate; });
        EXPECT_EQ(static_cast<std::size_t>(appropriate), c.appropriateRows);
        for (const EstimateRow& row : results.rows) {
            // In a table without sections this forces the index below 0, so no row can point at a
            // section that is not there.
            EXPECT_LT(row.section, static_cast<int>(results.sections.size()));
            // Without exactly seven cells a row is not marked, even if its label names the
            // appropriate model.
            if (!row.parsed) {
                EXPECT_FALSE(row.appropriate);
            }
        }
    }
}

// The same table with each kind of line break, and without a final one, reads the same.
TEST(ReadTableTest, LineBreaks) {
    const std::string table = fileBytes(BRISEL_EXAMPLES "/chipmunks.brs");
    const std::vector<std::string> lines = linesOf(table);
    const Results expected = readTable(table);
    // The lines are the same for each kind of break, so any difference in the results comes from
    // the break alone.
    for (const char* lineBreak : {"\n", "\r", "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        std::string text = joined(lines, lineBreak);
        // True has to come first: the second pass cuts the final break off the same text, and the
        // last line must then still be read.
        for (const bool finalBreak : {true, false}) {
            // The length of the break is 1 or 2 characters; cutting a fixed one would leave the
            // "\r" of "\r\n" behind.
            if (!finalBreak) text.erase(text.size() - std::string_view(lineBreak).size());
            const Results results = readTable(text);
            ASSERT_EQ(results.rows.size(), expected.rows.size());
            for (std::size_t i = 0; i < results.rows.size(); ++i) {
                EXPECT_EQ(results.rows[i].line, expected.rows[i].line);
                EXPECT_EQ(results.rows[i].appropriate, expected.rows[i].appropriate);
            }
            ASSERT_EQ(results.sections.size(), 1u);
            EXPECT_EQ(results.sections[0].lines, expected.sections[0].lines);
            EXPECT_TRUE(results.otherLines.empty());
        }
    }
    // Mixed breaks, and an empty line kept as one.
    const Results mixed = readTable("a\r\rb\n\r\nc\r");
    // The five lines are "a", "", "b", "" and "c". The two empty ones go to the other lines, and
    // the three with text become rows although they have no tabs.
    EXPECT_EQ(mixed.otherLines, (std::vector<std::string>{"", ""}));
    ASSERT_EQ(mixed.rows.size(), 3u);
    EXPECT_EQ(mixed.rows[1].line, "b");
}

TEST(ReadTableTest, NumberRule) {
    using Kind = Field::Kind;
    // Value, decimals and exponent are compared only for numbers; in the other cases the zeros
    // merely fill the fields.
    struct Case {
        const char* cell;
        Kind kind;
        double value;
        int decimals;
        bool exponent;
    };
    // Decimals count the digits after the point as written, trailing zeros included and the
    // exponent left out: "10.00" has 2 and "1.5E+03" has 1. Only blanks and tabs are trimmed, so a
    // form feed or the byte \xa0 makes the cell text. Infinity, NaN and hexadecimal forms, which
    // strtod would take, are text, and so is "1e309", which is too large for a double.
    const Case cases[] = {
        {"", Kind::empty, 0, 0, false},
        {"   ", Kind::empty, 0, 0, false},
        {" \t ", Kind::empty, 0, 0, false},
        {"118 ", Kind::number, 118, 0, false},
        {"  6.2841", Kind::number, 6.2841, 4, false},
        {"10.00", Kind::number, 10, 2, false},
        {"-3.2", Kind::number, -3.2, 1, false},
        {"+3.25", Kind::number, 3.25, 2, false},
        {"05 ", Kind::number, 5, 0, false},
        {"0", Kind::number, 0, 0, false},
        {"-0.0", Kind::number, -0.0, 1, false},
        {".5", Kind::number, 0.5, 1, false},
        {"5.", Kind::number, 5, 0, false},
        {"1.5E+03", Kind::number, 1500, 1, true},
        {"2e-3", Kind::number, 0.002, 0, true},
        {"6.02E23", Kind::number, 6.02e23, 2, true},
        {"123456789012345678901234567890", Kind::number, 1.2345678901234568e29, 0, false},
        {"0.1000000000000000055511151231257827", Kind::number, 0.1, 34, false},
        {"1e308", Kind::number, 1e308, 0, true},
        {"1e309", Kind::text, 0, 0, false},
        {"-1e999", Kind::text, 0, 0, false},
        {"inf", Kind::text, 0, 0, false},
        {"-infinity", Kind::text, 0, 0, false},
        {"nan", Kind::text, 0, 0, false},
        {"NaN", Kind::text, 0, 0, false},
        {"0x1A", Kind::text, 0, 0, false},
        {"0x1p3", Kind::text, 0, 0, false},
        {"1,5", Kind::text, 0, 0, false},
        {"1 5", Kind::text, 0, 0, false},
        {"1.2.3", Kind::text, 0, 0, false},
        {".", Kind::text, 0, 0, false},
        {"-", Kind::text, 0, 0, false},
        {"+", Kind::text, 0, 0, false},
        {"--1", Kind::text, 0, 0, false},
        {"1e", Kind::text, 0, 0, false},
        {"1e+", Kind::text, 0, 0, false},
        {"e5", Kind::text, 0, 0, false},
        {"1.5D+03", Kind::text, 0, 0, false},
        {"12%", Kind::text, 0, 0, false},
        {"(approx.)", Kind::text, 0, 0, false},
        {"M-155 ", Kind::text, 0, 0, false},
        {"118\x0c", Kind::text, 0, 0, false},
        {"\xa0"
         "118",
         Kind::text, 0, 0, false},
        {"\xe9", Kind::text, 0, 0, false},
        {"\xef\xbc\x91", Kind::text, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.cell));
        const Field field = readField(c.cell);
        // The text is the cell unchanged, blanks included, whatever kind it turns out to be.
        EXPECT_EQ(field.text, c.cell);
        ASSERT_EQ(field.kind, c.kind);
        if (c.kind != Kind::number) continue;
        EXPECT_EQ(field.value, c.value);
        // -0.0 and 0.0 compare equal, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(field.value), std::signbit(c.value));
        EXPECT_EQ(field.decimals, c.decimals);
        EXPECT_EQ(field.exponent, c.exponent);
    }
}

// Short decimals are read without from_chars: each must still give the double it names, also
// where the last digit lies halfway between two doubles' decimals.
TEST(ReadTableTest, ShortDecimalsReadAsFromCharsReadsThem) {
    // The fixed seed gives the same numbers on each run with a given standard library; the
    // distributions may draw differently in another one.
    std::mt19937 random(20261219);
    // Numbers of up to 15 digits stay below 2^53, so their digits taken as an integer fit a double
    // exactly.
    std::uniform_int_distribution<int> digitCount(1, 15);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int round = 0; round < 200000; ++round) {
        std::string number = round % 3 == 0 ? "-" : "";
        const int digits = digitCount(random);
        // The point stands ahead of digit number `point`. With three digits, 0 gives ".123" and 1
        // gives "1.23", while 3 is never reached in the loop and leaves the integer "123".
        const int point = std::uniform_int_distribution<int>(0, digits)(random);
        for (int i = 0; i < digits; ++i) {
            if (i == point) number += '.';
            number += static_cast<char>('0' + digit(random));
        }
        double expected = 0;
        const auto parsed =
            brisel::portable::fromChars(number.data(), number.data() + number.size(), expected);
        // Fatal checks end the test at the first bad number, where 200000 rounds could otherwise
        // repeat the same failure.
        ASSERT_EQ(parsed.ec, std::errc()) << number;
        const Field field = readField(number);
        ASSERT_EQ(field.kind, Field::Kind::number) << number;
        ASSERT_EQ(field.value, expected) << number;
        ASSERT_EQ(std::signbit(field.value), std::signbit(expected)) << number;
    }
}

TEST(ReadTableTest, FirstModelName) {
    struct Case {
        const char* text;
        const char* name;
    };
    // A name is a capital M with letters in closed parentheses, and the first one wins. "M(t+1)"
    // and "M(t1)" are none, but the search goes on behind them, so "M(t+1) above M(th)" gives
    // "M(th)". Text without a name gives an empty string.
    const Case cases[] = {
        {" Appropriate model probably is M(th)", "M(th)"},
        {"M(th) of Chao, Lee and Jeng (1992).", "M(th)"},
        {"M(bh) Pollock & Otto (1983).", "M(bh)"},
        {" Suggested estimator: see M(b) or M(t).", "M(b)"},
        {"see M(t+1), was 187", ""},
        {"M(t+1) above M(th)", "M(th)"},
        {"M(t1)", ""},
        {"M(", ""},
        {"M(th", ""},
        {"m(th)", ""},
        {"(th)", ""},
        {" Chao (1987).  ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstModelName(c.text), c.name);
    }
}

// Each row's model and M(t+1) come from its own block of the listing: a listing of two analyses
// whose estimators name their model only on the line above "See ".
TEST(ReadTableTest, ModelsAndAnimalsCapturedFromTheListing) {
    const std::string listing = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    const std::string table = table::convertListing(listing).table;
    // Table and listing rows must come from the same listing, because a row takes its facts only
    // where its line equals one that the listing gave.
    const Results results = readTable(table, listingRows(listing));
    struct Expected {
        const char* model;
        double animalsCaptured;
        bool appropriate;
    };
    // In table order: the first four rows belong to the analysis with 173 animals, the last four
    // to the one with 50. Two rows of M(h) are marked in the second, since both estimators are of
    // its appropriate model.
    const Expected expected[] = {
        {"M(o)", 173, false}, {"M(h)", 173, false}, {"M(th)", 173, true}, {"M(h)", 173, false},
        {"M(o)", 50, false},  {"M(h)", 50, true},   {"M(h)", 50, true},   {"M(th)", 50, false},
    };
    ASSERT_EQ(results.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < results.rows.size(); ++i) {
        SCOPED_TRACE(results.rows[i].line);
        EXPECT_EQ(results.rows[i].model, expected[i].model);
        EXPECT_EQ(results.rows[i].animalsCaptured, expected[i].animalsCaptured);
        EXPECT_EQ(results.rows[i].appropriate, expected[i].appropriate);
        EXPECT_EQ(results.rows[i].section, i < 4 ? 0 : 1);
    }
    EXPECT_EQ(animalsCapturedOfSection(results, 0), 173);
    EXPECT_EQ(animalsCapturedOfSection(results, 1), 50);
    EXPECT_EQ(animalsCapturedOfSection(results, -1), std::nullopt);

    // Only the table at hand: the model from the label, no M(t+1); the estimator-only rows of
    // M(th) are then not marked.
    const Results tableOnly = readTable(table);
    for (const EstimateRow& row : tableOnly.rows) {
        EXPECT_EQ(row.model, firstModelName(row.label)) << row.line;
        EXPECT_EQ(row.animalsCaptured, std::nullopt) << row.line;
    }
    // Marking goes by the row's model. This row's label does not name M(th), so without the
    // listing it cannot match the section's model.
    EXPECT_FALSE(tableOnly.rows[2].appropriate);
    EXPECT_EQ(animalsCapturedOfSection(tableOnly, 0), std::nullopt);
}

// A table edited after it was made: rows that are still the listing's take its facts, in order,
// also when the same row stands twice; rows changed or typed take the label's model only.
TEST(ReadTableTest, ListingRowsMatchAnEditedTable) {
    // Both lines have six tabs, and neither label names a model, so a model in the results can
    // come only from the listing rows.
    const std::string rowA = "A\t1 \t1\t\t\t\t";
    const std::string rowB = "B\t2 \t1\t\t\t\t";
    // Each line stands twice with different facts, which shows which of its two places a table row
    // was matched to.
    const std::vector<ListingRow> written = {
        {rowA, "M(a)", 10}, {rowB, "M(b)", 20}, {rowA, "M(a2)", 30}, {rowB, "M(b2)", 40}};
    struct Case {
        const char* name;
        std::vector<std::string> table;
        std::vector<std::string> models;
    };
    // Matching moves forward only, from behind the last match. In the swapped case B takes the
    // second entry, A then the third, M(a2), as the first is already passed, and B the fourth. A
    // line that matches nothing takes no facts and uses up no entry, so the row after a note still
    // finds its own. The third A of the last but one case finds no entry left.
    const std::vector<Case> cases = {
        {"as written", {rowA, rowB, rowA, rowB}, {"M(a)", "M(b)", "M(a2)", "M(b2)"}},
        {"a row deleted", {rowA, rowA, rowB}, {"M(a)", "M(a2)", "M(b2)"}},
        {"a row changed", {rowA, "M(x) typed\t1\t1\t\t\t\t", rowA}, {"M(a)", "M(x)", "M(a2)"}},
        {"rows swapped", {rowB, rowA, rowB}, {"M(b)", "M(a2)", "M(b2)"}},
        {"more rows than written", {rowA, rowA, rowA}, {"M(a)", "M(a2)", ""}},
        {"a note between", {rowA, "note", rowB}, {"M(a)", "", "M(b)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Results results = readTable(joined(c.table), written);
        ASSERT_EQ(results.rows.size(), c.models.size());
        for (std::size_t i = 0; i < c.models.size(); ++i) {
            EXPECT_EQ(results.rows[i].model, c.models[i]) << i;
            // Each listing row has a count, so a row has M(t+1) exactly when it was matched. An
            // empty model and M(x), which comes from a typed label, are the two that were not.
            EXPECT_EQ(results.rows[i].animalsCaptured.has_value(),
                      c.models[i].size() > 2 && c.models[i] != "M(x)")
                << i;
        }
    }
}

// Empty text is no number; this is what turns down "1e" for its missing exponent and "." once its
// point is taken out.
bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The number rule said another way: a mantissa of digits with at most one point among them, and
// an exponent of digits, each with an optional sign.
bool isPlainNumber(std::string_view cell) {
    // Trims the same two characters as the reader, blank and tab; a cell of nothing else is no
    // number.
    const std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    std::string_view number = cell.substr(first, cell.find_last_not_of(" \t") + 1 - first);
    // Takes off one sign at most, so "--1" keeps a "-" and fails the digit check.
    auto withoutSign = [](std::string_view part) {
        return part.starts_with('+') || part.starts_with('-') ? part.substr(1) : part;
    };
    // Splits at the first e. A second one, or a point in the exponent, stays in the part behind it
    // and fails there.
    const std::size_t e = number.find_first_of("eE");
    if (e != std::string_view::npos && !allDigits(withoutSign(number.substr(e + 1)))) return false;
    std::string mantissa(withoutSign(number.substr(0, e)));
    // Removes the first point only: "1.2.3" becomes "12.3" and fails, while ".5" and "5." both
    // become "5" and pass.
    if (const std::size_t point = mantissa.find('.'); point != std::string::npos) {
        mantissa.erase(point, 1);
    }
    return allDigits(mantissa);
}

// On generated listings, every field of every row of seven cells is the table's own cell, and it
// is a number exactly when the rule said another way calls it a plain decimal number, with the
// value that the C library reads from it.
TEST(ReadTableTest, GeneratedListings) {
    std::mt19937 rng(91215);
    // Counts the numeric cells compared, so that the test cannot pass because the generated
    // listings held hardly any.
    int numbers = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const std::string table =
            table::convertListing(table::testing::randomListing(rng, 20 + round % 80)).table;
        const Results results = readTable(table);
        expectNoLineLost(table, results);
        for (const EstimateRow& row : results.rows) {
            std::vector<std::string> split;
            // Cuts the line at each tab without the reader's help. The cell behind the last tab is
            // added after the loop, also when it is empty, so six tabs always give seven cells.
            std::size_t start = 0;
            for (std::size_t tab; (tab = row.line.find('\t', start)) != std::string::npos;
                 start = tab + 1) {
                split.push_back(row.line.substr(start, tab - start));
            }
            split.push_back(row.line.substr(start));
            ASSERT_EQ(row.parsed, split.size() == 7) << row.line;
            if (!row.parsed) continue;
            EXPECT_EQ(row.label, split[0]);
            for (int i = 0; i < fieldCount; ++i) {
                const Field& field = row.fields[i];
                // Cell 0 is the label, so field i stands in cell i + 1.
                const std::string& cell = split[static_cast<std::size_t>(i) + 1];
                EXPECT_EQ(field.text, cell);
                const bool blank = cell.find_first_not_of(" \t") == std::string::npos;
                if (blank) {
                    EXPECT_EQ(field.kind, Field::Kind::empty) << cell;
                } else if (isPlainNumber(cell)) {
                    ASSERT_EQ(field.kind, Field::Kind::number) << cell;
                    // strtod skips leading blanks and stops at trailing ones, so the cell need not
                    // be trimmed. The comparison is exact, as both readings must round to the same
                    // double.
                    EXPECT_EQ(field.value, std::strtod(cell.c_str(), nullptr)) << cell;
                    ++numbers;
                } else {
                    EXPECT_EQ(field.kind, Field::Kind::text) << cell;
                }
            }
        }
    }
    EXPECT_GT(numbers, 1000);
}

// Tables cut and pasted together at random from the pieces a table is made of: no crash, no line
// lost, every row pointing at a section that exists.
TEST(ReadTableTest, TablesPastedTogether) {
    // Several pieces are near misses: a short separator, a row with too few cells, a line of six
    // tabs, a model name with a tab inside it, and a row whose cells are only signs, a point or
    // unfinished exponents.
    const std::vector<std::string> pieces = {separator,
                                             std::string(12, '-'),
                                             header,
                                             " Model selection criteria.",
                                             "",
                                             " Model          \tM(o)   \tM(th)",
                                             " Criteria       \t0.5    \t1.00",
                                             " Appropriate model probably is M(th)",
                                             "M(th) of Chao\t218 \t13.5\t198 \t252\t197 \t249",
                                             "M(o)\t1\t2",
                                             "\t\t\t\t\t\t",
                                             "M(\t)\tM(x\t\t\t\t",
                                             "\xe9\x80\t-\t+\t.\te\t1e\t",
                                             "   ",
                                             "\t"};
    const std::vector<std::string> breaks = {"\r\n", "\n", "\r"};
    // The raw generator is used with %, without a distribution, so the same tables arise with
    // every standard library.
    std::mt19937 rng(2718);
    for (int round = 0; round < 3000; ++round) {
        std::string table;
        const int lines = static_cast<int>(rng() % 40);
        for (int i = 0; i < lines; ++i) {
            table += pieces[rng() % pieces.size()];
            // Each line but the last needs a break; the last has one about half the time. Breaks
            // are drawn line by line, so an empty piece between "\r" and "\n" makes the two one
            // break, which the reader and linesOf must see alike.
            if (i + 1 < lines || rng() % 2) table += breaks[rng() % breaks.size()];
        }
        // Prints the table with its control characters escaped, so a failing one can be copied
        // into a test of its own.
        SCOPED_TRACE(testing::PrintToString(table));
        const Results results = readTable(table);
        expectNoLineLost(table, results);
        for (const EstimateRow& row : results.rows) {
            ASSERT_GE(row.section, -1);
            ASSERT_LT(row.section, static_cast<int>(results.sections.size()));
            if (row.appropriate) {
                // No listing rows are given here, so a marked row must owe its mark to the name in
                // its label.
                EXPECT_EQ(firstModelName(row.label),
                          results.sections[static_cast<std::size_t>(row.section)].appropriateModel);
            }
        }
        // Failed EXPECT checks do not end the loop, so it stops itself after the first bad table;
        // failures inside expectNoLineLost count too.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace brisel::results
