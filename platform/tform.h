// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "tcontrol.h"

class TApplication;

/// A top-level window whose controls sit at fixed design positions: no layout, so resizing or
/// maximising the window moves no control. Its background is clBtnFace.
class TForm : public TControl {
public:
    TForm(TApplication* owner, std::string_view name);
    ~TForm() override;

    /// The window's caption, UTF-8.
    void setCaption(std::string_view caption);
    /// The window's icon: the program's icon resource of that name (on Qt the images
    /// ":/icons/<name>-16.png" and "-32.png", on Windows the icon resource <name>).
    void setIcon(std::string_view name);
    /// The size of the area inside the frame, in design pixels.
    void setClientSize(int width, int height);
    /// Where the frame's top-left corner goes on the screen, in design pixels.
    void setScreenPosition(int left, int top);
    /// The order in which Tab visits the controls; a disabled control is passed over.
    void setTabOrder(std::initializer_list<TControl*> controls);

    /// Lets files be dropped anywhere on the window, its text areas included: `handler` gets the
    /// full path (UTF-8) of the first local file dropped, and runs as a click handler does, its
    /// errors shown once. Dropped text that is not a file keeps the text areas' own behaviour.
    /// Set it once the controls exist.
    void setOnFileDrop(std::function<void(const std::string& path)> handler);

    void show();
    /// Closes the window as its close box does.
    void close();
    bool visible() const;

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};
