// SPDX-License-Identifier: GPL-3.0-or-later
#include "tbutton.h"

#include "tapplication.h"

// Needs both an enabled button and a handler; otherwise the click does nothing.
void TButton::click() {
    if (!enabled() || !m_onClick) return;
    runShowingErrors([this] { m_onClick(this); });
}
