// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

#include "platform/tcontrol.h"

/// What the Qt backend's files share: the neutral values turned into Qt's.
namespace brisel::qt {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string toUtf8(const QString& text) { return text.toStdString(); }

/// A design colour as Qt's; a system colour is looked up in the application's palette now.
QColor toQColor(TColor color);

/// A design font as Qt's; a face that the system lacks falls back as `installFaceSubstitutes`
/// says.
QFont toQFont(const TFont& font);

/// Makes the fall-back faces of the design's fonts known to Qt; run once by the application.
void installFaceSubstitutes();

/// Moves a window that lays itself out, centred on its owner, into the work area of the owner's
/// screen, and shrinks it there, its proportions kept, where it is too large.
void keepOnScreen(QWidget& window, QWidget* owner);

/// The widget that a control's handle stands for.
inline QWidget* widgetOf(const TControl& control) {
    return static_cast<QWidget*>(control.handle());
}

}  // namespace brisel::qt
