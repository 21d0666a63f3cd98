// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string_view>

#include "tcontrol.h"

class TForm;

/// A static caption that sizes itself to its text and never takes the focus.
class TLabel : public TControl {
public:
    TLabel(TForm* owner, std::string_view name);
    ~TLabel() override;

    /// Places the label's top-left corner, in design pixels; its size follows the caption.
    void setPosition(int left, int top);
    void setCaption(std::string_view caption);
    /// Colours the caption, whatever colour the desktop's theme gives text.
    void setCaptionColor(TColor color);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
