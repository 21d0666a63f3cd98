// SPDX-License-Identifier: GPL-3.0-or-later
#include "ttimer.h"

#include "tapplication.h"

// Hands the handler to runShowingErrors; with none set, does nothing.
void TTimer::fire() {
    if (m_onTimer) runShowingErrors(m_onTimer);
}
