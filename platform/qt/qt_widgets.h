// SPDX-License-Identifier: GPL-3.0-or-later
// For tests only: the Qt widget behind a control of the Qt backend, for checks that only Qt
// can make (pixels, fonts, QScintilla's own state, Qt's dialogs).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "platform/tbutton.h"
#include "platform/tlabel.h"
#include "platform/tmemo.h"

namespace brisel::qt {

inline QWidget* of(const TControl* control) { return static_cast<QWidget*>(control->handle()); }
inline QsciScintilla* of(const TMemo* memo) {
    return static_cast<QsciScintilla*>(of(static_cast<const TControl*>(memo)));
}
inline QPushButton* of(const TButton* button) {
    return static_cast<QPushButton*>(of(static_cast<const TControl*>(button)));
}
inline QLabel* of(const TLabel* label) {
    return static_cast<QLabel*>(of(static_cast<const TControl*>(label)));
}

}  // namespace brisel::qt
