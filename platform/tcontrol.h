// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Forms are laid out in pixels of a 120 ppi design; on screen they are 96 ppi pixels, which the
/// toolkit or the system then maps to the real screen.
inline constexpr int designPixelsPerInch = 120;
inline constexpr int screenPixelsPerInch = 96;

/// A design length in screen pixels, rounded half away from zero: 7 gives 6, 562 gives 450.
int fromDesign(int designPixels);

/// The desktop's own colours, looked up by the backend when it paints.
enum class TSystemColor : std::uint8_t { none, btnFace, window, windowText, light3D };

/// A colour: red, green and blue, or one of the desktop's own colours.
struct TColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    TSystemColor system = TSystemColor::none;

    bool operator==(const TColor&) const = default;
};

inline constexpr TColor clBlack{0, 0, 0};
inline constexpr TColor clRed{255, 0, 0};
inline constexpr TColor clBtnFace{0, 0, 0, TSystemColor::btnFace};
inline constexpr TColor clWindow{0, 0, 0, TSystemColor::window};
inline constexpr TColor clWindowText{0, 0, 0, TSystemColor::windowText};
inline constexpr TColor cl3DLight{0, 0, 0, TSystemColor::light3D};

/// A font by face name and point size. A face that the system lacks falls back to one of the
/// same kind and metrics (Liberation Sans for "Arial" and "MS Sans Serif", Liberation Mono for
/// "Courier New").
struct TFont {
    std::string face;
    double pointSize = 9;
    bool bold = false;

    bool operator==(const TFont&) const = default;
};

/// The sender that every click handler receives.
class TObject {
public:
    virtual ~TObject() = default;
};

/// A named part of a form. A component made with an owner is destroyed by it, after the
/// components made later; a component destroyed earlier leaves its owner's list.
class TComponent : public TObject {
public:
    TComponent(TComponent* owner, std::string_view name);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& name() const { return m_name; }

protected:
    /// Destroys the owned components, last made first. A form runs it before its own window
    /// goes, so that no control outlives the window that holds it.
    void destroyComponents();

private:
    std::string m_name;
    TComponent* m_owner;
    std::vector<TComponent*> m_components;
};

/// A control on a form: a window of the toolkit or the system, reached through an opaque
/// handle (the widget on Qt, the HWND on Windows). Positions and sizes are in design pixels;
/// captions and hints are UTF-8.
class TControl : public TComponent {
public:
    using Handle = void*;

    /// The backend's window of the control.
    Handle handle() const { return m_handle; }

    /// Places the control, in design pixels.
    void setBounds(int left, int top, int width, int height);
    void setEnabled(bool enabled);
    bool enabled() const;
    /// The text shown while the mouse rests on the control; empty for none.
    void setHint(std::string_view hint);
    void setFont(const TFont& font);
    /// Gives the control the keyboard focus.
    void setFocus();
    bool focused() const;

protected:
    TControl(TComponent* owner, std::string_view name) : TComponent(owner, name) {}
    /// Set once by the backend when it has made the control's window.
    void setHandle(Handle handle) { m_handle = handle; }

private:
    Handle m_handle = nullptr;
};
