// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV read back by a reader of its own: awkward fields, line breaks, numbers as printed,
// models, notes, listing names, combined and generated listings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "listing_generator.h"
#include "results/writers.h"
#include "table/convert.h"
#include "writer_inputs.h"

namespace brisel::results {
namespace {

using namespace std::string_literals;
using Record = std::vector<std::string>;

// The titles that csvBytes puts first, and the key to the column numbers used below: 0 is the
// listing, 1 the model, 2 the label, 3 onwards the printed fields, 9 M(t+1) and 10 the TRUE or
// FALSE of the appropriate model. The tests write results with csvBytes and parse the bytes with
// readCsv, so they compare fields rather than quoting.
const Record csvTitles = {"Listing",
                          "Model",
                          "Label",
                          "N",
                          "SE",
                          "95% CI lower",
                          "95% CI upper",
                          "likelihood lower",
                          "likelihood upper",
                          "M(t+1)",
                          "Appropriate"};

// A strict RFC 4180 reader: records end in CR LF, a quoted field doubles its quotes, and any
// other use of a quote or a bare CR or LF is a failure.
std::vector<Record> readCsv(std::string_view text) {
    // Each turn of the outer loop reads one field and the comma or CR LF after it, so `a,"x""y"`
    // and CR LF give one record of a and x"y. Empty text gives no records.
    std::vector<Record> records;
    Record record;
    std::string field;
    std::size_t at = 0;
    while (at < text.size()) {
        // A quote opens a quoted field only as the field's first byte; commas and line breaks are
        // then ordinary content.
        if (text[at] == '"') {
            ++at;
            for (;;) {
                if (at >= text.size()) throw std::runtime_error("open quote");
                if (text[at] == '"') {
                    // The length is tested before the next byte is looked at. Four quotes in a row
                    // read as one: the first opens, the middle two are a doubled quote, the last
                    // closes.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at++];
            }
        } else {
            // Stops without reading a byte when the field is empty, which leaves `field` as the
            // empty string.
            while (at < text.size() && text[at] != ',' && text[at] != '\r') {
                if (text[at] == '"' || text[at] == '\n') throw std::runtime_error("stray byte");
                field += text[at++];
            }
        }
        if (at >= text.size()) throw std::runtime_error("no CR LF at the end");
        if (text[at] == ',') {
            record.push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before the next field
            // is appended to it.
            field.clear();
            ++at;
        } else if (text.substr(at, 2) == "\r\n") {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            at += 2;
        } else {
            // Reached by an unquoted field that stops at a CR without its LF, and by a closing
            // quote followed by anything but a comma or CR LF.
            throw std::runtime_error("bare CR or a byte after a closing quote");
        }
    }
    return records;
}

// True for bytes 0x01 to 0x7e, and for empty text. Bytes from 0x80 fail whether char is signed
// (they are negative) or not (they are too large).
bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0 && c < 0x7f; });
}

