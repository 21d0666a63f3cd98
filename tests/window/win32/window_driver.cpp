// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour table's driver on Windows: Windows's own file dialogs and message boxes,
// answered from within their modal loops. A hook sees each dialog as it is activated and posts
// the answer to a window of the driver's, which the dialog's loop then runs: no timers, no
// sleeps.
#include "window_driver.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/win32/win32_control.h"
#include "platform/win32/win32_text.h"
#include "win32_dialogs.h"

using win32Platform::toUtf8;
using win32Platform::toWide;

namespace {

HWND clipboardOwner() {
    static HWND owner =
        CreateWindowExW(0, L"STATIC", L"clipboard of another program", WS_POPUP, 0, 0, 0, 0,
                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return owner;
}

}  // namespace

namespace windowDriver {

void startApplication(TApplication& application) {
    application.initialize();
    application.setTitle("Brisel");
}

void showWindow(TForm& form) {
    form.show();
    HWND window = win32Platform::windowOf(form);
    SetForegroundWindow(window);
    win32Dialogs::processMessages();
}

void confirmNextFileDialog(const std::string& path) {
    win32Dialogs::answerNextFileDialog([path](HWND dialog) {
        win32Dialogs::typeFileName(dialog, toWide(path));
        win32Dialogs::press(dialog, IDOK);
    });
}

void cancelNextFileDialog() {
    win32Dialogs::answerNextFileDialog([](HWND dialog) { win32Dialogs::press(dialog, IDCANCEL); });
}

void setClipboardText(const std::string& text) {
    const std::wstring wide = toWide(text);
    if (!OpenClipboard(clipboardOwner())) return;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

std::string clipboardText() {
    if (!OpenClipboard(clipboardOwner())) return {};
    std::string text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        text = toUtf8(static_cast<const wchar_t*>(GlobalLock(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void clearClipboard() {
    if (!OpenClipboard(clipboardOwner())) return;
    EmptyClipboard();
    CloseClipboard();
}

struct ErrorBoxes::Impl {
    win32Dialogs::MessageBoxes boxes;
};

ErrorBoxes::ErrorBoxes() : m_impl(std::make_unique<Impl>()) {}

ErrorBoxes::~ErrorBoxes() = default;

int ErrorBoxes::count() const { return m_impl->boxes.count(); }

std::string ErrorBoxes::caption() const { return toUtf8(m_impl->boxes.caption); }

std::string ErrorBoxes::text() const { return toUtf8(m_impl->boxes.text); }

}  // namespace windowDriver
