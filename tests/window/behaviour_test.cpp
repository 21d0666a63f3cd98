// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's behaviour as one table of cases, written against the platform interface
// only, so that every backend runs the same table through its own driver: load, paste, create,
// save, copy, cancel, the error box, and the step buttons after each command.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "briselmain.h"
#include "table/convert.h"
#include "table/line_ends.h"
#include "table/windows1252.h"
#include "window_driver.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return "<unreadable>";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A listing of odd line ends, several sections and letters above 127 ("\xe4", "\xb1"), which
// the table keeps. Named with the system's own separators, as the user types a name.
const fs::path listingFile = fs::path(BRISEL_TEST_DATA).make_preferred() / "awkward-lines.txt";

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

std::string textOf(Text text) {
    static const std::string fileBytes = readFile(listingFile);
    static const auto listing = brisel::table::convertListing(fileBytes);
    static const auto pasted = brisel::table::convertListing(pastedText);
    switch (text) {
        case Text::empty:
            return {};
        case Text::listing:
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
    return {};
}

// The UTF-8 text that other programs read for Windows-1252 bytes.
std::string utf8OfWindows1252(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        const char16_t unit = brisel::table::unicodeOfWindows1252(static_cast<unsigned char>(byte));
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | (unit >> 6));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (unit >> 12));
            text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return text;
}

// The error box that a case ends with, if any.
enum class Error { none, cannotOpenMissingFile, cannotCreateInMissingFolder };

struct Case {
    const char* name;
    std::vector<std::string> commands;
    Text listing;
    Text table;
    Text log;
    // Create Table, Copy to Clipboard, Save Table, Chart and Export: "E" enabled, "-" disabled.
    const char* buttons;
    Error error = Error::none;
};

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

class WindowBehaviour : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        std::random_device random;
        m_folder = fs::temp_directory_path() / ("brisel-window-" + std::to_string(random()));
        fs::create_directories(m_folder);
        windowDriver::clearClipboard();
        m_form = std::make_unique<TForm1>(Application);
        windowDriver::showWindow(*m_form);
    }

    void TearDown() override {
        m_form.reset();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string path(const char* name) const { return (m_folder / name).string(); }
    // A name in a folder that does not exist, with the system's own separators.
    std::string pathInMissingFolder() const {
        return (m_folder / "missing" / "table.brs").string();
    }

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
            windowDriver::confirmNextFileDialog(listingFile.string());
            m_form->B_LoadFile->click();
        } else if (command == "loadMissing") {
            windowDriver::confirmNextFileDialog(path("no such file.txt"));
            m_form->B_LoadFile->click();
        } else if (command == "cancel") {
            windowDriver::cancelNextFileDialog();
            m_form->B_LoadFile->click();
        } else if (command == "paste") {
            windowDriver::setClipboardText(pastedText);
            m_form->B_Paste->click();
        } else if (command == "pasteCopied") {
            m_form->B_Paste->click();
        } else if (command == "create") {
            m_form->B_Create->click();
        } else if (command == "save") {
            windowDriver::confirmNextFileDialog(path("table.brs"));
            m_form->B_SaveTable->click();
            EXPECT_EQ(readFile(path("table.brs")), m_form->M_Table->Lines->text());
        } else if (command == "cancelSave") {
            windowDriver::cancelNextFileDialog();
            m_form->B_SaveTable->click();
            EXPECT_FALSE(fs::exists(path("table.brs")));
        } else if (command == "saveMissingFolder") {
            windowDriver::confirmNextFileDialog(pathInMissingFolder());
            m_form->B_SaveTable->click();
        } else if (command == "copy") {
            m_form->B_CopyClip->click();
            // Other programs read the table decoded from Windows-1252.
            EXPECT_EQ(windowDriver::clipboardText(),
                      utf8OfWindows1252(m_form->M_Table->Lines->text()));
        } else {
            FAIL() << "unknown command " << command;
        }
    }

    fs::path m_folder;
    std::unique_ptr<TForm1> m_form;
};

TEST_P(WindowBehaviour, CommandsLeaveTheAreasAndButtonsAsDesigned) {
    const Case& c = GetParam();
    windowDriver::ErrorBoxes errors;
    for (const std::string& command : c.commands) run(command);
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), textOf(c.listing));
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), textOf(c.table));
    EXPECT_EQ(std::string(m_form->M_Log->Lines->text()), textOf(c.log));
    // Without a results window on this system, Chart and Export stays disabled.
    std::string expectedButtons = c.buttons;
    if (!TResultsWindow::unavailableReason().empty()) expectedButtons.back() = '-';
    EXPECT_EQ(buttons(), expectedButtons);
    // Load File, Paste and Exit are always there.
    EXPECT_TRUE(m_form->B_LoadFile->enabled());
    EXPECT_TRUE(m_form->B_Paste->enabled());
    EXPECT_TRUE(m_form->Button1->enabled());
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
                             std::string name;
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TApplication application;
    windowDriver::startApplication(application);
    return RUN_ALL_TESTS();
}
