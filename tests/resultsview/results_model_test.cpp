// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's model without a window, as one table of cases: a table and its listing
// shown, then questions a view asks (a cell, the summary, the sections, a suggested name, the
// types of a save, a save itself) with the answer each must get.
#include "resultsview/results_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "table/convert.h"

namespace brisel::resultsview {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& example() {
    static const std::string text = fileBytes(BRISEL_EXAMPLES "/chipmunks.txt");
    return text;
}
const std::string& twoAnalyses() {
    static const std::string text = fileBytes(BRISEL_TEST_DATA "/two-analyses.txt");
    return text;
}

// A model-selection section of the table naming `appropriate`, with its header row.
std::string section(const std::string& appropriate) {
    return "----------\r\n Model selection criteria.\r\n\r\n Model\tM(o)\tM(h)\r\n "
           "Criteria\t0.6\t1.0\r\n"
           " Appropriate model probably is " +
           appropriate +
           "\r\n Suggested estimator\r\n----------\r\nModel\tN\tstandarderror\tlow 95%conf.int.\t"
           "upp 95%conf.int.\tlow likelyhood\tupp likelyhood\r\n";
}

std::string row(const std::string& label, const std::string& n = "120 ") {
    return label + "\t" + n + "\t4.5\t110 \t130\t109 \t131\r\n";
}

// `count` sections of one row each.
std::string sections(int count) {
    std::string table;
    for (int k = 0; k < count; ++k) table += section("M(o)") + row("M(o) of the Monograph.");
    return table;
}

// One section of `count` rows.
std::string rows(int count) {
    std::string table = section("M(h)");
    for (int k = 0; k < count; ++k) table += row("M(o) run " + std::to_string(k) + ".");
    return table;
}

const FileType qtChart[] = {FileType::png, FileType::svg, FileType::pdf};
const FileType win32Chart[] = {FileType::png, FileType::emf};

struct Case {
    const char* name;
    std::string table;  // empty: the listing's own table
    std::string listing;
    std::string path;  // the listing's file; empty when pasted
    // Questions and answers: "cell R C", "summary", "sections", "picker", "section of row R",
    // "pick row R" (answers the section shown then), "name", "suggest workbook|csv|chart",
    // "types qt|win32", "notice qt|win32", "type qt|win32 NAME CHOSEN", "save csv|xlsx NAME"
    // (NAME in a fresh folder; answers "saved" or the error's message, the file and the
    // system's reason standing as {path} and {reason}).
    std::vector<std::pair<std::string, std::string>> asked;
};

// A case prints as its name, so that the test's listed name stays short and the same every run.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string describe(const Cell& cell) {
    std::string text = cell.text;
    if (cell.number) text += " [number]";
    if (cell.bold) text += " [bold]";
    if (cell.tinted) text += " [tinted]";
    if (cell.spansRow) text += " [spans]";
    if (!cell.hint.empty()) text += " {" + cell.hint + "}";
    return text;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::span<const FileType> backend(const std::string& name) {
    return name == "qt" ? std::span<const FileType>(qtChart)
                        : std::span<const FileType>(win32Chart);
}

const Case cases[] = {
    {"the example's rows: numbers, the appropriate model bold",
     "",
     example(),
     "/field/chipmunks.txt",
     {{"rows", "9"},
      {"cell 0 0", "M(o) of the Monograph."},
      {"cell 0 1", "192 [number]"},
      {"cell 1 5", ""},
      {"cell 6 0",
       "M(th) of Chao, Lee and Jeng (1992). [bold] {The appropriate model of its "
       "model-selection section}"},
      {"cell 6 6", "249 [number] [bold]"},
      {"summary", "9 estimate rows, 1 model-selection section. Bold: the appropriate model."},
      {"sections", "Model selection 1"},
      {"picker", "none"},
      {"name", "chipmunks"},
      {"suggest workbook", "chipmunks.xlsx"},
      {"suggest csv", "chipmunks.csv"},
      {"suggest chart", "chipmunks-chart.png"},
      {"types qt", "png svg pdf"},
      {"types win32", "png emf"},
      {"notice qt", ""}}},
    {"an edited table: a note spans the row, a word among numbers is tinted",
     section("M(h)") + row("M(h) of the Monograph.") + "typed note\r\n" +
         row("M(o) of the Monograph.", "about 90"),
     "",
     "",
     {{"rows", "3"},
      {"cell 0 0",
       "M(h) of the Monograph. [bold] {The appropriate model of its model-selection "
       "section}"},
      {"cell 1 0",
       "typed note [tinted] [spans] {Not an estimate row of seven cells: shown as "
       "the table holds it}"},
      {"cell 1 3",
       " [tinted] [spans] {Not an estimate row of seven cells: shown as the table "
       "holds it}"},
      {"cell 2 1", "about 90 [tinted] {Not a number: shown as the table holds it}"},
      {"cell 2 2", "4.5 [number]"},
      {"summary",
       "2 estimate rows, 1 model-selection section. Bold: the appropriate model. "
       "Italic on a tinted ground: not a number or not an estimate row, shown as the "
       "table holds it."},
      {"section of row 1", "none"},
      {"section of row 2", "0"}}},
    {"letters above 127 shown as Windows-1252 reads them",
     section("M(o)") + row("M(o) \xe4 \x80 \x96.") + "note \xb1\r\n",
     "",
     "",
     {{"cell 0 0",
       "M(o) \xc3\xa4 \xe2\x82\xac \xe2\x80\x93. [bold] {The appropriate model of "
       "its model-selection section}"},
      {"cell 1 0",
       "note \xc2\xb1 [tinted] [spans] {Not an estimate row of seven cells: shown "
       "as the table holds it}"}}},
    {"two analyses: a tab each, a row picks its section",
     "",
     twoAnalyses(),
     "/field/two-analyses.txt",
     {{"sections", "Model selection 1; Model selection 2"},
      {"picker", "tabs"},
      {"section of row 3", "0"},
      {"section of row 4", "1"},
      // The model of a row named by its authors comes from the listing's line above "See ".
      {"cell 2 0",
       " Chao, Lee, and Jeng (1992). [bold] {The appropriate model of its "
       "model-selection section}"},
      {"cell 7 0", " Chao, Lee, and Jeng (1992)."},
      {"cell 6 0",
       " Chao (1987). [bold] {The appropriate model of its model-selection "
       "section}"},
      {"suggest chart", "two-analyses-chart-1.png"},
      {"pick row 5", "1"},
      {"suggest chart", "two-analyses-chart-2.png"},
      {"pick row 0", "0"}}},
    {"rows above any section get a chart of their own",
     row("M(o) loose.") + section("M(o)") + row("M(o) of the Monograph."),
     "",
     "",
     {{"sections", "Estimates; Model selection 1"},
      {"section of row 0", "0"},
      {"section of row 1", "1"}}},
    {"an empty table: one empty chart, nothing to pick",
     "",
     "",
     "",
     {{"rows", "0"},
      {"summary", "0 estimate rows, 0 model-selection sections."},
      {"sections", "Estimates"},
      {"picker", "none"}}},
    {"twelve sections still get tabs", sections(12), "", "", {{"picker", "tabs"}}},
    {"thirteen sections are picked from a list",
     sections(13),
     "",
     "",
     {{"picker", "list"}, {"pick row 12", "12"}, {"suggest chart", "results-chart-13.png"}}},
    {"ten thousand sections",
     sections(10000),
     "",
     "",
     {{"picker", "list"}, {"rows", "10000"}, {"section of row 9999", "9999"}}},
    {"a pasted listing is named - and offers results",
     "",
     example(),
     "",
     {{"name", "-"},
      {"suggest workbook", "results.xlsx"},
      {"suggest csv", "results.csv"},
      {"suggest chart", "results-chart.png"}}},
    {"a listing named .txt keeps its name, as brisel-table gives it",
     "",
     example(),
     "/field/.txt",
     {{"name", ".txt"}, {"suggest workbook", ".txt.xlsx"}}},
    {"only the last extension goes",
     "",
     example(),
     "/field/run.1.txt",
     {{"name", "run.1"}, {"suggest csv", "run.1.csv"}}},
    {"a chart too tall for a PNG offers the vector types and says so",
     rows(1000),
     "",
     "",
     {{"types qt", "svg pdf"},
      {"types win32", "emf"},
      {"notice qt",
       "The chart has 1000 rows, more than a PNG picture holds (at most 876). It "
       "can be saved as SVG or PDF."},
      {"notice win32",
       "The chart has 1000 rows, more than a PNG picture holds (at most 876). "
       "It can be saved as EMF."},
      {"suggest chart", "results-chart.svg"},
      // Named anyway, a PNG is what the drawing refuses, with the reason.
      {"type qt tall.png 0", "png"},
      {"type win32 tall.PNG 0", "png"},
      {"type win32 tall 0", "emf"}}},
    {"the typed extension chooses the type, else the list",
     "",
     example(),
     "",
     {{"type qt chart.SVG 0", "svg"},
      {"type qt chart.pdf 0", "pdf"},
      {"type qt chart 1", "svg"},
      {"type qt chart.emf 2", "pdf"},
      {"type qt chart.d/x 0", "png"},
      {"type win32 chart.EMF 0", "emf"},
      {"type win32 chart.svg 0", "png"},
      {"type win32 chart 1", "emf"}}},
    {"saves: written whole, or one message naming the file and the reason",
     "",
     example(),
     "/field/chipmunks.txt",
     {{"save csv out.csv", "saved"},
      {"save xlsx out.xlsx", "saved"},
      {"save csv missing/out.csv", "Cannot create file {path}: {reason}"}}},
};

class ResultsModelCase : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("brisel-model-" + std::to_string(random()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string answer(ResultsModel& model, const std::string& question) {
        std::istringstream words(question);
        std::string verb, what;
        words >> verb;
        if (verb == "rows") return std::to_string(model.rowCount());
        if (verb == "summary") return model.summary();
        if (verb == "picker") {
            const Picker picker = model.picker();
            return picker == Picker::none ? "none" : picker == Picker::tabs ? "tabs" : "list";
        }
        if (verb == "name") return model.listingName();
        if (verb == "sections") {
            std::vector<std::string> names;
            for (std::size_t k = 0; k < model.sectionCount() && k < 3; ++k)
                names.push_back(model.sectionName(k));
            return joined(names);
        }
        if (verb == "cell") {
            std::size_t r = 0;
            int c = 0;
            words >> r >> c;
            return describe(model.cell(r, c));
        }
        if (verb == "section") {
            std::size_t r = 0;
            words >> what >> what >> r;
            const auto section = model.sectionOfRow(r);
            return section ? std::to_string(*section) : "none";
        }
        if (verb == "pick") {
            std::size_t r = 0;
            words >> what >> r;
            model.pickRow(r);
            return std::to_string(model.shownSection());
        }
        if (verb == "suggest") {
            words >> what;
            const Save save = what == "workbook" ? Save::workbook
                              : what == "csv"    ? Save::csv
                                                 : Save::chart;
            return model.question(save, qtChart).suggestedName;
        }
        if (verb == "types" || verb == "notice" || verb == "type") {
            words >> what;
            const SaveQuestion asked = model.question(Save::chart, backend(what));
            if (verb == "notice") return asked.notice;
            if (verb == "types") {
                std::string extensions;
                for (const FileTypeChoice& type : asked.types)
                    extensions += (extensions.empty() ? "" : " ") + type.extension;
                return extensions;
            }
            std::string name;
            int chosen = 0;
            words >> name >> chosen;
            const FileType type = ResultsModel::typeOf(asked, name, chosen);
            for (const FileTypeChoice& choice : asked.types)
                if (choice.type == type) return choice.extension;
            return type == FileType::png ? "png" : "<not a type of the backend>";
        }
        if (verb == "save") {
            std::string name;
            words >> what >> name;
            const std::string path = (m_folder / name).string();
            const FileType type = what == "csv" ? FileType::csv : FileType::xlsx;
            const std::string bytes = model.tableBytes(type);
            try {
                ResultsModel::saveBytes(path, bytes);
            } catch (const std::exception& error) {
                // The system's reason, in its own words, follows the name.
                std::string message = error.what();
                const std::size_t at = message.find(path);
                if (at != std::string::npos) message.replace(at, path.size(), "{path}");
                const std::size_t colon = message.find("{path}: ");
                if (colon != std::string::npos && message.size() > colon + 8)
                    message.replace(colon + 8, std::string::npos, "{reason}");
                return message;
            }
            return fileBytes(path) == bytes ? "saved" : "<other bytes>";
        }
        return "<unknown question>";
    }

    fs::path m_folder;
};

TEST_P(ResultsModelCase, AnswersAsTheWindowShows) {
    const Case& c = GetParam();
    const std::string table =
        c.table.empty() && !c.listing.empty() ? table::convertListing(c.listing).table : c.table;
    ResultsModel model;
    model.show(table, c.listing, c.path);
    for (const auto& [question, expected] : c.asked) {
        SCOPED_TRACE(question);
        EXPECT_EQ(answer(model, question), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, ResultsModelCase, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

// What a second show keeps: the section shown, while it is still there; the listing's scan,
// while the listing is the same.
TEST(ResultsModel, ASecondShowKeepsTheSectionShownWhileItIsThere) {
    ResultsModel model;
    model.show(sections(3), "", "");
    model.showSection(2);
    model.show(sections(4), "", "");
    EXPECT_EQ(model.shownSection(), 2u);
    model.show(sections(2), "", "");
    EXPECT_EQ(model.shownSection(), 0u);
    model.showSection(7);
    EXPECT_EQ(model.shownSection(), 0u);
}

// Everything the views show of a model: each row's cells and section, the summary, and each
// section's name and chart.
std::string everythingShown(ResultsModel& model) {
    std::ostringstream shown;
    for (std::size_t row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < ResultsModel::columnCount; ++column)
            shown << describe(model.cell(row, column)) << '|';
        shown << model.sectionOfRow(row).value_or(99) << '\n';
    }
    shown << model.summary() << '\n';
    for (std::size_t section = 0; section < model.sectionCount(); ++section) {
        model.showSection(section);
        const chart::Chart& chart = model.shownChart()[0];
        shown << model.sectionName(section) << ": " << chart.heading << ", "
              << chart.animalsCapturedLabel << ", " << chart.rows.size() << " rows\n";
    }
    return shown.str();
}

// The rows that Create Table's scan hands over stand for the listing they were scanned from,
// and only for it: a listing changed since is scanned anew.
TEST(ResultsModel, HandedOverRowsServeTheirOwnListingOnly) {
    const std::string& listing = twoAnalyses();
    // The same listing with the first analysis's M(t+1) changed by hand.
    std::string edited = listing;
    const std::string stated = "M(t+1), was   173";
    for (std::size_t at = edited.find(stated); at != std::string::npos; at = edited.find(stated))
        edited.replace(at + stated.size() - 3, 3, "171");
    struct Case {
        const char* name;
        std::string scanned;  // the listing the handed-over rows are of
        std::string shown;    // the listing shown with its table
    };
    const Case cases[] = {
        {"the rows of the listing shown", listing, listing},
        {"rows of the listing before it was edited", listing, edited},
        {"rows of another listing", example(), listing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = table::convertListing(c.shown).table;
        ResultsModel scanning;
        scanning.show(table, c.shown, "");
        ResultsModel handed;
        handed.takeScan(ScannedListing::scan(c.scanned));
        handed.show(table, c.shown, "");
        EXPECT_EQ(everythingShown(handed), everythingShown(scanning));
    }
    // Rows handed over for a listing are taken as its own, without a scan of it: here those of
    // the edited listing stand for the original one, whose table then shows the edited M(t+1).
    ResultsModel handed;
    handed.takeScan(ScannedListing(listing, results::listingRows(edited)));
    handed.show(table::convertListing(listing).table, listing, "");
    EXPECT_EQ(handed.shownChart()[0].animalsCapturedLabel, "M(t+1) = 171");
}

TEST(ResultsModel, TheFolderOfTheListingStartsTheDialogsUntilANameIsChosen) {
    ResultsModel model;
    const fs::path listing = fs::temp_directory_path() / "field" / "chipmunks.txt";
    model.show("", "", listing.string());
    EXPECT_EQ(fs::path(model.question(Save::csv).folder), listing.parent_path());
    const fs::path chosen = fs::temp_directory_path() / "reports" / "out.csv";
    model.chose(chosen.string());
    EXPECT_EQ(fs::path(model.question(Save::workbook).folder), chosen.parent_path());
    // Another listing does not move the folder the user chose.
    model.show("", "", (fs::temp_directory_path() / "other" / "x.txt").string());
    EXPECT_EQ(fs::path(model.question(Save::chart, qtChart).folder), chosen.parent_path());
}

}  // namespace
}  // namespace brisel::resultsview