// Awkward cells, each written as a label and in the N column, and what a CSV reader gets back.
TEST(CsvTest, AwkwardFieldsReadBack) {
    struct Case {
        const char* name;
        std::string cell;
        std::string readBack;
        // The expected Model column, empty unless the case gives one: "@SUM(Ab)" yields M(Ab),
        // while "@SUM(A1)" yields none.
        std::string model = "";
    };
    // Cells are Windows-1252 and come back as UTF-8: 0x80 becomes the three bytes of the euro
    // sign, the unassigned 0x81 becomes U+0081, and NUL becomes U+FFFD. The NUL case needs an
    // explicit length, and its expected literal is split so that the b is not taken into the hex
    // escape.
    const std::vector<Case> cases = {
        {"plain", "M(o) of the Monograph.", "M(o) of the Monograph.", "M(o)"},
        {"a comma", "Chao, Lee and Jeng", "Chao, Lee and Jeng"},
        {"quotes", "the \"removal\" model", "the \"removal\" model"},
        {"only a quote", "\"", "\""},
        {"leading equals sign", "=1+1", "=1+1"},
        {"leading plus", "+A1", "+A1"},
        {"leading minus", "-A1", "-A1"},
        {"leading at sign", "@SUM(A1)", "@SUM(A1)"},
        {"a model name", "@SUM(Ab)", "@SUM(Ab)", "M(Ab)"},
        {"e acute", "caf\xe9", "caf\xc3\xa9"},
        {"euro sign", "\x80 5", "\xe2\x82\xac 5"},
        {"unassigned byte", "a\x81z", "a\xc2\x81z"},
        {"y diaeresis and NBSP", "\xff\xa0", "\xc3\xbf\xc2\xa0"},
        {"curly quotes", "\x93q\x94", "\xe2\x80\x9cq\xe2\x80\x9d"},
        {"a NUL byte", std::string("a\0b", 3),
         "a\xef\xbf\xbd"
         "b"},
        {"blanks trimmed as a number's are", "   spaced out  ", "spaced out"},
        {"looks escaped", "_x0041_", "_x0041_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Label, N and SE, then four empty cells for the limits: seven cells in all.
        const std::string row = c.cell + "\t" + c.cell + "\t1.5\t\t\t\t";
        const std::vector<NamedResults> runs = {{"site", readTable(tableOf({row}))}};
        const std::vector<Record> records = readCsv(csvBytes(runs));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0], csvTitles);
        // M(t+1) and Appropriate are empty, not FALSE, since this table has nothing to fill them
        // from.
        const Record expected = {"site", c.model, c.readBack, c.readBack, "1.5", "",
                                 "",     "",      "",         "",         ""};
        EXPECT_EQ(records[1], expected);
    }
}

// Line breaks, quotes and commas can reach a field through a listing's name or through results
// made by hand; each stays in its one field.
TEST(CsvTest, LineBreaksInsideFields) {
    Results results;
    EstimateRow row;
    // Written without quotes, the comma would split the label and the line breaks would make
    // readCsv throw or end the record early.
    row.label = "two\r\nlines, \"quoted\"\rand a lone CR\nand LF";
    row.fields[n] = readField("12");
    row.fields[standardError] = readField("x\ry");
    // Must not show up in the output: the Label column is expected to hold `label`.
    row.line = "unused";
    results.rows.push_back(row);
    const std::vector<NamedResults> runs = {{"site \"7\",\nnorth", results}};
    const std::string csv = csvBytes(runs);
    const std::vector<Record> records = readCsv(csv);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1],
              (Record{"site \"7\",\nnorth", "", row.label, "12", "x\ry", "", "", "", "", "", ""}));
}

TEST(CsvTest, NumbersAsPrintedAndTheAppropriateModel) {
    // The selection section names M(th), so that row alone is expected to be TRUE and the others
    // FALSE. The numbers are spelled in ways that formatting them anew would change, such as 05,
    // +4, .5 and 1.5E+03.
    const std::string table =
        std::string(79, '-') +
        "\r\n Model selection criteria.\r\n\r\n Model \tM(o) \tM(th)\r\n Criteria \t0.5 \t1.00\r\n"
        " Appropriate model probably is M(th)\r\n\r\n" +
        std::string(79, '-') + "\r\n" + header +
        "\r\n"
        "M(o) of the Monograph.\t192 \t6.1834\t184 \t209\t183 \t207\r\n"
        "M(th) of Chao, Lee and Jeng (1992).\t218 \t13.5600\t-3.2\t+4\t1.5E+03\t.5\r\n"
        "M(h)\t05 \t0.1000000000000000055511151231257827\t(approx.)\t\t   \tinf\r\n";
    const std::vector<Record> records = readCsv(csvBytes({{"chipmunks", readTable(table)}}));
    // Only the blanks around a cell go: "192 " becomes 192 and a cell of three blanks becomes
    // empty, while (approx.) and inf stay as text.
    const std::vector<Record> expected = {
        csvTitles,
        {"chipmunks", "M(o)", "M(o) of the Monograph.", "192", "6.1834", "184", "209", "183", "207",
         "", "FALSE"},
        {"chipmunks", "M(th)", "M(th) of Chao, Lee and Jeng (1992).", "218", "13.5600", "-3.2",
         "+4", "1.5E+03", ".5", "", "TRUE"},
        {"chipmunks", "M(h)", "M(h)", "05", "0.1000000000000000055511151231257827", "(approx.)", "",
         "", "inf", "", "FALSE"},
    };
    EXPECT_EQ(records, expected);
}

