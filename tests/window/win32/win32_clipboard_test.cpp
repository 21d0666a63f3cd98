// SPDX-License-Identifier: GPL-3.0-or-later
// What other programs hand the Win32 window: Windows's clipboard formats both ways, Brisel's own
// clipboard block, and files dropped on the form and on a text area. Run under Wine on a
// virtual display; drops are handed to the windows as the system hands them on.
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

std::wstring unicodeText() {
    if (!OpenClipboard(otherProgram())) return L"<closed>";
    std::wstring text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

// Brisel's own format: the bytes' length, then the bytes.
UINT bytesFormat() { return RegisterClipboardFormatW(L"Brisel bytes"); }

TEST_F(Win32Window, ClipboardKeysUseWindows1252BothWays) {
    // Copy: Unicode decoded from Windows-1252 for other programs, the bytes for Brisel.
    const std::string bytes = "\x80\x81\x9f caf\xe9\r\n";
    m_form->M_Table->Lines->setText(bytes);
    m_form->M_Table->setFocus();
    m_form->M_Table->selectAll();
    {
        Modifiers control{VK_CONTROL};
        press('C');
    }
    EXPECT_EQ(unicodeText(), L"\u20ac\u0081\u0178 caf\u00e9\r\n");
    m_form->M_Log->setFocus();
    {
        Modifiers control{VK_CONTROL};
        press('V');
    }
    EXPECT_EQ(std::string(m_form->M_Log->Lines->text()), bytes);

    // Paste from another program: "?" for what Windows-1252 lacks, never a look-alike.
    struct Case {
        const char* name;
        std::wstring text;
        std::string bytes;
        std::initializer_list<int> keys;
        UINT key;
    };
    const Case cases[] = {
        {"Ctrl+V", L"\u0142\u20ac\u00e9", "?\x80\xe9", {VK_CONTROL}, 'V'},
        {"Shift+Insert", L"a\U0001F600b", "a?b", {VK_SHIFT}, VK_INSERT},
        {"Ctrl+V of lone surrogates",
         std::wstring{L'x', wchar_t(0xDC00), L'y'},
         "x?y",
         {VK_CONTROL},
         'V'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form->M_CapOut->clear();
        m_form->M_CapOut->setFocus();
        putUnicodeText(c.text);
        {
            Modifiers held(c.keys);
            press(c.key);
        }
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), c.bytes);
    }

    // Cut: the selection goes to the clipboard and out of the area.
    m_form->M_CapOut->Lines->setText("cut me");
    m_form->M_CapOut->setFocus();
    m_form->M_CapOut->selectAll();
    {
        Modifiers control{VK_CONTROL};
        press('X');
    }
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "");
    EXPECT_EQ(unicodeText(), L"cut me");
}

TEST_F(Win32Window, BriselsOwnClipboardBlockIsReadByItsLengthNotItsSize) {
    struct Case {
        const char* name;
        std::string stored;    // what the block holds after its length
        std::uint64_t length;  // the length written in front
        std::size_t spare;     // bytes the block has beyond them
        std::string pasted;
    };
    const Case cases[] = {
        {"a block larger than its bytes", std::string("a\0b\x81", 4), 4, 13,
         std::string("a\0b\x81", 4)},
        {"an empty text", "", 0, 7, ""},
        // A length past the block's end is no block of Brisel's: the Unicode text is taken.
        {"a length past the block", "abc", 1000, 0, "unicode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenClipboard(otherProgram()));
        EmptyClipboard();
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8 + c.stored.size() + c.spare);
        auto* at = static_cast<char*>(GlobalLock(block));
        std::memset(at, 'Z', 8 + c.stored.size() + c.spare);
        std::memcpy(at, &c.length, 8);
        std::memcpy(at + 8, c.stored.data(), c.stored.size());
        GlobalUnlock(block);
        SetClipboardData(bytesFormat(), block);
        HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, sizeof L"unicode");
        std::memcpy(GlobalLock(unicode), L"unicode", sizeof L"unicode");
        GlobalUnlock(unicode);
        SetClipboardData(CF_UNICODETEXT, unicode);
        CloseClipboard();
        m_form->B_Paste->click();
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), c.pasted);
    }
}

TEST_F(Win32Window, DroppedFilesLoadTheFirstOneOnTheFormAndOnATextArea) {
    const fs::path first = write("first.txt", "first\r\n");
    const fs::path second = write("second.txt", "second\r\n");
    // The drop's block as the shell makes it: the names, each ended by a NUL, then a NUL.
    const std::wstring names = first.wstring() + L'\0' + second.wstring() + L'\0' + L'\0';
    const auto dropBlock = [&] {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DROPFILES) + names.size() * 2);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
        *drop = DROPFILES{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
        std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
                    names.size() * 2);
        GlobalUnlock(block);
        return block;
    };

    // From a program that sends the old message.
    SendMessageW(windowOf(*m_form), WM_DROPFILES, reinterpret_cast<WPARAM>(dropBlock()), 0);
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "first\r\n");
    EXPECT_TRUE(m_form->B_Create->enabled());

    // From Explorer, through the drop target of a text area.
    m_form->M_CapOut->clear();
    ASSERT_TRUE(OpenClipboard(otherProgram()));
    EmptyClipboard();
    SetClipboardData(CF_HDROP, dropBlock());
    CloseClipboard();
    IDataObject* data = nullptr;
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    auto* target =
        static_cast<IDropTarget*>(GetPropW(windowOf(*m_form->M_Table), L"OleDropTargetInterface"));
    ASSERT_NE(target, nullptr);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    RECT area{};
    GetWindowRect(windowOf(*m_form->M_Table), &area);
    const POINTL point{area.left + 20, area.top + 20};
    EXPECT_EQ(target->DragEnter(data, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
    data->Release();
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "first\r\n");
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "");

    // Text dropped on an area still goes into it, as Windows-1252 with "?" for what it lacks.
    putUnicodeText(L"dropped \u0142\u20ac");
    ASSERT_EQ(OleGetClipboard(&data), S_OK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(data, 0, point, &effect), S_OK);
    EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
    data->Release();
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "dropped ?\x80");
}

}  // namespace
