// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcontrol.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

int fromDesign(int designPixels) {
    return static_cast<int>(
        std::lround(designPixels * double(screenPixelsPerInch) / designPixelsPerInch));
}

QFont designFont(const QString& face, qreal pointSize, bool bold) {
    QFont font(face);
    font.setStyleHint(face == QLatin1String("Courier New") ? QFont::TypeWriter : QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void installFaceSubstitutes() {
    // Metric twins first, so that text takes the room it was laid out for.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono"),
                                                               QStringLiteral("DejaVu Sans Mono")});
}

namespace systemColor {
QColor btnFace() { return QApplication::palette().color(QPalette::Button); }
QColor window() { return QApplication::palette().color(QPalette::Base); }
QColor windowText() { return QApplication::palette().color(QPalette::Text); }
QColor light3D() { return QApplication::palette().color(QPalette::Midlight); }
}  // namespace systemColor
