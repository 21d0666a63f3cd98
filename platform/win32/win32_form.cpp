// SPDX-License-Identifier: GPL-3.0-or-later
// The form: its window, the layout of its controls at its monitor's density, their hints, the
// focus it gives back, the file drop; each control's notifications go back to the control.
#include "win32_form.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <exception>
#include <vector>

#include "platform/platform_error.h"
#include "platform/tapplication.h"
#include "platform/window_placement.h"
#include "win32_control.h"
#include "win32_looks.h"
#include "win32_text.h"

using namespace brisel::win32;

namespace {

// Both styles go to CreateWindowExW and to each AdjustWindowRectExForDpi call here, so that the
// computed frame matches the real one. A style given to the window alone would leave the client
// area the wrong size.
constexpr DWORD formStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD formExStyle = WS_EX_CONTROLPARENT;

// These messages carry client coordinates in lParam, which relayToHints maps to the form.
// WM_MOUSEWHEEL carries screen coordinates, so it could not simply be added.
bool isMouseMessage(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_MBUTTONDOWN ||
           message == WM_MBUTTONUP;
}

RECT rectIn(HWND parent, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A null source window means screen coordinates. The count is 2 because a RECT is mapped as
    // its two corner points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The tooltip knows a tool by the pair of hwnd and uId. With the control's own identifier as uId,
// adding, moving and deleting all name the same tool, but the control's window must still exist
// when this is called.
TTTOOLINFOW toolOf(HWND form, HWND control) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form;
    tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    return tool;
}

// The first local file of a drop, UTF-8; empty when there is none.
std::string firstFile(HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return {};
    // Without a buffer the call returns the length less the NUL, hence the extra place. For
    // "C:\a.brs" that is 8, so 9 places are made, and resizing to the 8 characters copied drops
    // the NUL again.
    std::wstring path(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    return toUtf8(path);
}

// Shows the mouse's moves over a control that has a hint to the form's tooltip: the tools are
// places on the form, and the control's own messages would not reach it.
LRESULT CALLBACK relayToHints(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                              UINT_PTR /*id*/, DWORD_PTR data) {
    // The procedure and the id 0 together name the subclass, so they must match those that
    // applyHint passed.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(control, relayToHints, 0);
    if (isMouseMessage(message)) {
        auto& form = *reinterpret_cast<TForm::Impl*>(data);
        // The signed macros matter: while a control has captured the mouse, a point left of it or
        // above it is negative.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        MapWindowPoints(control, form.window, &point, 1);
        // The message is addressed to the form, because the form is the window the tools are
        // registered under.
        MSG relayed{form.window, message, wParam, MAKELPARAM(point.x, point.y), 0, {}};
        SendMessageW(form.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    // Relayed or not, the message still reaches the control, so a hint takes no click or move away
    // from it.
    return DefSubclassProc(control, message, wParam, lParam);
}

// What these messages share is the control's window in lParam and a brush as the answer, which
// lets handle reflect them all in one way.
bool isColorMessage(UINT message) {
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ||
           message == WM_CTLCOLORBTN || message == WM_CTLCOLORSCROLLBAR ||
           message == WM_CTLCOLORSTATIC;
}

}  // namespace

TForm::Impl::~Impl() {
    for (auto& [control, look] : looks) {
        if (look.fontHandle) DeleteObject(look.fontHandle);
    }
    // The members still exist here, so messages sent while the window is being destroyed can still
    // be handled. The tooltip is owned by this window and goes with it.
    if (window) DestroyWindow(window);
}

TForm::Impl* TForm::Impl::of(HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    wchar_t className[32] = {};
    // The class is compared before the user data is read, since another program part's window
    // could keep anything there. A null window, a foreign root and a form that has not yet had
    // WM_NCCREATE all give null.
    if (!root || !GetClassNameW(root, className, 32) ||
        std::wstring_view(className) != formClassName)
        return nullptr;
    return reinterpret_cast<Impl*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

HWND TForm::Impl::makeControl(const wchar_t* className, DWORD style, DWORD exStyle) {
    // For a child window the menu parameter carries the identifier. The counter only goes up, so
    // an identifier is not used twice on one form, which the hints rely on.
    const auto id = static_cast<INT_PTR>(nextControlId++);
    HWND control =
        CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window,
                        reinterpret_cast<HMENU>(id), programInstance(), nullptr);
    if (!control) throw PlatformError("Cannot create a control of the window");
    // This makes an empty look, without which look, place, applyFont and applyHint would throw
    // from looks.at. Notifications sent during the creation itself find no entry yet and get
    // Windows's default handling.
    looks[control];
    return control;
}

// Call this before destroying the control's window, as TLabel's destructor does: the tool is found
// by an identifier read from that window. A control that is not in the map is ignored.
void TForm::Impl::removeControl(HWND control) {
    auto found = looks.find(control);
    if (found == looks.end()) return;
    if (tooltip) {
        TTTOOLINFOW tool = toolOf(window, control);
        SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Windows may give the same handle to a later window, which would otherwise receive the focus
    // on activation.
    if (lastFocus == control) lastFocus = nullptr;
    if (found->second.fontHandle) DeleteObject(found->second.fontHandle);
    looks.erase(found);
}

void TForm::Impl::place(HWND control) {
    const ControlLook& look = looks.at(control);
    int width = scaled(look.width, layoutDpi);
    int height = scaled(look.height, layoutDpi);
    // The size comes from the caption in the control's current font, so a change of either calls
    // for place again. The design width and height are not used here.
    if (look.fitsCaption) {
        const int length = GetWindowTextLengthW(control);
        std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(control, caption.data(), length + 1);
        HDC context = GetDC(control);
        HGDIOBJ old = SelectObject(context, look.fontHandle ? static_cast<HGDIOBJ>(look.fontHandle)
                                                            : GetStockObject(DEFAULT_GUI_FONT));
        RECT extent{};
        // DT_NOPREFIX matches the label's SS_NOPREFIX: an "&" is drawn, so it must be measured
        // too. DT_CALCRECT draws nothing and only fills the rectangle, whose left and top stay 0.
        DrawTextW(context, caption.c_str(), length, &extent,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(context, old);
        ReleaseDC(control, context);
        width = extent.right;
        height = extent.bottom;
    }
    SetWindowPos(control, nullptr, scaled(look.left, layoutDpi), scaled(look.top, layoutDpi), width,
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The tool's rectangle is fixed in form coordinates and does not follow the control, so it is
    // renewed after the move.
    if (tooltip && !look.hint.empty()) {
        TTTOOLINFOW tool = toolOf(window, control);
        tool.rect = rectIn(window, control);
        SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TForm::Impl::applyFont(HWND control) {
    ControlLook& look = looks.at(control);
    if (!look.font) return;
    DesignFont design{*look.font, layoutDpi, dpi};
    // The control is first offered the design font, and a nonzero answer means that it has dealt
    // with it. The structure lies on this stack, so its address is valid only during the call.
    if (SendMessageW(control, takeDesignFont, 0, reinterpret_cast<LPARAM>(&design))) return;
    HFONT font = createFont(*look.font, layoutDpi);
    // The control draws with the old font until it receives the new one, so the old one is deleted
    // afterwards. WM_SETFONT leaves ownership with the look.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (look.fontHandle) DeleteObject(look.fontHandle);
    look.fontHandle = font;
    if (look.fitsCaption) place(control);
}

void TForm::Impl::applyHint(HWND control) {
    const ControlLook& look = looks.at(control);
    if (!tooltip) {
        // One tooltip serves the whole form and is made at the first hint that has text. If it
        // cannot be made, the form works without hints and a later call tries again.
        if (look.hint.empty()) return;
        tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                  programInstance(), nullptr);
        if (!tooltip) return;
    }
    TTTOOLINFOW tool = toolOf(window, control);
    // Deleting first keeps a changed hint from leaving two tools for one control. When the hint is
    // now empty, the deletion is all that is needed.
    SendMessageW(tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (look.hint.empty()) return;
    // Setting the same procedure and id again only renews the data, so repeated hints do not stack
    // subclasses.
    SetWindowSubclass(control, relayToHints, 0, reinterpret_cast<DWORD_PTR>(this));
    // The tool is a place on the form rather than the control's window: a disabled control
    // gets no mouse messages, its form does, and its hint shows all the same.
    std::wstring text = toWide(look.hint);
    // TTF_SUBCLASS lets the tooltip watch the form's own messages, which covers disabled controls;
    // relayToHints covers the enabled ones.
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = rectIn(window, control);
    tool.lpszText = text.data();
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::Impl::layOut() {
    if (clientSize) {
        RECT frame{0, 0, scaled(clientSize->cx, layoutDpi), scaled(clientSize->cy, layoutDpi)};
        // The client area follows layoutDpi but the frame follows dpi, because Windows draws
        // borders and caption at the monitor's density. A design width of 1000 at a layout density
        // of 96 gives 800 pixels, plus the frame.
        AdjustWindowRectExForDpi(&frame, formStyle, FALSE, formExStyle, dpi);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    for (auto& [control, look] : looks) {
        // The font comes before the place, since a control that fits its caption is measured with
        // it.
        applyFont(control);
        place(control);
    }
}

void TForm::Impl::fitOnScreen(HMONITOR monitor, POINT wanted) {
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    // Without a client size there is no design to fit, so the window stays where it is.
    if (!clientSize || !GetMonitorInfoW(monitor, &screen)) return;
    RECT frame{};
    // Adjusting an empty rectangle yields just the thickness of borders and caption.
    AdjustWindowRectExForDpi(&frame, formStyle, FALSE, formExStyle, dpi);
    const RECT& work = screen.rcWork;
    // The request takes dpi rather than layoutDpi, so a layout reduced earlier can grow again
    // where there is room.
    brisel::placement::Request request{
        {clientSize->cx, clientSize->cy},
        static_cast<int>(dpi),
        {frame.right - frame.left, frame.bottom - frame.top},
        static_cast<int>(wanted.x),
        static_cast<int>(wanted.y),
        {work.left, work.top, work.right - work.left, work.bottom - work.top}};
    const brisel::placement::Placement placement = brisel::placement::place(request);
    const auto density = static_cast<UINT>(placement.layoutDensity);
    // Laying out changes the window's size, so it precedes the final move, which sets only the
    // corner.
    if (density != layoutDpi) {
        layoutDpi = density;
        layOut();
    }
    SetWindowPos(window, nullptr, placement.frame.left, placement.frame.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<LRESULT> TForm::Impl::reflect(HWND control, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    // No value means "not one of ours", which differs from a control's answer of 0. A menu's
    // WM_COMMAND has no control window and ends here too.
    if (!looks.contains(control)) return std::nullopt;
    return SendMessageW(control, reflected(message), wParam, lParam);
}

LRESULT CALLBACK TForm::Impl::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is stored at the first message that brings it; earlier ones go to
    // DefWindowProcW. WM_NCCREATE then continues through handle to the default procedure, whose
    // nonzero answer lets the creation go on.
    if (message == WM_NCCREATE) {
        auto* impl = static_cast<Impl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        impl->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    }
    auto* impl = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!impl) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return impl->handle(message, wParam, lParam);
    } catch (const std::exception&) {
        // No error may cross the system's code; the handlers show their own.
        beep();
        return 0;
    }
}

LRESULT TForm::Impl::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (isColorMessage(message)) {
        // A control that takes no colour of its own answers 0: Windows's colours then.
        const auto answer = reflect(reinterpret_cast<HWND>(lParam), message, wParam, lParam);
        if (answer && *answer) return *answer;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_COMMAND:
            if (const auto answer =
                    reflect(reinterpret_cast<HWND>(lParam), message, wParam, lParam))
                return *answer;
            break;
        case WM_NOTIFY:
            if (const auto answer = reflect(reinterpret_cast<const NMHDR*>(lParam)->hwndFrom,
                                            message, wParam, lParam))
                return *answer;
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                // The form itself is not a child, so when it holds the focus the control
                // remembered earlier is kept.
                if (focus && IsChild(window, focus)) lastFocus = focus;
            } else {
                // Back to the control that had the focus, else to the first in the tab order.
                HWND target = lastFocus;
                if (!target || !IsWindow(target) || !IsWindowEnabled(target))
                    target = GetNextDlgTabItem(window, nullptr, FALSE);
                if (target) SetFocus(target);
            }
            // DefWindowProcW would put the focus on the form itself, undoing the choice made
            // above.
            return 0;
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wParam);
            const std::string path = onFileDrop ? firstFile(drop) : std::string();
            // This frees the drop's memory, so the path is copied before it and the handler runs
            // after it.
            DragFinish(drop);
            if (!path.empty()) runShowingErrors([this, &path] { onFileDrop(path); });
            return 0;
        }
        case WM_DPICHANGED: {
            // Both densities start again from the new monitor's; fitOnScreen lowers layoutDpi if
            // the design does not fit. The suggested corner is kept, while layOut replaces the
            // suggested size once a client size is set.
            dpi = layoutDpi = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            layOut();
            fitOnScreen(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST),
                        POINT{suggested->left, suggested->top});
            return 0;
        }
        case WM_CLOSE:
            // The window goes with its form; closing the main window ends the program.
            ShowWindow(window, SW_HIDE);
            if (Application && Application->mainForm() == &form) PostQuitMessage(0);
            // The default handling would destroy the window, while the form and its controls still
            // use their handles.
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The Impl is built before the window, because its address travels through CreateWindowExW to
// WM_NCCREATE, where windowProc stores it and sets its window member.
TForm::TForm(TApplication* /*owner*/, std::string_view name)
    : TControl(nullptr, name), m_impl(std::make_unique<Impl>(*this)) {
    HWND window = CreateWindowExW(formExStyle, formClassName, L"", formStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  programInstance(), m_impl.get());
    if (!window) throw PlatformError("Cannot create the window " + std::string(name));
    m_impl->dpi = m_impl->layoutDpi = dpiOf(window);
    setHandle(window);
}

// TLabel's destructor finds the Impl through the form's window to remove itself, so both must
// outlive the components. m_impl is released only after this body.
TForm::~TForm() {
    // The controls go before the window that holds them.
    destroyComponents();
}

void TForm::setCaption(std::string_view caption) {
    SetWindowTextW(m_impl->window, toWide(caption).c_str());
}

void TForm::setIcon(std::string_view name) {
    const std::wstring resource = toWide(name);
    for (const auto& [size, which] : {std::pair{SM_CXICON, ICON_BIG}, {SM_CXSMICON, ICON_SMALL}}) {
        const int pixels = GetSystemMetricsForDpi(size, m_impl->dpi);
        auto* icon = static_cast<HICON>(
            LoadImageW(programInstance(), resource.c_str(), IMAGE_ICON, pixels, pixels, LR_SHARED));
        if (icon) SendMessageW(m_impl->window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
    }
}

void TForm::setClientSize(int width, int height) {
    m_impl->clientSize = SIZE{width, height};
    m_impl->layOut();
}

// The position is kept for show, which applies it to the monitor with the mouse; the move made
// here counts from the origin of the screen coordinates.
void TForm::setScreenPosition(int left, int top) {
    m_impl->screenPosition = POINT{left, top};
    SetWindowPos(m_impl->window, nullptr, scaled(left, m_impl->dpi), scaled(top, m_impl->dpi), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::setTabOrder(std::initializer_list<TControl*> controls) {
    // Tab visits a form's controls in the order of their windows.
    HWND previous = HWND_TOP;
    for (const TControl* control : controls) {
        HWND window = windowOf(*control);
        // WS_TABSTOP is also what lets GetNextDlgTabItem find a control when the form is
        // activated.
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_TABSTOP);
        // Each window goes directly behind the previous one: for a, b, c the first goes to the
        // top, b under a, c under b.
        SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = window;
    }
}

void TForm::setOnFileDrop(std::function<void(const std::string& path)> handler) {
    m_impl->onFileDrop = std::move(handler);
    // The text areas' drop targets hand files on to a form that accepts them.
    DragAcceptFiles(m_impl->window, TRUE);
}

void TForm::show() {
    // A form already visible keeps the place the user gave it.
    if (!IsWindowVisible(m_impl->window)) {
        // On the monitor with the mouse, at the design's place on it.
        POINT mouse{};
        GetCursorPos(&mouse);
        const HMONITOR monitor = MonitorFromPoint(mouse, MONITOR_DEFAULTTOPRIMARY);
        MONITORINFO screen{};
        screen.cbSize = sizeof screen;
        GetMonitorInfoW(monitor, &screen);
        const POINT design = m_impl->screenPosition.value_or(POINT{});
        // With a monitor starting at 1920 and a design place of 60, a density of 96 gives 1920 +
        // 48 = 1968. This may lie under a taskbar, so fitOnScreen works with the work area.
        m_impl->fitOnScreen(monitor, POINT{screen.rcMonitor.left + scaled(design.x, m_impl->dpi),
                                           screen.rcMonitor.top + scaled(design.y, m_impl->dpi)});
    }
    ShowWindow(m_impl->window, SW_SHOW);
    UpdateWindow(m_impl->window);
}

// Sending the message takes the same path as the user's close button, and the form is hidden on
// return.
void TForm::close() { SendMessageW(m_impl->window, WM_CLOSE, 0, 0); }

bool TForm::visible() const { return IsWindowVisible(m_impl->window) != FALSE; }
