// SPDX-License-Identifier: GPL-3.0-or-later
#include "tbutton.h"

#include <QKeyEvent>

#include "tapplication.h"
#include "tform.h"

TButton::TButton(TForm* owner, const QString& name) : QPushButton(owner) {
    setObjectName(name);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { runClickHandler(); });
}

void TButton::setBounds(int left, int top, int width, int height) {
    setGeometry(fromDesign(left), fromDesign(top), fromDesign(width), fromDesign(height));
}

void TButton::setCaptionColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Active, QPalette::ButtonText, color);
    colors.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    setPalette(colors);
}

void TButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        // A key held down clicks once.
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::runClickHandler() {
    if (!m_onClick) return;
    if (Application) {
        Application->dispatch([this] { m_onClick(this); });
    } else {
        m_onClick(this);
    }
}
