// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>
#include <functional>

#include "tcontrol.h"

class TForm;

/// A push button whose click runs a handler through the application's error display. With the
/// focus on it, Enter clicks it as Space does.
class TButton : public QPushButton {
public:
    using ClickHandler = std::function<void(TObject* sender)>;

    TButton(TForm* owner, const QString& name);

    /// Places the button, in design pixels.
    void setBounds(int left, int top, int width, int height);
    /// The handler that a click runs; the button itself is passed as the sender.
    void setOnClick(ClickHandler handler) { m_onClick = std::move(handler); }
    /// Colours the caption; a disabled button still shows the platform's grey.
    void setCaptionColor(const QColor& color);
    void setHint(const QString& hint) { setToolTip(hint); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void runClickHandler();

    ClickHandler m_onClick;
};
