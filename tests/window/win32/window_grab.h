// SPDX-License-Identifier: GPL-3.0-or-later
// What the Wine programs that show the real windows and grab them share: the main window with
// a listing's table created, the results window opened from it, and their pictures.
#pragma once

#include <windows.h>

#include <string>

#include "briselmain.h"
#include "platform/tapplication.h"
#include "win32_dialogs.h"

namespace brisel::grab {

/// The program's main window, Form1, shown with `listing` loaded through "Load File", its table
/// created and the focus in the listing area; every error box that shows meanwhile is answered
/// and recorded.
class ShownWindows {
public:
    explicit ShownWindows(const std::string& listing);

    HWND main() const;
    /// Opens the results window through "Chart and Export"; null when none opens.
    HWND openResults();
    /// The error boxes that showed.
    const brisel::dialogs::MessageBoxes& errors() const { return m_errors; }

private:
    TApplication m_application;
    brisel::dialogs::MessageBoxes m_errors;
};

/// What a picture shows of a window.
enum class Area { client, screen };

/// Draws `window` anew and saves, as a PNG file, its client area with its controls, or the whole
/// screen as it shows the window. False when the file cannot be written.
bool savePicture(HWND window, Area area, const std::string& file);

}  // namespace brisel::grab