// The listing's own facts: each row's model, also an estimator's that "See " does not name,
// and its own section's M(t+1); the rows of both analyses marked by their own section.
TEST(CsvTest, ModelsAndAnimalsCapturedOfTwoAnalyses) {
    const std::string listing = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    const Results results = readTable(table::convertListing(listing).table, listingRows(listing));
    const std::vector<Record> records = readCsv(csvBytes({{"grids", results}}));
    ASSERT_EQ(records.size(), 9u);
    // Expected Model, M(t+1) and Appropriate, one entry per row; record 0 holds the titles, hence
    // `row - 1`. The first four rows belong to the analysis with 173 animals, the rest to the one
    // with 50. M(h) is FALSE in the first and TRUE in the second, so a mark carried across
    // sections would show.
    const std::vector<Record> columns = {
        {"M(o)", "M(h)", "M(th)", "M(h)", "M(o)", "M(h)", "M(h)", "M(th)"},
        {"173", "173", "173", "173", "50", "50", "50", "50"},
        {"FALSE", "FALSE", "TRUE", "FALSE", "FALSE", "TRUE", "TRUE", "FALSE"},
    };
    for (std::size_t row = 1; row < records.size(); ++row) {
        EXPECT_EQ(records[row][1], columns[0][row - 1]) << row;
        EXPECT_EQ(records[row][9], columns[1][row - 1]) << row;
        EXPECT_EQ(records[row][10], columns[2][row - 1]) << row;
    }
    EXPECT_EQ(records[3][2], "Chao, Lee, and Jeng (1992).");
}

// Nothing is lost, and every line keeps its place: a row that does not parse and a note come
// out with their whole text in the Label column where they stood; blank lines and sections do
// not.
TEST(CsvTest, NotesStayWhereTheyStood) {
    // The M(h) row has four cells instead of seven, so it does not parse and keeps its tabs in the
    // Label column. The M(b) row has all seven, the last four empty, and parses.
    const std::string table = "a note above\r\n\r\n" + header +
                              "\r\n"
                              "M(o)\t1 \t2\t3 \t4\t5 \t6\r\n"
                              "M(h)\t1 \t2\t3\r\n"
                              "   \r\n"
                              "M(b)\t7 \t8\t\t\t\t\r\n"
                              "  typed at the end\r\n";
    const std::vector<Record> records = readCsv(csvBytes({{"", readTable(table)}}));
    const std::vector<Record> expected = {
        csvTitles,
        {"", "", "a note above", "", "", "", "", "", "", "", ""},
        {"", "M(o)", "M(o)", "1", "2", "3", "4", "5", "6", "", ""},
        {"", "", "M(h)\t1 \t2\t3", "", "", "", "", "", "", "", ""},
        {"", "M(b)", "M(b)", "7", "8", "", "", "", "", "", ""},
        {"", "", "typed at the end", "", "", "", "", "", "", "", ""},
    };
    EXPECT_EQ(records, expected);
}

