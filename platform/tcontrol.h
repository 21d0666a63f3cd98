// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

/// The sender that every click handler receives.
using TObject = QObject;

/// Forms are laid out in pixels of a 120 ppi design; on screen they are 96 ppi pixels, which
/// Qt's high-DPI scaling then maps to the real screen.
inline constexpr int designPixelsPerInch = 120;
inline constexpr int screenPixelsPerInch = 96;

/// A design length in screen pixels, rounded half away from zero: 7 gives 6, 562 gives 450.
int fromDesign(int designPixels);

/// A font by face name and point size; a face that the system lacks falls back to one of the
/// same kind (Liberation Sans for the sans-serif faces, Liberation Mono for "Courier New").
QFont designFont(const QString& face, qreal pointSize, bool bold = false);

/// Makes the fall-back faces of `designFont` known to Qt; run once by the application.
void installFaceSubstitutes();

/// The system colours that forms name.
namespace systemColor {
QColor btnFace();
QColor window();
QColor windowText();
QColor light3D();
}  // namespace systemColor
