// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class TForm;

/// A static caption that sizes itself to its text and never takes the focus.
class TLabel : public QLabel {
public:
    TLabel(TForm* owner, const QString& name);

    /// Places the label's top-left corner, in design pixels; its size follows the caption.
    void setPosition(int left, int top);
    void setCaption(const QString& caption);
    /// Colours the caption, whatever colour the desktop's theme gives text.
    void setCaptionColor(const QColor& color);

protected:
    void changeEvent(QEvent* event) override;
};
