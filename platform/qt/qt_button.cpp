// SPDX-License-Identifier: GPL-3.0-or-later
#include <QKeyEvent>
#include <QPushButton>

#include "platform/tbutton.h"
#include "platform/tform.h"
#include "qt_support.h"

using namespace brisel::qt;

/// The button's widget: Enter clicks it as Space does.
struct TButton::Impl : public QPushButton {
    // The lambda holds the TButton by reference, which is sound because the TButton owns this
    // widget through m_impl, so the connection ends with it. With auto-default off, a dialog does
    // not pick this button as the one Enter presses.
    Impl(TButton& button, QWidget* parent) : QPushButton(parent) {
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [&button] { button.click(); });
    }

    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter arrives with KeypadModifier set, so that flag is masked out. Enter
        // with Shift, Ctrl or Alt goes on to Qt's own handling.
        const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && modifiers == Qt::NoModifier) {
            // A key held down clicks once.
            if (!event->isAutoRepeat()) QPushButton::click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

TButton::TButton(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(*this, widgetOf(*owner))) {
    setHandle(m_impl.get());
    m_impl->setObjectName(toQString(name));
}

TButton::~TButton() = default;

void TButton::setCaption(std::string_view caption) { m_impl->setText(toQString(caption)); }

void TButton::setCaptionColor(TColor color) {
    // Only the active and inactive groups are changed, so a disabled button keeps its usual greyed
    // text.
    QPalette colors = m_impl->palette();
    colors.setColor(QPalette::Active, QPalette::ButtonText, toQColor(color));
    colors.setColor(QPalette::Inactive, QPalette::ButtonText, toQColor(color));
    m_impl->setPalette(colors);
}
