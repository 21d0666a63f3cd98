// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32_dialogs.h"

#include <commctrl.h>
#include <dlgs.h>

#include <deque>
#include <string_view>
#include <utility>

#include "platform/win32/win32_application.h"

namespace brisel::dialogs {

namespace {

// Answers dialogs from inside the modal loops that block the calling thread. A CBT hook notices a
// dialog being activated and queues a step; the message posted with it reaches driverProc once the
// modal loop dispatches it, and the step runs there. File dialogs use up the answers registered
// beforehand, in order, while other dialogs go to the MessageBoxes object that is watching. The
// queues and pointers are shared by the whole file without locking, so the calls belong on the one
// thread that set the hook and created the driver window.
constexpr UINT runLater = WM_APP + 1;
// The timer that looks again whether a box has painted itself.
constexpr UINT_PTR paintTimer = 1;
// Holds the box between two looks at it; the timer takes the handle out, so each look is asked for
// anew.
HWND unpaintedBox = nullptr;

// One entry for each runLater message: later() pushes before it posts, so the step is there when
// its message arrives.
std::deque<std::function<void()>>& steps() {
    static std::deque<std::function<void()>> queue;
    return queue;
}

std::deque<std::function<void(HWND)>>& fileAnswers() {
    static std::deque<std::function<void(HWND)>> answers;
    return answers;
}

// The MessageBoxes constructed last, not owned; while it is null, message boxes are left
// unanswered.
MessageBoxes* watcher = nullptr;

LRESULT CALLBACK driverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == runLater && !steps().empty()) {
        // Taken off the queue before it runs, because a step may open a dialog or call later(),
        // and the nested loop then enters this procedure again.
        const std::function<void()> step = std::move(steps().front());
        steps().pop_front();
        step();
        return 0;
    }
    if (message == WM_TIMER && wParam == paintTimer) {
        // A window timer repeats until it is killed; answer() sets it again if the box still has
        // to paint.
        KillTimer(window, paintTimer);
        const HWND box = std::exchange(unpaintedBox, nullptr);
        if (watcher && IsWindow(box)) watcher->answer(box);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Created on first use as a message-only window, which is never shown or activated and so does not
// disturb the dialogs under test. Its messages go to the thread that made it.
HWND driverWindow() {
    static HWND window = [] {
        WNDCLASSW kind{};
        kind.lpfnWndProc = driverProc;
        kind.hInstance = GetModuleHandleW(nullptr);
        kind.lpszClassName = L"BriselTestDriver";
        RegisterClassW(&kind);
        return CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               kind.hInstance, nullptr);
    }();
    return window;
}

// "#32770" is the window class that Windows gives its dialogs, message boxes and file dialogs
// alike.
bool isDialog(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring_view(name) == L"#32770";
}

// The name box, cmb13, is what tells a file dialog from a message box.
bool isFileDialog(HWND dialog) { return GetDlgItem(dialog, cmb13) != nullptr; }

// Sees every dialog of the thread as it is activated.
LRESULT CALLBACK activations(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        auto window = reinterpret_cast<HWND>(wParam);
        if (isDialog(window)) {
            // An activation uses up one answer; with none queued, the file dialog is left open for
            // whoever else handles it.
            if (isFileDialog(window) && !fileAnswers().empty()) {
                auto answer = std::move(fileAnswers().front());
                fileAnswers().pop_front();
                later([window, answer] { answer(window); });
            } else if (!isFileDialog(window) && watcher) {
                later([window] {
                    // Both are checked again when the step runs, as the watcher or the box may
                    // have gone since it was queued.
                    if (watcher && IsWindow(window)) watcher->answer(window);
                });
            }
        }
    }
    // A nonzero result from a CBT hook would prevent the activation, so the next hook's result is
    // passed on.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void watchActivations() {
    // The static sets the hook once, at the first call, and for the calling thread only.
    static HHOOK hook = SetWindowsHookExW(WH_CBT, activations, nullptr, GetCurrentThreadId());
    (void)hook;
}

