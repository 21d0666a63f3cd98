// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <span>
#include <string>

#include "resultsview/chart.h"

/// The forest plot drawn with GDI+: it places what the chart's description decided, as the Qt
/// drawing does, and makes its PNG and EMF pictures.
namespace win32Platform {

/// Starts GDI+ for the program's life, once; the chart's functions call it themselves.
void startGdiPlus();

/// Draws the picture of `charts` on `dc`, `scale` device pixels to a chart pixel, from (0, 0).
/// `top` is the first chart pixel shown, for a view that scrolls.
void drawChart(HDC dc, std::span<const brisel::chart::Chart> charts, float scale, int top = 0);

/// The picture's size in chart pixels: the width and the height at which it is saved.
SIZE chartSize(std::span<const brisel::chart::Chart> charts);

/// The bytes of a PNG picture of `charts` at twice their size, 192 pixels per inch. Throws
/// std::runtime_error with a message for the user when the picture is too tall for one.
std::string chartPngBytes(std::span<const brisel::chart::Chart> charts);

/// An enhanced metafile of `charts` at their size, for the clipboard or a file; the caller
/// deletes it. Throws std::runtime_error when the system cannot make it.
HENHMETAFILE chartMetafile(std::span<const brisel::chart::Chart> charts);

/// The bytes of an EMF file of `charts`.
std::string chartEmfBytes(std::span<const brisel::chart::Chart> charts);

/// A bitmap of `charts` at twice their size, for the clipboard; the caller deletes it.
HBITMAP chartBitmap(std::span<const brisel::chart::Chart> charts);

}  // namespace win32Platform