TEST(CsvTest, ListingNames) {
    struct Case {
        const char* name;
        std::string listing;
        std::string readBack;
    };
    // A name that is valid UTF-8 is kept; otherwise the whole name is converted from Windows-1252,
    // byte by byte. Encoded surrogates and overlong forms are not valid UTF-8, so 0xc0 0xaf comes
    // back as two characters, U+00C0 and U+00AF.
    const std::vector<Case> cases = {
        {"ASCII", "voles-2019", "voles-2019"},
        {"standard input", "-", "-"},
        {"UTF-8 kept", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
        {"not UTF-8, taken as Windows-1252", "\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
        {"a broken sequence", "a\xc3", "a\xc3\x83"},
        {"an encoded surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        {"an overlong slash", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
    };
    const std::string table = tableOf({"M(o)\t1 \t2\t3 \t4\t5 \t6"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Record> records = readCsv(csvBytes({{c.listing, readTable(table)}}));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1][0], c.readBack);
    }
}

// Several listings, one after the other, each row naming its listing; a listing without rows
// adds nothing.
TEST(CsvTest, CombinedListings) {
    const std::string chipmunks = fileBytes(BRISEL_EXAMPLES "/chipmunks.brs");
    const std::string skinks =
        table::convertListing(fileBytes(BRISEL_TEST_DATA "/skinks-clean.txt")).table;
    const std::vector<NamedResults> runs = {{"chipmunks", readTable(chipmunks)},
                                            {"empty", readTable("")},
                                            {"skinks", readTable(skinks)}};
    const std::vector<Record> records = readCsv(csvBytes(runs));
    // One title record for all listings together, not one for each.
    ASSERT_EQ(records.size(), 1 + runs[0].results.rows.size() + runs[2].results.rows.size());
    for (std::size_t i = 1; i < records.size(); ++i) {
        // Record 0 is the titles, so the first listing's rows are records 1 to its row count, that
        // one included.
        EXPECT_EQ(records[i][0], i <= runs[0].results.rows.size() ? "chipmunks" : "skinks");
    }
    // With no listings at all the titles are still written.
    EXPECT_EQ(readCsv(csvBytes({})), std::vector<Record>{csvTitles});
}

// On generated listings each CSV field is the table's cell: a number exactly as printed, blanks
// trimmed; text as it stands, in UTF-8.
TEST(CsvTest, GeneratedListings) {
    // A fixed seed gives the same random numbers on every run, so a failing round can be repeated.
    std::mt19937 rng(4180);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // The size argument runs from 20 to 99 and starts again at round 80.
        const std::string table =
            table::convertListing(table::testing::randomListing(rng, 20 + round % 80)).table;
        const Results results = readTable(table);
        const std::vector<Record> records = readCsv(csvBytes({{"g", results}}));
        ASSERT_GE(records.size(), 1 + results.rows.size());
        for (std::size_t i = 0; i < results.rows.size(); ++i) {
            const EstimateRow& row = results.rows[i];
            const Record& record = records[i + 1];
            ASSERT_EQ(record.size(), 11u);
            // A row that did not parse has its whole line in the Label column.
            const std::string& label = row.parsed ? row.label : row.line;
            // Other text changes its bytes on the way to UTF-8, so it is not compared here.
            if (isPlainAscii(label)) {
                EXPECT_EQ(record[2], trimBlanks(label));
            }
            if (!row.parsed) {
                // The joined text is empty only if each of these nine columns is.
                EXPECT_EQ(record[1] + record[3] + record[4] + record[5] + record[6] + record[7] +
                              record[8] + record[9] + record[10],
                          "");
                continue;
            }
            for (std::size_t f = 0; f < fieldCount; ++f) {
                const Field& field = row.fields[f];
                const std::string& written = record[3 + f];
                // Checked twice: the text must be the printed one, and reading it must give
                // exactly the double that readTable stored.
                if (field.kind == Field::Kind::number) {
                    EXPECT_EQ(written, trimBlanks(field.text));
                    EXPECT_EQ(std::strtod(written.c_str(), nullptr), field.value);
                } else if (field.kind == Field::Kind::empty) {
                    EXPECT_EQ(written, "");
                } else if (isPlainAscii(field.text)) {
                    EXPECT_EQ(written, trimBlanks(field.text));
                }
            }
        }
    }
}

}  // namespace
}  // namespace brisel::results
