// SPDX-License-Identifier: GPL-3.0-or-later
#include "tlabel.h"

#include <QEvent>

#include "tcontrol.h"
#include "tform.h"

// Shows a caption through QLabel, refitting its size after a new text or font so that callers set
// only the position.
TLabel::TLabel(TForm* owner, const QString& name) : QLabel(owner) {
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    // Qt would otherwise guess the format and could render "<b>" as markup.
    setTextFormat(Qt::PlainText);
}

void TLabel::setPosition(int left, int top) { move(fromDesign(left), fromDesign(top)); }

void TLabel::setCaption(const QString& caption) {
    setText(caption);
    adjustSize();
}

void TLabel::setCaptionColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The base class has handled the new font by now, so the fit uses it.
    if (event->type() == QEvent::FontChange) adjustSize();
}
