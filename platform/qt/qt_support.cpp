// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt_support.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QPalette>

namespace brisel::qt {

// Turns the neutral colours and fonts of the design into Qt's, and carries out calls on a TControl
// through the QWidget behind its handle. Bounds pass through fromDesign, fonts through toQFont and
// hints through toQString before they reach the widget. widgetOf casts the handle unchecked, so
// the backend must have set it before a control's methods here are called.
QColor toQColor(TColor color) {
    const QPalette colors = QApplication::palette();
    switch (color.system) {
        case TSystemColor::btnFace:
            return colors.color(QPalette::Button);
        case TSystemColor::window:
            return colors.color(QPalette::Base);
        case TSystemColor::windowText:
            return colors.color(QPalette::Text);
        case TSystemColor::light3D:
            return colors.color(QPalette::Midlight);
        // Leaves the switch so that the red, green and blue below count; for a system colour they
        // are ignored.
        case TSystemColor::none:
            break;
    }
    return QColor(color.red, color.green, color.blue);
}

QFont toQFont(const TFont& font) {
    QFont qtFont(toQString(font.face));
    // The hint steers Qt's choice when neither the face nor a substitute is found; "Courier New"
    // then still gets a fixed-pitch font.
    qtFont.setStyleHint(font.face == "Courier New" ? QFont::TypeWriter : QFont::SansSerif);
    qtFont.setPointSizeF(font.pointSize);
    qtFont.setBold(font.bold);
    return qtFont;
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

}  // namespace brisel::qt

using namespace brisel::qt;

void TControl::setBounds(int left, int top, int width, int height) {
    // Position and size are rounded separately, so edges that meet in the design can differ by a
    // pixel: left 7 and width 7 end at 6 + 6 = 12, while a neighbour at 14 starts at 11.
    widgetOf(*this)->setGeometry(fromDesign(left), fromDesign(top), fromDesign(width),
                                 fromDesign(height));
}

void TControl::setEnabled(bool enabled) { widgetOf(*this)->setEnabled(enabled); }

// Qt counts a widget as disabled while its parent is, so this can be false right after
// setEnabled(true).
bool TControl::enabled() const { return widgetOf(*this)->isEnabled(); }

void TControl::setHint(std::string_view hint) { widgetOf(*this)->setToolTip(toQString(hint)); }

void TControl::setFont(const TFont& font) {
    // The editor sets its styles' font too, which QWidget::setFont, not virtual, would miss.
    if (auto* editor = qobject_cast<QsciScintilla*>(widgetOf(*this))) {
        editor->setFont(toQFont(font));
    } else {
        widgetOf(*this)->setFont(toQFont(font));
    }
}

void TControl::setFocus() { widgetOf(*this)->setFocus(); }

bool TControl::focused() const { return widgetOf(*this)->hasFocus(); }
