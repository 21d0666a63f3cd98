// SPDX-License-Identifier: GPL-3.0-or-later
// What a text area asks of the clipboard beyond its own bytes (TMemo::setClipboardBytes and
// TMemo::clipboardBytes, defined beside this).
#pragma once

namespace brisel::win32 {

/// Whether the clipboard holds a text that a text area can paste.
bool clipboardHoldsText();

}  // namespace brisel::win32
