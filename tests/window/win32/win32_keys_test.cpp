// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 window's keys beyond the behaviour table: Tab in the design's order, Enter and Space
// on buttons and in text areas, the selection with the focus, the first change after each mark,
// and keys and pastes past the text areas' capacity. Run under Wine on a virtual display; keys
// are handed to the windows as the system hands them on.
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

TEST_F(Win32Window, TabVisitsTheEnabledControlsInTheDesignOrder) {
    struct Case {
        const char* name;
        bool loaded;
        bool backwards;
        std::vector<const TControl*> order;
    };
    const TForm1& f = *m_form;
    const Case cases[] = {
        {"at start",
         false,
         false,
         {f.M_Table, f.B_LoadFile, f.M_Log, f.B_Paste, f.Memo1, f.Button1, f.Memo2, f.M_CapOut}},
        {"at start, Shift+Tab",
         false,
         true,
         {f.Memo2, f.Button1, f.Memo1, f.B_Paste, f.M_Log, f.B_LoadFile, f.M_Table, f.M_CapOut}},
        {"with a listing loaded",
         true,
         false,
         {f.M_Table, f.B_LoadFile, f.B_Create, f.M_Log, f.B_Paste, f.Memo1, f.Button1, f.Memo2,
          f.M_CapOut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_form->B_Create->setEnabled(c.loaded);
        m_form->M_CapOut->setFocus();
        const std::string before(m_form->M_CapOut->Lines->text());
        std::vector<const TControl*> visited;
        for (std::size_t step = 0; step < c.order.size(); ++step) {
            if (c.backwards) {
                Modifiers shift{VK_SHIFT};
                press(VK_TAB);
            } else {
                press(VK_TAB);
            }
            const TControl* focused = nullptr;
            for (const TControl* control : c.order)
                if (control->focused()) focused = control;
            visited.push_back(focused);
        }
        EXPECT_EQ(visited, c.order);
        // Tab left the text areas without typing a tab into them.
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), before);
    }
}

TEST_F(Win32Window, EnterAndSpaceClickTheFocusedButtonOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, bool>> keys;  // key, automatic repeat
        int clicks;
    };
    const Case cases[] = {
        {"Enter", {{VK_RETURN, false}}, 1},
        {"Enter held down", {{VK_RETURN, false}, {VK_RETURN, true}, {VK_RETURN, true}}, 1},
        {"Space", {{VK_SPACE, false}}, 1},
        {"Enter twice", {{VK_RETURN, false}, {VK_RETURN, false}}, 2},
    };
    int clicks = 0;
    m_form->B_Paste->setOnClick([&clicks](TObject*) { ++clicks; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        m_form->B_Paste->setFocus();
        for (const auto& [key, repeat] : c.keys) press(key, repeat);
        EXPECT_EQ(clicks, c.clicks);
        // The focused button, not a default one: Load File was not clicked.
        EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "");
    }
}

TEST_F(Win32Window, EnterStartsALineInATextAreaAndCtrlKeysTypeNothing) {
    m_form->M_Table->setFocus();
    press('A');
    press(VK_RETURN);
    {
        Modifiers control{VK_CONTROL};
        press('B');
        press('Q');
    }
    EXPECT_EQ(std::string(m_form->M_Table->Lines->text()), "a\r\n");
}

TEST_F(Win32Window, TheSelectionShowsOnlyWhileTheAreaHasTheFocus) {
    m_form->M_Table->Lines->setText("table\r\n");
    m_form->M_Table->selectAll();
    m_form->M_Table->setFocus();
    brisel::dialogs::processMessages();
    EXPECT_EQ(sci(m_form->M_Table, SCI_GETSELECTIONHIDDEN), 0);
    m_form->B_LoadFile->setFocus();
    brisel::dialogs::processMessages();
    EXPECT_EQ(sci(m_form->M_Table, SCI_GETSELECTIONHIDDEN), 1);
}

TEST_F(Win32Window, TypingReportsTheFirstChangeAfterEachMark) {
    int reports = 0;
    m_form->M_Table->setOnModified([&reports] { ++reports; });
    m_form->M_Table->setModified(false);
    m_form->M_Table->setFocus();
    press('A');
    press('B');
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(m_form->M_Table->modified());
    m_form->M_Table->setModified(false);
    press('C');
    EXPECT_EQ(reports, 2);
}

TEST_F(Win32Window, KeysAndPastesPastTheCapacityAreRefusedWhole) {
    TMemo::capacity = 8;
    m_form->M_CapOut->Lines->setText("1234567");
    m_form->M_CapOut->setFocus();
    sci(m_form->M_CapOut, SCI_DOCUMENTEND);
    press('A');
    press('B');
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "1234567a");

    brisel::dialogs::MessageBoxes boxes;
    sci(m_form->M_CapOut, SCI_SETSEL, 0, 2);
    putUnicodeText(L"xyz");
    {
        Modifiers control{VK_CONTROL};
        press('V');
    }
    EXPECT_EQ(std::string(m_form->M_CapOut->Lines->text()), "1234567a");
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(toUtf8(boxes.text), "Text exceeds memo capacity.");
}

}  // namespace
