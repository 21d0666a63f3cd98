// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>
// The system headers below need the types that windows.h declares.
#include <commctrl.h>

#include <string>
#include <string_view>

#include "platform/tcontrol.h"

/// What the Win32 backend's files share: text and values turned into Windows's, design pixels
/// turned into the pixels of a window's monitor.
namespace win32Platform {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

/// The window of a control.
inline HWND windowOf(const TControl& control) { return static_cast<HWND>(control.handle()); }

/// The colour of a colour; a system colour is looked up now.
COLORREF toColorRef(TColor color);

/// The dots per inch of the monitor that shows `window`.
UINT dpiOf(HWND window);

/// A length of the 120 ppi design in pixels of a monitor of `dpi` dots per inch, rounded as
/// `fromDesign` rounds: at 96 dpi the same pixels as the Linux build's.
int scaled(int designPixels, UINT dpi);

/// Moves and, where it is too large, shrinks a window with a layout of its own (its proportions
/// kept) into the work area of its owner's monitor, or of its own where it has no owner.
void keepOnScreen(HWND window, HWND owner);

/// The face that stands for a design face on this system: the face itself, or a face of the
/// same kind and metrics ("Microsoft Sans Serif", then "Liberation Sans Narrow" for
/// "MS Sans Serif"; "Liberation Sans" for "Arial"; "Liberation Mono" for "Courier New"), or
/// the one the font mapper picks for the face's kind.
std::wstring faceOnSystem(const std::string& face);

/// A font of the design at `dpi`; the caller deletes it.
HFONT createFont(const TFont& font, UINT dpi);

/// The program's module, which holds its window classes and resources.
HINSTANCE programInstance();

/// The application's hidden window: the clipboard's owner and the timers' target.
HWND applicationWindow();

/// Handles a message taken from the queue as the application's loop does: Tab and the arrow
/// keys move between a form's controls, everything else goes to its window.
void dispatchMessage(MSG& message);

/// The window class of forms.
inline constexpr wchar_t formClassName[] = L"BriselForm";

/// Whether `window` is a results window, which takes Tab between its controls as a form does.
bool isResultsWindow(HWND window);

/// Runs the part of the form's window procedure that belongs to text areas: a notification
/// of a text area's editor. False when `header` comes from no text area.
bool handleMemoNotification(const NMHDR& header);

/// Gives a text area's editor the font of the design.
void setEditorFont(HWND editor, const TFont& font);

/// Lets a file dropped on a text area's editor reach the form's drop handler; a text dropped
/// there still goes into the text.
void takeFileDropsOn(HWND editor);

/// Shows the mouse's moves over a control to the form's hints.
void relayToHints(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

/// Runs a click handler of a button that the user clicked. False when `window` is no button.
bool handleButtonClick(HWND window);

/// Draws a button whose caption has a colour of its own; CDRF_DODEFAULT for the others.
LRESULT drawButton(const NMCUSTOMDRAW& draw);

/// The colour of a label's caption, if it has one.
bool labelCaptionColor(HWND window, COLORREF& color);

}  // namespace win32Platform
