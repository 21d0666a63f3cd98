// SPDX-License-Identifier: GPL-3.0-or-later
// The application: the window classes, the hidden window, the message loop and the error box.
#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "Scintilla.h"
#include "io/command_line.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "win32_application.h"
#include "win32_control.h"
#include "win32_form.h"
#include "win32_text.h"

using namespace brisel::win32;

namespace {

constexpr wchar_t applicationClassName[] = L"BriselApplication";

HWND hiddenWindow = nullptr;

// Why the system refused a window, in its own words where it gives any.
std::string refusal() {
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        error ? FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr)
              : 0;
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    while (!reason.empty() &&
           std::wstring_view(L" .\r\n").find(reason.back()) != std::wstring_view::npos)
        reason.pop_back();
    std::string message = "the system refused to make one (no display or desktop?)";
    if (!reason.empty()) message += ": " + toUtf8(reason);
    return message;
}

void registerClasses() {
    static bool registered = false;
    if (registered) return;
    // Scintilla's classes may be registered only once in a process.
    Scintilla_RegisterClasses(programInstance());
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = TForm::Impl::windowProc;
    form.hInstance = programInstance();
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = formClassName;
    RegisterClassExW(&form);
    WNDCLASSEXW application{};
    application.cbSize = sizeof application;
    application.lpfnWndProc = DefWindowProcW;
    application.hInstance = programInstance();
    application.lpszClassName = applicationClassName;
    RegisterClassExW(&application);
    registered = true;
}

}  // namespace

namespace brisel::win32 {

HWND applicationWindow() { return hiddenWindow; }

namespace {

std::function<void()> clipboardPause;

}  // namespace

bool openClipboard() {
    // Another program may hold the clipboard open for a moment.
    constexpr int attempts = 20;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (OpenClipboard(applicationWindow())) return true;
        if (attempt == attempts) break;
        if (clipboardPause) {
            clipboardPause();
        } else {
            Sleep(10);
        }
    }
    return false;
}

void setClipboardPause(std::function<void()> pause) { clipboardPause = std::move(pause); }

void dispatchMessage(MSG& message) {
    // A window of the program's own classes that holds controls takes Tab, Shift+Tab and the
    // arrow keys between them as a dialog does; the system's dialogs run loops of their own.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    const bool holdsControls =
        root && (GetWindowLongPtrW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) &&
        reinterpret_cast<HINSTANCE>(GetClassLongPtrW(root, GCLP_HMODULE)) == programInstance();
    if (holdsControls && IsDialogMessageW(root, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace brisel::win32

struct TApplication::Impl {
    bool oleStarted = false;
};

TApplication::TApplication() : m_impl(std::make_unique<Impl>()) { Application = this; }

TApplication::~TApplication() {
    m_forms.clear();
    if (hiddenWindow) {
        DestroyWindow(hiddenWindow);
        hiddenWindow = nullptr;
    }
    if (m_impl->oleStarted) OleUninitialize();
    if (Application == this) Application = nullptr;
}

void TApplication::initialize() {
    if (hiddenWindow) return;
    brisel::io::announceRunning();
    // The manifest asks for it too; a program without the manifest (a test) gets it here.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // Dragging text between the areas and dropping files on them.
    m_impl->oleStarted = SUCCEEDED(OleInitialize(nullptr));
    registerClasses();
    hiddenWindow = CreateWindowExW(0, applicationClassName, L"Brisel", WS_POPUP, 0, 0, 0, 0,
                                   nullptr, nullptr, programInstance(), nullptr);
    if (!hiddenWindow) {
        std::fprintf(stderr, "cannot open a window: %s\n", refusal().c_str());
        std::fflush(stderr);
        std::exit(1);
    }
}

bool TApplication::initialized() const { return hiddenWindow != nullptr; }

void TApplication::setTitle(std::string_view title) {
    m_title = title;
    if (hiddenWindow) SetWindowTextW(hiddenWindow, toWide(title).c_str());
}

void TApplication::run() {
    if (m_mainForm) m_mainForm->show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) dispatchMessage(message);
    m_mainForm = nullptr;
    m_forms.clear();
}

void TApplication::terminate() { PostQuitMessage(0); }

void TApplication::showErrorBox(const std::string& text) {
    HWND owner = GetActiveWindow();
    // Else the program's window that was in front last: the results window, when its command
    // failed, rather than the main window behind it.
    if (!owner && m_mainForm && m_mainForm->visible())
        owner = GetLastActivePopup(windowOf(*m_mainForm));
    // Without an owner the box still keeps every window of the program waiting.
    MessageBoxW(owner, toWide(text).c_str(), toWide(m_title).c_str(),
                MB_OK | MB_ICONSTOP | (owner ? 0 : MB_TASKMODAL));
}

void beep() { MessageBeep(MB_OK); }
