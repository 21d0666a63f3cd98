// SPDX-License-Identifier: GPL-3.0-or-later
// The design's colours, lengths and fonts turned into Windows's, for a monitor's density.
#pragma once

#include <windows.h>

#include <string>

#include "platform/tcontrol.h"

namespace brisel::win32 {

/// A design colour as Windows's; a system colour is looked up now.
COLORREF toColorRef(TColor color);

/// The dots per inch of the monitor that shows `window`.
UINT dpiOf(HWND window);

/// A length of the 120 ppi design in pixels of a monitor of `dpi` dots per inch, rounded as
/// `fromDesign` rounds: at 96 dpi the same pixels as the Linux build's.
int scaled(int designPixels, UINT dpi);

/// The face that stands for a design face on this system: the face itself, or a face of the
/// same kind and metrics ("Microsoft Sans Serif", then "Liberation Sans Narrow" for
/// "MS Sans Serif"; "Liberation Sans" for "Arial"; "Liberation Mono" for "Courier New"), or
/// the one the font mapper picks for the face's kind.
std::wstring faceOnSystem(const std::string& face);

/// A font of the design at `dpi`; the caller deletes it.
HFONT createFont(const TFont& font, UINT dpi);

}  // namespace brisel::win32
