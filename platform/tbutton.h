// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "tcontrol.h"

class TForm;

/// A push button whose click runs a handler through the application's error display. With the
/// focus on it, Enter clicks it as Space does; a key held down clicks once.
class TButton : public TControl {
public:
    using ClickHandler = std::function<void(TObject* sender)>;

    TButton(TForm* owner, std::string_view name);
    ~TButton() override;

    void setCaption(std::string_view caption);
    /// The handler that a click runs; the button itself is passed as the sender.
    void setOnClick(ClickHandler handler) { m_onClick = std::move(handler); }
    /// Colours the caption; a disabled button still shows the platform's grey.
    void setCaptionColor(TColor color);
    /// Clicks the button as the user does: runs the handler, errors shown once; nothing
    /// while the button is disabled.
    void click();

    struct Impl;

private:
    ClickHandler m_onClick;
    std::unique_ptr<Impl> m_impl;
};
