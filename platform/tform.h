// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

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

    /// Lets files be dropped anywhere on the window, its text areas included: `handler` gets the
    /// full path of the first local file dropped, and runs as a click handler does, its errors
    /// shown once. Dropped text that is not a file keeps the text areas' own behaviour. Set it
    /// once the controls exist.
    void setOnFileDrop(std::function<void(const QString& path)> handler);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Accepts or handles a drag event that carries a local file; false for any other.
    bool takeFileDrag(QEvent* event);

    TApplication* m_owner;
    std::function<void(const QString&)> m_onFileDrop;
};
