// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class TApplication;

/// A top-level window whose controls sit at fixed design positions: no layout, so resizing or
/// maximising the window moves no control.
class TForm : public QWidget {
public:
    explicit TForm(TApplication* owner);

    TApplication* owner() const { return m_owner; }

    /// The size of the area inside the frame, in design pixels.
    void setClientSize(int width, int height);
    /// Where the frame's top-left corner goes on the screen, in design pixels.
    void setScreenPosition(int left, int top);

private:
    TApplication* m_owner;
};
