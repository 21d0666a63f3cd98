// SPDX-License-Identifier: GPL-3.0-or-later
// The window's behaviour as tables of cases, written against the platform interface only, so
// that every backend runs the same tables through its own driver: for the main window load,
// paste, create, save, copy, cancel, the error box and the step buttons after each command; for
// the results window opening it, its rows, summary and sections, picking a section, each save
// with its name, type and errors, and Copy Chart.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "briselmain.h"
#include "table/convert.h"
#include "table/line_ends.h"
#include "table/windows1252.h"
#include "window_driver.h"

namespace {

namespace fs = std::filesystem;

// Drives the main window and the results window through the driver and compares what they show,
// save and copy with two tables of cases. The shared fixture gives each case a fresh folder, a
// cleared clipboard and a new window. The case's commands then run in order against that window,
// and its areas and buttons, or the answers to its questions, are checked after the last command.
// Some commands also check at once the file or clipboard text they should have written. The main
// window's tables and logs are expected to equal what the converter gives for the same bytes.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // the expected bytes fails visibly.
    if (!file) return "<unreadable>";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A listing of odd line ends, several sections and letters above 127 ("\xe4", "\xb1"), which
// the table keeps. Named with the system's own separators, as the user types a name.
const fs::path listingFile = fs::path(BRISEL_TEST_DATA).make_preferred() / "awkward-lines.txt";

// The areas are compared byte for byte, so the line end is written out as CR LF.
const std::string pastedText = "pasted\r\n";

// What an area holds after the commands of a case.
enum class Text {
    empty,
    listing,
    noFileLoaded,
    pasted,
    listingTable,
    listingLog,
    pastedTable,
    pastedLog
};

// Turns a case's symbolic value into the bytes an area must hold. The static values are worked out
// on the first call and kept, so the listing is read and converted once however many cases ask for
// it.
std::string textOf(Text text) {
    static const std::string fileBytes = readFile(listingFile);
    static const auto listing = brisel::table::convertListing(fileBytes);
    static const auto pasted = brisel::table::convertListing(pastedText);
    switch (text) {
        case Text::empty:
            return {};
        case Text::listing:
            // The listing area is held against the bytes as listingFromFileBytes gives them,
            // whereas the expected table and log come from converting the file's bytes as read.
            return brisel::table::listingFromFileBytes(fileBytes);
        case Text::noFileLoaded:
            return "No File loaded!!\r\n";
        case Text::pasted:
            return pastedText;
        case Text::listingTable:
            return listing.table;
        case Text::listingLog:
            return listing.log;
        case Text::pastedTable:
            return pasted.table;
        case Text::pastedLog:
            return pasted.log;
    }
    // The switch covers each enumerator, so this is reached only by a value outside them; it keeps
    // the function from ending without a result.
    return {};
}

// The error box that a case ends with, if any.
enum class Error { none, cannotOpenMissingFile, cannotCreateInMissingFolder };

// One row of the main window's table. The commands run in order, and the three area texts, the
// buttons and the error box describe the state after the last of them, so a state in between needs
// a case of its own.
struct Case {
    const char* name;
    std::vector<std::string> commands;
    Text listing;
    Text table;
    Text log;
    // Create Table, Copy to Clipboard, Save Table, Chart and Export: "E" enabled, "-" disabled.
    const char* buttons;
    // The default lets a case that ends without an error box leave this field out.
    Error error = Error::none;
};

// Load and Paste both empty the table and log, but they leave the buttons differently: after a
// table was created, Load gives E--- while Paste gives EEEE. A cancelled dialog or a missing file
// changes the listing area and keeps the table, its log and the buttons, so -EEE stays -EEE.
const Case cases[] = {
    {"at start, only Load, Paste and Exit", {}, Text::empty, Text::empty, Text::empty, "----"},
    {"load", {"load"}, Text::listing, Text::empty, Text::empty, "E---"},
    {"cancel at start", {"cancel"}, Text::noFileLoaded, Text::empty, Text::empty, "----"},
    {"load, cancel", {"load", "cancel"}, Text::noFileLoaded, Text::empty, Text::empty, "E---"},
    {"missing file at start",
     {"loadMissing"},
     Text::empty,
     Text::empty,
     Text::empty,
     "----",
     Error::cannotOpenMissingFile},
    {"paste at start", {"paste"}, Text::pasted, Text::empty, Text::empty, "E---"},
    {"load, create",
     {"load", "create"},
     Text::listing,
     Text::listingTable,
     Text::listingLog,
     "-EEE"},
    {"create, cancel keeps the table",
     {"load", "create", "cancel"},
     Text::noFileLoaded,
     Text::listingTable,
     Text::listingLog,
     "-EEE"},
    {"create, missing file keeps the table",
     {"load", "create", "loadMissing"},
     Text::empty,
     Text::listingTable,
     Text::listingLog,
     "-EEE",
     Error::cannotOpenMissingFile},
    {"create, paste", {"load", "create", "paste"}, Text::pasted, Text::empty, Text::empty, "EEEE"},
    {"create, load", {"load", "create", "load"}, Text::listing, Text::empty, Text::empty, "E---"},
    {"create, save, copy",
     {"load", "create", "save", "copy"},
     Text::listing,
     Text::listingTable,
     Text::listingLog,
     "-EEE"},
    {"create, cancelled save",
     {"load", "create", "cancelSave"},
     Text::listing,
     Text::listingTable,
     Text::listingLog,
     "-EEE"},
    {"create, save into a missing folder",
     {"load", "create", "saveMissingFolder"},
     Text::listing,
     Text::listingTable,
     Text::listingLog,
     "-EEE",
     Error::cannotCreateInMissingFolder},
    {"copy, paste gives the table's bytes back",
     {"load", "create", "copy", "pasteCopied"},
     Text::listingTable,
     Text::empty,
     Text::empty,
     "EEEE"},
    {"paste, create, paste, create",
     {"paste", "create", "paste", "create"},
     Text::pasted,
     Text::pastedTable,
     Text::pastedLog,
     "-EEE"},
};

// Opens the window anew for each case, in a folder of its own.
class WindowFixture : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps the folder of one case apart from those of other cases and of
        // test programs running at the same time.
        m_folder = fs::temp_directory_path() / ("brisel-window-" + std::to_string(random()));
        fs::create_directories(m_folder);
        // The clipboard outlives a window, so text copied by an earlier case must go before this
        // one starts.
        brisel::driver::clearClipboard();
        m_form = std::make_unique<TForm1>(Application);
        brisel::driver::showWindow(*m_form);
    }

    // The window goes first, while its folder still exists. Removal takes an error_code so that a
    // folder that cannot be deleted does not throw and fail the case.
    void TearDown() override {
        m_form.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // This only builds the name and creates nothing, so it also serves for files that must be
    // missing.
    std::string path(const char* name) const { return (m_folder / name).string(); }
    // A name in a folder that does not exist, with the system's own separators.
    std::string pathInMissingFolder() const {
        return (m_folder / "missing" / "table.brs").string();
    }

    // The order here is the order of the letters in Case::buttons. B_Results has to stay last,
    // because the test changes the last letter where no results window is available.
    std::string buttons() const {
        std::string states;
        for (const TButton* button :
             {m_form->B_Create, m_form->B_CopyClip, m_form->B_SaveTable, m_form->B_Results})
            states += button->enabled() ? 'E' : '-';
        return states;
    }

    // Runs one command as the user gives it; checks what it writes outside the window.
    void run(const std::string& command) {
        SCOPED_TRACE(command);
        if (command == "load") {
            // The dialog's answer is set before the click, because the click is what asks for the
            // file. The other commands that meet a dialog keep the same order.
            brisel::driver::confirmNextFileDialog(listingFile.string());
            m_form->B_LoadFile->click();
        } else if (command == "loadMissing") {
            brisel::driver::confirmNextFileDialog(path("no such file.txt"));
            m_form->B_LoadFile->click();
        } else if (command == "cancel") {
            brisel::driver::cancelNextFileDialog();
            m_form->B_LoadFile->click();
        } else if (command == "paste") {
            brisel::driver::setClipboardText(pastedText);
            m_form->B_Paste->click();
        } else if (command == "pasteCopied") {
            // Unlike paste, this leaves the clipboard alone, so a copy earlier in the same case
            // supplies the text.
            m_form->B_Paste->click();
        } else if (command == "create") {
            m_form->B_Create->click();
        } else if (command == "save") {
            brisel::driver::confirmNextFileDialog(path("table.brs"));
            m_form->B_SaveTable->click();
            // The file is read in binary mode, so a changed line end would show up here as well as
            // a changed letter.
            EXPECT_EQ(readFile(path("table.brs")), m_form->M_Table->Lines->text());
        } else if (command == "cancelSave") {
            brisel::driver::cancelNextFileDialog();
            m_form->B_SaveTable->click();
            // The folder starts empty, so the file can exist only if something in this case wrote
            // it. For that reason cancelSave cannot follow save within one case.
            EXPECT_FALSE(fs::exists(path("table.brs")));
        } else if (command == "saveMissingFolder") {
            brisel::driver::confirmNextFileDialog(pathInMissingFolder());
            // Nothing is checked here: the error box is compared after the last command, through
            // the case's error field.
            m_form->B_SaveTable->click();
        } else if (command == "copy") {
            m_form->B_CopyClip->click();
            // Other programs read the table decoded from Windows-1252.
            EXPECT_EQ(brisel::driver::clipboardText(),
                      brisel::table::utf8OfWindows1252(m_form->M_Table->Lines->text()));
        } else {
            // FAIL returns from this function only, so the case's remaining commands still run. It
            // also requires the function to return void.
            FAIL() << "unknown command " << command;
        }
    }

    // Holds what the case saves or copies as a file; TearDown deletes it with its contents.
    fs::path m_folder;
    std::unique_ptr<TForm1> m_form;
};

// WindowFixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WindowBehaviour : public WindowFixture, public testing::WithParamInterface<Case> {};

TEST_P(WindowBehaviour, CommandsLeaveTheAreasAndButtonsAsDesigned) {
    const Case& c = GetParam();
    // Made before the first command, so that the boxes raised by any of the commands are counted.
    brisel::driver::ErrorBoxes errors;
    for (const std::string& command : c.commands) run(command);
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), textOf(c.listing));
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), textOf(c.table));
    EXPECT_EQ(std::string(m_form->M_Log->Lines->text()), textOf(c.log));
    // Without a results window on this system, Chart and Export stays disabled.
    std::string expectedButtons = c.buttons;
    // The last letter stands for B_Results: -EEE becomes -EE- here, while E--- stays as it is.
    if (!TResultsWindow::unavailableReason().empty()) expectedButtons.back() = '-';
    EXPECT_EQ(buttons(), expectedButtons);
    // Load File, Paste and Exit are always there.
    EXPECT_TRUE(m_form->B_LoadFile->enabled());
    EXPECT_TRUE(m_form->B_Paste->enabled());
    EXPECT_TRUE(m_form->Button1->enabled());
    // The count is checked in the case without an error too, so an unexpected box fails it. With
    // an error there must be exactly one box, with the full path in its text.
    switch (c.error) {
        case Error::none:
            EXPECT_EQ(errors.count(), 0);
            break;
        case Error::cannotOpenMissingFile:
            EXPECT_EQ(errors.count(), 1);
            EXPECT_EQ(errors.caption(), "Brisel");
            EXPECT_EQ(errors.text(), "Cannot open file " + path("no such file.txt") +
                                         ": No such file or directory.");
            break;
        case Error::cannotCreateInMissingFolder:
            EXPECT_EQ(errors.count(), 1);
            EXPECT_EQ(errors.caption(), "Brisel");
            EXPECT_EQ(errors.text(), "Cannot create file " + pathInMissingFolder() +
                                         ": No such file or directory.");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Window, WindowBehaviour, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes only letters, digits and underscores in a case's
                             // name, so other characters become underscores: "load, create" turns
                             // into load__create. Names must still differ after this change, or
                             // the suite is rejected.
                             std::string name;
                             // The cast is needed because isalnum is undefined for a negative char
                             // other than EOF.
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

// The results window's cases: commands of both windows, then questions about what shows and what
// was written, each with the answer it must get on every backend.
const fs::path twoAnalyses = fs::path(BRISEL_TEST_DATA).make_preferred() / "two-analyses.txt";

// A model-selection section of a table naming `appropriate`, and its header row.
std::string sectionOfTable(const std::string& appropriate) {
    // The text ends with the header row of seven columns, so rows from tableRow can be added right
    // after it and belong to this section.
    return "----------\r\n Model selection criteria.\r\n\r\n Model\tM(o)\tM(h)\r\n"
           " Criteria\t0.6\t1.0\r\n Appropriate model probably is " +
           appropriate +
           "\r\n Suggested estimator\r\n----------\r\nModel\tN\tstandarderror\tlow 95%conf.int.\t"
           "upp 95%conf.int.\tlow likelyhood\tupp likelyhood\r\n";
}

// Builds a row with seven cells, matching the header of sectionOfTable. The second cell can be
// replaced, which lets a case put words where a number belongs.
std::string tableRow(const std::string& label, const std::string& n = "120 ") {
    return label + "\t" + n + "\t4.5\t110 \t130\t109 \t131\r\n";
}

// The tables that a case types into the table area.
std::string typedTable(const std::string& name) {
    // This gives three rows, counted from 0: an estimate row, the note, and a row whose second
    // cell is "about 90". The case for the edited table asks for its cells by these numbers.
    if (name == "edited") {
        return sectionOfTable("M(h)") + tableRow("M(h) of the Monograph.") + "typed note\r\n" +
               tableRow("M(o) of the Monograph.", "about 90");
    }
    // "sections N": N sections of one row each.
    std::string table;
    // For "sections 200" the part after the blank gives 200. A name without a blank is handed to
    // stoi whole, since npos + 1 is 0, and stoi throws if it does not start with a number.
    const int count = std::stoi(name.substr(name.find(' ') + 1));
    // With one row a section, the numbers of rows and sections agree: 200 sections make 200 rows,
    // and their indexes run from 0 to 199.
    for (int k = 0; k < count; ++k) table += sectionOfTable("M(o)") + tableRow("M(o) run.");
    return table;
}

// One row of the results window's table. The questions are asked after the last command, so they
// see the final state and not the steps on the way.
struct ResultsCase {
    const char* name;
    // Commands: "load", "loadAs NAME" (the two analyses under another name), "create", "paste",
    // "type TABLE" (into the table area), "open", "close", "pickRow R", "pickSection S",
    // "save BUTTON NAME" (answering the dialog with NAME in the case's folder), "cancel BUTTON",
    // "copyChart".
    std::vector<std::string> commands;
    // Questions and answers: "open", "rows", "cell R C", "look R C", "summary", "picker",
    // "sections" (the first three), "shown", "offered" (the name the last dialog offered),
    // "file NAME" (the type of what was written there), "errors", "error" (the first box's text,
    // the folder and the system's reason standing as {folder} and {reason}), "clipboard".
    std::vector<std::pair<std::string, std::string>> expected;
};

// Rows, columns and sections count from 0 in commands and questions, but the offered chart names
// count from 1: after pickSection 1 the name ends in chart-2.png. The cases also fix how sections
// are picked: one section has no picker, two or three have tabs and 200 have a list. "offered"
// tells of the last dialog alone, so after three saves it gives the chart's name. That chart is
// saved as "chart" and looked for as chart.png, so the ending must be added on the way.
const ResultsCase resultsCases[] = {
    {"opening shows the rows, the summary and a tab per section",
     {"load", "create", "open"},
     {{"open", "yes"},
      {"rows", "8"},
      {"cell 0 0", "M(o) of the Monograph."},
      {"cell 0 1", "181"},
      {"cell 1 6", ""},
      {"cell 7 0", " Chao, Lee, and Jeng (1992)."},
      {"summary", "8 estimate rows, 2 model-selection sections. Bold: the appropriate model."},
      {"picker", "tabs"},
      {"sections", "Model selection 1; Model selection 2"},
      {"shown", "0"},
      {"look 0 1", ""},
      // Its model, M(th), comes from the listing's line above "See ".
      {"look 2 0", "bold {The appropriate model of its model-selection section}"},
      {"look 2 1", "bold"}}},
    {"picking a row shows its section, picking a section shows it",
     {"load", "create", "open", "pickRow 5"},
     {{"shown", "1"}}},
    {"picking a section",
     {"load", "create", "open", "pickRow 5", "pickSection 0"},
     {{"shown", "0"}}},
    {"an edited table: a note spans the row, a word among numbers is tinted, each with a hint",
     {"paste", "type edited", "open"},
     {{"rows", "3"},
      {"cell 1 0", "typed note"},
      {"look 1 0",
       "tinted spans {Not an estimate row of seven cells: shown as the table holds it}"},
      {"cell 2 1", "about 90"},
      {"look 2 1", "tinted {Not a number: shown as the table holds it}"},
      {"look 2 2", ""},
      {"picker", "none"}}},
    {"many sections are picked from a list",
     {"paste", "type sections 200", "open", "pickSection 150"},
     {{"picker", "list"},
      {"sections", "Model selection 1; Model selection 2; Model selection 3"},
      {"shown", "150"},
      {"rows", "200"}}},
    {"few sections after many get tabs again",
     {"paste", "type sections 200", "open", "type sections 3", "close", "open"},
     {{"picker", "tabs"}, {"shown", "0"}}},
    {"each save offers the listing's name and writes its type",
     {"load", "create", "open", "save Save Workbook... out.xlsx", "save Save CSV... out.csv",
      "pickSection 1", "save Save Chart... chart"},
     {{"offered", "two-analyses-chart-2.png"},
      {"file out.xlsx", "xlsx"},
      {"file out.csv", "csv"},
      {"file chart.png", "png"},
      {"errors", "0"}}},
    {"a listing named .txt keeps its name in what the saves offer",
     {"loadAs .txt", "create", "open", "cancel Save Workbook..."},
     {{"offered", ".txt.xlsx"}}},
    {"a pasted listing offers results",
     {"paste", "type sections 1", "open", "cancel Save CSV..."},
     {{"offered", "results.csv"}}},
    {"a save into a missing folder shows one error and writes nothing",
     {"load", "create", "open", "save Save CSV... missing/out.csv"},
     {{"errors", "1"},
      {"error", "Cannot create file {folder}missing{/}out.csv: {reason}."},
      {"file missing/out.csv", "missing"}}},
    {"a cancelled save writes nothing",
     {"load", "create", "open", "cancel Save Chart..."},
     {{"offered", "two-analyses-chart-1.png"}, {"errors", "0"}}},
    {"Copy Chart puts a picture on the clipboard",
     {"load", "create", "open", "copyChart"},
     {{"clipboard", "picture"}, {"errors", "0"}}},
    {"closed, the window opens again on the next listing",
     {"load", "create", "open", "close", "paste", "type sections 1", "open"},
     {{"open", "yes"}, {"rows", "1"}, {"picker", "none"}}},
};

class ResultsBehaviour : public WindowFixture, public testing::WithParamInterface<ResultsCase> {
protected:
    // Handles the commands of the results cases and passes the rest to run. The first blank ends
    // the verb, so "save Save CSV... out.csv" gives the verb "save" and the rest "Save CSV...
    // out.csv".
    void runResults(const std::string& command) {
        SCOPED_TRACE(command);
        const std::size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        // Without this test a command of one word would get itself as its rest, because npos + 1
        // wraps to 0.
        const std::string rest = space == std::string::npos ? "" : command.substr(space + 1);
        if (verb == "load") {
            // This "load" hides the one in run and takes the listing with two analyses, which the
            // expected rows and sections are written for.
            brisel::driver::confirmNextFileDialog(twoAnalyses.string());
            m_form->B_LoadFile->click();
        } else if (verb == "loadAs") {
            // The listing is copied under the new name because the names offered by later saves
            // are made from the loaded file's name.
            fs::copy_file(twoAnalyses, m_folder / rest);
            brisel::driver::confirmNextFileDialog(path(rest.c_str()));
            m_form->B_LoadFile->click();
        } else if (verb == "paste") {
            brisel::driver::setClipboardText(pastedText);
            m_form->B_Paste->click();
        } else if (verb == "type") {
            // The text goes straight into the area without Create Table, so a case can show tables
            // that the converter would not produce.
            m_form->M_Table->Lines->setText(typedTable(rest));
        } else if (verb == "open") {
            // A table typed after a paste has not been through Create Table, which leaves this
            // button disabled, so it is enabled by hand before the click.
            m_form->B_Results->setEnabled(true);
            m_form->B_Results->click();
            brisel::driver::drawResultsWindow();
        } else if (verb == "close") {
            brisel::driver::closeResultsWindow();
        } else if (verb == "pickRow") {
            brisel::driver::pickResultsRow(std::stoi(rest));
        } else if (verb == "pickSection") {
            brisel::driver::pickResultsSection(std::stoi(rest));
        } else if (verb == "save") {
            // The button's caption ends in "...", then comes the name.
            const std::size_t dots = rest.find("... ");
            // In "Save Workbook... out.xlsx" the dots start at offset 13, so the name starts at
            // 17, after three dots and a blank. The separators are changed to the system's own, as
            // the error text is later searched for that one.
            brisel::driver::confirmNextFileDialog(
                (m_folder / fs::path(rest.substr(dots + 4)).make_preferred()).string());
            // The first 16 characters of that example, "Save Workbook...", are the caption, dots
            // included.
            brisel::driver::pressResultsButton(rest.substr(0, dots + 3));
        } else if (verb == "cancel") {
            brisel::driver::cancelNextFileDialog();
            brisel::driver::pressResultsButton(rest);
        } else if (verb == "copyChart") {
            // An earlier command may have filled the clipboard; emptied here, it can hold a
            // picture only if this press put one there.
            brisel::driver::clearClipboard();
            brisel::driver::pressResultsButton("Copy Chart");
        } else {
            // "create" goes this way, and so does a misspelt verb, which run then reports as
            // unknown.
            run(command);
        }
    }

    // Answers one question as text, so that a single comparison serves them all. The first word
    // picks the kind of answer, and the words after it are read as numbers or a file name where
    // that kind needs them.
    std::string answer(const std::string& question, const brisel::driver::ErrorBoxes& errors) {
        std::istringstream words(question);
        std::string verb;
        words >> verb;
        // The view is fetched anew for each question.
        const brisel::driver::ResultsView view = brisel::driver::resultsView();
        if (verb == "open") return view.open ? "yes" : "no";
        if (verb == "rows") return std::to_string(view.rows.size());
        if (verb == "summary") return view.summary;
        if (verb == "picker") return view.picker;
        if (verb == "shown") return std::to_string(view.shownSection);
        if (verb == "offered") return brisel::driver::lastOfferedName();
        if (verb == "errors") return std::to_string(errors.count());
        if (verb == "clipboard")
            return brisel::driver::clipboardHoldsPicture() ? "picture" : "none";
        if (verb == "sections") {
            std::string names;
            // Three names are enough to check the wording and order, and keep the expected text
            // short when there are 200 sections.
            for (std::size_t k = 0; k < view.sections.size() && k < 3; ++k)
                names += (k ? "; " : "") + view.sections[k];
            return names;
        }
        if (verb == "cell" || verb == "look") {
            // The numbers follow the verb: "cell 7 0" asks for row 7, column 0.
            std::size_t row = 0, column = 0;
            words >> row >> column;
            if (verb == "look")
                return brisel::driver::resultsCellLook(static_cast<int>(row),
                                                       static_cast<int>(column));
            // The column is checked against this row's own length, as rows may differ in length. A
            // cell outside gives a text that no case expects instead of reading past the end.
            if (row >= view.rows.size() || column >= view.rows[row].size()) return "<no cell>";
            return view.rows[row][column];
        }
        if (verb == "file") {
            std::string name;
            // Reading stops at a blank, so a file name in a question cannot contain one.
            words >> name;
            const fs::path file = m_folder / fs::path(name).make_preferred();
            if (!fs::exists(file)) return "missing";
            const std::string bytes = readFile(file);
            // The type is judged by the first bytes and not by the name's ending: an xlsx workbook
            // is a ZIP archive and starts with PK, and a PNG picture starts with its fixed
            // signature. Thus a CSV written under the name out.xlsx would be answered with "csv".
            if (bytes.starts_with("PK\x03\x04")) return "xlsx";
            if (bytes.starts_with("Listing,")) return "csv";
            if (bytes.starts_with("\x89PNG")) return "png";
            return "other";
        }
        if (verb == "error") {
            std::string text = errors.text();
            // Joining an empty name adds a closing separator, so that {folder} stands for the
            // folder together with it and "missing" follows directly.
            const std::string folder = (m_folder / "").string();
            if (text.find(folder) != std::string::npos)
                text.replace(text.find(folder), folder.size(), "{folder}");
            // This has to come after the folder is replaced, or it would hit a separator inside
            // the folder's path. It changes the first one left, so the names in the cases can go
            // one folder deep.
            const std::string separator(1, fs::path::preferred_separator);
            if (text.find(separator) != std::string::npos)
                text.replace(text.find(separator), 1, "{/}");
            // The system's own words for the reason.
            const std::size_t colon = text.find(": ");
            // The reason's wording depends on the system and is cut off: "Cannot create file
            // {folder}missing{/}out.csv: " is kept and "{reason}." is put after it. Searching for
            // a colon with a blank passes over the colon of a drive letter.
            if (colon != std::string::npos) text = text.substr(0, colon + 2) + "{reason}.";
            return text;
        }
        // No case expects this text, so a misspelt question fails its comparison.
        return "<unknown question>";
    }
};

TEST_P(ResultsBehaviour, TheResultsWindowShowsAndSavesAsDesigned) {
    const ResultsCase& c = GetParam();
    brisel::driver::ErrorBoxes errors;
    for (const std::string& command : c.commands) runResults(command);
    // A wrong answer does not stop the loop, so one run shows the failures of the whole case, with
    // the question named in the trace.
    for (const auto& [question, expected] : c.expected) {
        SCOPED_TRACE(question);
        EXPECT_EQ(answer(question, errors), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Window, ResultsBehaviour, testing::ValuesIn(resultsCases),
                         [](const testing::TestParamInfo<ResultsCase>& info) {
                             // The same rule for names as in the first suite: "a listing named
                             // .txt" starts as a_listing_named__txt, with one underscore for the
                             // blank and one for the point.
                             std::string name;
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });
}  // namespace

int main(int argc, char** argv) {
    // GoogleTest takes its own options out of argc and argv here, before the window system is
    // started.
    testing::InitGoogleTest(&argc, argv);
    // A local of main, the application outlives the windows that the fixtures make and destroy
    // during RUN_ALL_TESTS. startApplication has to come before that call, since SetUp opens a
    // window at once.
    TApplication application;
    brisel::driver::startApplication(application);
    return RUN_ALL_TESTS();
}