std::wstring textOf(HWND window) {
    // The length leaves out the closing NUL, so "table" gets a buffer of 6, of which 5 characters
    // are copied and kept.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

void processMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) break;
        brisel::win32::dispatchMessage(message);
    }
}

void later(std::function<void()> step) {
    steps().push_back(std::move(step));
    PostMessageW(driverWindow(), runLater, 0, 0);
}

void answerNextFileDialog(std::function<void(HWND dialog)> answer) {
    // The hook must be in place before the dialog opens, since activation is what triggers the
    // answer.
    watchActivations();
    fileAnswers().push_back(std::move(answer));
}

std::wstring fileName(HWND dialog) { return textOf(GetDlgItem(dialog, cmb13)); }

void typeFileName(HWND dialog, const std::wstring& name) {
    SetDlgItemTextW(dialog, cmb13, name.c_str());
}

std::vector<std::wstring> listedNames(HWND dialog) {
    // The file list is a list view inside the shell's view window. If either is not found, the
    // count is 0 and no names are returned.
    HWND list = FindWindowExW(FindWindowExW(dialog, nullptr, L"SHELLDLL_DefView", nullptr), nullptr,
                              WC_LISTVIEWW, nullptr);
    std::vector<std::wstring> names;
    const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        wchar_t name[MAX_PATH] = {};
        LVITEMW query{};
        query.pszText = name;
        query.cchTextMax = MAX_PATH;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                     reinterpret_cast<LPARAM>(&query));
        names.emplace_back(name);
    }
    return names;
}

std::vector<std::wstring> fileTypes(HWND dialog) {
    HWND list = GetDlgItem(dialog, cmb1);
    std::vector<std::wstring> types;
    const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        // Room for the NUL that CB_GETLBTEXT writes, dropped again below: "All files (*.*)" takes
        // 16 characters and keeps 15.
        std::wstring type(
            static_cast<std::size_t>(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(type.data()));
        type.resize(type.size() - 1);
        types.push_back(type);
    }
    return types;
}

// Sends the dialog the notification that its button would send, and returns only after the dialog
// has handled it.
void press(HWND dialog, int button) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

MessageBoxes::MessageBoxes() {
    watchActivations();
    watcher = this;
}

MessageBoxes::~MessageBoxes() {
    // An older object that ends later must not unregister a newer one.
    if (watcher == this) watcher = nullptr;
}

// Called first from the hook's step, then from the timer until the box has nothing left to paint.
// Only the first box is recorded, but OK is pressed on each.
void MessageBoxes::answer(HWND box) {
    // Taken at the first look, before any waiting, so that they describe the box as it showed.
    if (m_waits == 0) {
        if (m_count == 0) {
            owner = GetWindow(box, GW_OWNER);
            active = GetActiveWindow() == box;
        }
    }
    // A box paints itself once its loop finds nothing else to do; a timer comes after that.
    const bool waitsForPaint = GetUpdateRect(box, nullptr, FALSE) != FALSE;
    // At most 300 waits of 10 ms, about 3 s; after that the box is answered anyway and painted
    // stays false.
    if (waitsForPaint && m_waits < 300) {
        ++m_waits;
        unpaintedBox = box;
        SetTimer(driverWindow(), paintTimer, 10, nullptr);
        return;
    }
    m_waits = 0;
    // Counted before OK is pressed, because that lets the code that opened the box go on.
    if (++m_count == 1) {
        painted = !waitsForPaint;
        caption = textOf(box);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t kind[16] = {};
            GetClassNameW(child, kind, 16);
            const std::wstring_view name(kind);
            if (name == L"Button" || name == L"BUTTON") {
                if (IsWindowVisible(child)) ++buttons;
            } else if (name == L"Static" || name == L"STATIC") {
                // The type bits are masked out of the style, which also holds unrelated flags. The
                // first static that is not an icon gives the text.
                if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                } else if (text.empty()) {
                    text = textOf(child);
                }
            }
        }
    }
    press(box, IDOK);
}

}  // namespace brisel::dialogs
