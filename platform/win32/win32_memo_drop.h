// SPDX-License-Identifier: GPL-3.0-or-later
// What is dropped on a text area: files for its form, text for its editor.
#pragma once

#include <windows.h>

#include <functional>

namespace brisel::win32 {

/// Runs an edit of the user's that the text area's capacity refuses whole.
using OneEdit = std::function<void(const std::function<void()>& edit)>;

/// Puts the area's drop target in front of the one Scintilla registered when the editor's window
/// was made: files go to the form as the shell's WM_DROPFILES when the form accepts files (see
/// DragAcceptFiles); text goes to Scintilla's target, as Windows-1252, inside `asOneEdit`.
void takeDropsOn(HWND area, OneEdit asOneEdit);

}  // namespace brisel::win32
