// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 window's boxes and Windows's own file dialogs: the error box, failed saves and loads,
// the save dialog's patterns and names as typed, the file types named, the file loaded last
// offered. Run under Wine on a virtual display.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Scintilla.h"
#include "briselmain.h"
#include "platform/win32/win32_application.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"
#include "win32_window_fixture.h"
#include "window_driver.h"

namespace {

using namespace brisel::win32probe;
using brisel::win32::toUtf8;
using brisel::win32::toWide;
using brisel::win32::windowOf;

// Clicks the form's load and save buttons and checks the boxes shown and the files left behind. A
// click does not return until its dialog closes, so each test registers the answer first and
// clicks afterwards. Error boxes are answered and recorded by a MessageBoxes object, which must be
// alive during the click. Tests that save first load a listing, and readFile then gives the bytes
// on disk unchanged, or an empty string for a file that cannot be opened.
std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(Win32Window, TheErrorBoxHasTheTitleAStopIconAndOneButton) {
    brisel::dialogs::MessageBoxes boxes;
    brisel::driver::confirmNextFileDialog((m_folder / "missing.txt").string());
    m_form->B_LoadFile->click();
    // Asserted, because the fields compared below are filled in only when a box was seen.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(toUtf8(boxes.caption), "Brisel");
    EXPECT_EQ(toUtf8(boxes.text), "Cannot open file " + (m_folder / "missing.txt").string() +
                                      ": No such file or directory.");
    // Handles can be compared here: system icons loaded without an instance are shared, so each
    // load gives the same one.
    EXPECT_EQ(boxes.icon, LoadIconW(nullptr, IDI_HAND));
    EXPECT_EQ(boxes.buttons, 1);
}

// Runs each way of failing through the real dialog and expects exactly one box, made of the
// action, the full path and the reason. At the end both protected files must still hold their old
// content.
TEST_F(Win32Window, FailedSavesAndLoadsSayWhy) {
    loadAndCreate(write("listing.txt", "listing\r\n"));
    // The content "kept" shows at the end whether a failed save emptied or overwrote the file.
    write("held.brs", "kept");
    write("read-only.brs", "kept");
    SetFileAttributesW((m_folder / "read-only.brs").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
    // Another program holding the file open without sharing it, as Excel holds a workbook.
    HANDLE held =
        CreateFileW((m_folder / "held.brs").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // If the file were not held, the "open in another program" cases would test nothing.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The name is relative to the test's folder, and the button decides which start the message
    // has: "held.brs" is expected as "Cannot create file" on saving and "Cannot open file" on
    // loading.
    struct Case {
        const char* name;
        TButton* button;
        std::string message;  // after the full path
    };
    const Case cases[] = {
        {"held.brs", m_form->B_SaveTable, ": it is open in another program."},
        {"read-only.brs", m_form->B_SaveTable, ": it is read-only."},
        {"missing\\table.brs", m_form->B_SaveTable, ": No such file or directory."},
        {"nul.brs", m_form->B_SaveTable, ": the name is reserved for a device."},
        {"held.brs", m_form->B_LoadFile, ": it is open in another program."},
        {"missing.txt", m_form->B_LoadFile, ": No such file or directory."},
    };
    for (const Case& c : cases) {
        const std::string path = (m_folder / c.name).string();
        SCOPED_TRACE(c.button->name() + " " + path);
        // A new object for each case, so that the count starts at 0 and the text is that of this
        // case's box.
        brisel::dialogs::MessageBoxes boxes;
        brisel::driver::confirmNextFileDialog(path);
        c.button->click();
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(toUtf8(boxes.text),
                  std::string(c.button == m_form->B_SaveTable ? "Cannot create file "
                                                              : "Cannot open file ") +
                      path + c.message);
        // The load emptied the listing area; the next save needs a table, which stays.
        if (c.button == m_form->B_LoadFile) loadAndCreate(m_folder / "listing.txt");
    }
    // Closed before the file is read back, since a share mode of 0 refuses every other open,
    // including the test's own.
    CloseHandle(held);
    // Windows does not delete a read-only file, so the attribute is taken off again.
    SetFileAttributesW((m_folder / "read-only.brs").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readFile(m_folder / "held.brs"), "kept");
    EXPECT_EQ(readFile(m_folder / "read-only.brs"), "kept");
}

// Answers a single save dialog in three rounds: a folder with a pattern, another pattern, then a
// plain name. The first two must only filter the list and leave the dialog open; the third closes
// it and writes the file.
TEST_F(Win32Window, TheSaveDialogFiltersByThePatternAndWritesTheNameAsTyped) {
    write("a.brs", "a");
    write("b.brs", "b");
    write("c.txt", "c");
    fs::create_directory(m_folder / "folder");
    loadAndCreate(write("listing.txt", "listing\r\n"));

    // The steps below fill these by reference, which holds because click() returns only after the
    // last step has closed the dialog.
    std::wstring offered;
    std::vector<std::wstring> listedFirst;
    std::vector<std::wstring> listedAfterPattern;
    bool stayedOpen = false;
    brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
        offered = brisel::dialogs::fileName(dialog);
        // Into the test's folder, where the pattern then lists what it matches.
        brisel::dialogs::typeFileName(dialog, (m_folder / "*.brs").wstring());
        brisel::dialogs::press(dialog, IDOK);
        // Queued instead of run at once, so that the dialog's loop can first handle what the new
        // pattern has put in the queue. The handle is captured by value, because the callback that
        // received it has returned by the time the step runs.
        brisel::dialogs::later([&, dialog] {
            listedFirst = brisel::dialogs::listedNames(dialog);
            brisel::dialogs::typeFileName(dialog, L"*.txt");
            brisel::dialogs::press(dialog, IDOK);
            brisel::dialogs::later([&, dialog] {
                // Looked at before the next name is typed, as that one closes the dialog.
                stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
                listedAfterPattern = brisel::dialogs::listedNames(dialog);
                brisel::dialogs::typeFileName(dialog, L"table");
                brisel::dialogs::press(dialog, IDOK);
            });
        });
    });
    m_form->B_SaveTable->click();
    EXPECT_EQ(offered, L"*.brs");
    // Folders are listed whatever the pattern, and before the files; c.txt and listing.txt do not
    // match *.brs.
    EXPECT_EQ(listedFirst, (std::vector<std::wstring>{L"folder", L"a.brs", L"b.brs"}));
    EXPECT_TRUE(stayedOpen);
    // The file listing.txt is there because the test itself wrote it for loadAndCreate.
    EXPECT_EQ(listedAfterPattern, (std::vector<std::wstring>{L"folder", L"c.txt", L"listing.txt"}));
    // The name as typed, with no extension added; no file named after a pattern.
    EXPECT_EQ(readFile(m_folder / "table"), std::string(m_form->M_Table->Lines->text()));
    // The patterns were typed into a save dialog, so a file with such a name would mean that one
    // was taken literally.
    EXPECT_FALSE(fs::exists(m_folder / "*.brs"));
    EXPECT_FALSE(fs::exists(m_folder / "table.brs"));
}

// Reads the type list from inside each dialog and cancels, so nothing is loaded or saved. The
// listing is loaded first because saving needs a table.
TEST_F(Win32Window, BothFileDialogsNameTheirFileTypes) {
    loadAndCreate(write("listing.txt", "listing\r\n"));
    struct Dialog {
        TButton* button;
        std::vector<std::wstring> types;
    };
    const Dialog dialogs[] = {
        {m_form->B_LoadFile, {L"All files (*.*)"}},
        {m_form->B_SaveTable, {L"Tables of estimates (*.brs)", L"All files (*.*)"}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.button->name());
        // Fresh for each dialog; if the answer never ran, it would stay empty and the comparison
        // would fail.
        std::vector<std::wstring> types;
        brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
            types = brisel::dialogs::fileTypes(dialog);
            brisel::dialogs::press(dialog, IDCANCEL);
        });
        d.button->click();
        EXPECT_EQ(types, d.types);
    }
}

// Loads a file through the dialog, then opens the dialog again only to read the name it offers.
TEST_F(Win32Window, TheOpenDialogOffersTheFileLoadedLast) {
    const fs::path listing = write("listing.txt", "listing\r\n");
    brisel::driver::confirmNextFileDialog(listing.string());
    m_form->B_LoadFile->click();
    std::wstring offered;
    brisel::dialogs::answerNextFileDialog([&](HWND dialog) {
        offered = brisel::dialogs::fileName(dialog);
        brisel::dialogs::press(dialog, IDCANCEL);
    });
    m_form->B_LoadFile->click();
    // The dialog shows the name in the folder that it opened in.
    EXPECT_EQ(offered, L"listing.txt");
    // Cancelling is not without effect: the listing loaded before is replaced by this message.
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "No File loaded!!\r\n");
}

}  // namespace
