// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEvent>
#include <QLabel>

#include "platform/tform.h"
#include "platform/tlabel.h"
#include "qt_support.h"

using namespace brisel::qt;

/// The label's widget: plain text, sized to it whatever its font.
struct TLabel::Impl : public QLabel {
    explicit Impl(QWidget* parent) : QLabel(parent) {
        setFocusPolicy(Qt::NoFocus);
        setTextFormat(Qt::PlainText);
    }

    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // TForm's scaleControls sets a label's font and then just moves it, so the new size has to
        // come from here; otherwise a larger font would be cut off at the old width and height.
        if (event->type() == QEvent::FontChange) adjustSize();
    }
};

TLabel::TLabel(TForm* owner, std::string_view name)
    : TControl(owner, name), m_impl(std::make_unique<Impl>(widgetOf(*owner))) {
    setHandle(m_impl.get());
    m_impl->setObjectName(toQString(name));
}

TLabel::~TLabel() = default;

void TLabel::setPosition(int left, int top) { m_impl->move(fromDesign(left), fromDesign(top)); }

void TLabel::setCaption(std::string_view caption) {
    m_impl->setText(toQString(caption));
    // The form has no layout that would resize the label, so a longer caption would be cut off
    // without this.
    m_impl->adjustSize();
}

void TLabel::setCaptionColor(TColor color) {
    QPalette colors = m_impl->palette();
    colors.setColor(QPalette::WindowText, toQColor(color));
    m_impl->setPalette(colors);
}
