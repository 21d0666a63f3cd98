// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>

namespace brisel::win32 {

/// Puts a picture on the clipboard in the formats programs ask for: `metafile` as an enhanced
/// metafile (Word, PowerPoint) and `bitmap`, where there is one, as a device-independent bitmap
/// (CF_DIB, 32 bits a pixel, bottom-up), which any program of any process can read; the system
/// makes CF_BITMAP of it for those that ask for that. Takes both: the clipboard keeps the
/// metafile, the bitmap is deleted. Throws PlatformError when the clipboard cannot be opened or
/// takes neither picture.
void putPicturesOnClipboard(HENHMETAFILE metafile, HBITMAP bitmap);

/// The bytes of a CF_DIB block of `bitmap`: a BITMAPINFOHEADER, then the rows from the bottom
/// up, 32 bits a pixel. Empty when the system cannot read the bitmap.
std::string dibBytesOf(HBITMAP bitmap);

}  // namespace brisel::win32
