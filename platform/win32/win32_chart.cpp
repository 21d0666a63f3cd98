// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32_chart.h"

#include <objidl.h>
// GDI+ needs the COM declarations above it.
#include <gdiplus.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "resultsview/chart_drawing.h"
#include "win32_looks.h"
#include "win32_text.h"

namespace brisel::win32 {

namespace {

using brisel::chart::Chart;
using brisel::chart::Colour;
using brisel::chart::Palette;
using brisel::chart::Picture;

namespace chart = brisel::chart;
namespace gp = Gdiplus;

// Blends each channel with the ground in integer arithmetic that rounds down, and returns alpha
// 255 throughout: a channel of 0 at alpha 128 over a ground of 255 gives 255 * 127 / 255 = 127.
gp::Color colourOf(const Colour& colour, const Colour& ground = Palette{}.background) {
    auto mix = [&](std::uint8_t over, std::uint8_t under) {
        return static_cast<BYTE>((over * colour.alpha + under * (255 - colour.alpha)) / 255);
    };
    return gp::Color(255, mix(colour.red, ground.red), mix(colour.green, ground.green),
                     mix(colour.blue, ground.blue));
}

// The face is looked up at the first call and kept for the program's life, so the reference stays
// valid.
const std::wstring& face() {
    static const std::wstring chosen = faceOnSystem("Arial");
    return chosen;
}

gp::PointF pointOf(chart::Point point) {
    return {static_cast<gp::REAL>(point.x), static_cast<gp::REAL>(point.y)};
}

gp::RectF rectOf(const chart::Rect& rect) {
    return {static_cast<gp::REAL>(rect.left), static_cast<gp::REAL>(rect.top),
            static_cast<gp::REAL>(rect.width), static_cast<gp::REAL>(rect.height)};
}

// Texts measured and placed without GDI+'s padding on either side, as Qt and SVG place them.
std::unique_ptr<gp::StringFormat> textFormat() {
    // GenericTypographic returns an object that GDI+ shares, so the flags are set on a clone,
    // which the caller owns.
    auto format =
        std::unique_ptr<gp::StringFormat>(gp::StringFormat::GenericTypographic()->Clone());
    // The format's own flags are kept and these added. Without the last one, MeasureString would
    // leave spaces at the end of a text out of its width.
    format->SetFormatFlags(format->GetFormatFlags() | gp::StringFormatFlagsNoWrap |
                           gp::StringFormatFlagsNoClip |
                           gp::StringFormatFlagsMeasureTrailingSpaces);
    return format;
}

}  // namespace

// The fonts of the sizes drawn, made once per surface.
struct ChartSurface::Fonts {
    // Keyed by size in pixels and boldness.
    std::map<std::pair<double, bool>, std::unique_ptr<gp::Font>> made;
    std::unique_ptr<gp::StringFormat> format = textFormat();

    const gp::Font& of(const chart::Font& font) {
        // Looking up a new key inserts an empty pointer, which marks a font still to be made.
        // UnitPixel leaves the scaling to the graphics' transformation, so one font serves every
        // density.
        auto& slot = made[{font.pixels, font.bold}];
        if (!slot) {
            slot = std::make_unique<gp::Font>(face().c_str(), static_cast<gp::REAL>(font.pixels),
                                              font.bold ? gp::FontStyleBold : gp::FontStyleRegular,
                                              gp::UnitPixel);
        }
        return *slot;
    }
    // The font's ascent in pixels: how far above the baseline a line's box begins.
    static double ascentOf(const gp::Font& font) {
        gp::FontFamily family;
        font.GetFamily(&family);
        const INT style = font.GetStyle();
        // The family gives its ascent in design units, so it is scaled by size over em height: 12
        // pixels with an ascent of 1854 in an em of 2048 give about 10.9. GetSize is a float and
        // comes first, which keeps the division from being an integer one.
        return font.GetSize() * family.GetCellAscent(style) / family.GetEmHeight(style);
    }
};

// Keeps a reference, so the graphics must outlive the surface, and the modes set here stay on it
// afterwards.
ChartSurface::ChartSurface(gp::Graphics& graphics)
    : m_graphics(graphics), m_fonts(std::make_unique<Fonts>()) {
    m_graphics.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    m_graphics.SetTextRenderingHint(gp::TextRenderingHintAntiAliasGridFit);
}

// Defined here because the unique_ptr can delete Fonts only where that type is complete.
ChartSurface::~ChartSurface() = default;

double ChartSurface::textWidth(std::string_view text, const chart::Font& font) {
    const std::wstring wide = toWide(text);
    gp::RectF bounds;
    // Measures with the same font and flags that text() draws with, so that widths used for layout
    // match what appears.
    m_graphics.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), &m_fonts->of(font),
                             gp::PointF(0, 0), m_fonts->format.get(), &bounds);
    return bounds.Width;
}

void ChartSurface::line(chart::Point from, chart::Point to, const chart::Stroke& stroke) {
    gp::Pen pen(colourOf(stroke.colour), static_cast<gp::REAL>(stroke.width));
    if (stroke.dashed) {
        // Dashes four times as long as the line is wide, gaps twice, as Qt draws them.
        const gp::REAL dashes[] = {4, 2};
        pen.SetDashPattern(dashes, 2);
    }
    m_graphics.DrawLine(&pen, pointOf(from), pointOf(to));
}

void ChartSurface::fillRect(const chart::Rect& rect, Colour colour) {
    gp::SolidBrush brush(colourOf(colour));
    m_graphics.FillRectangle(&brush, rectOf(rect));
}

void ChartSurface::fillPolygon(std::span<const chart::Point> corners, Colour colour) {
    std::vector<gp::PointF> points;
    for (const chart::Point& corner : corners) points.push_back(pointOf(corner));
    gp::SolidBrush brush(colourOf(colour));
    m_graphics.FillPolygon(&brush, points.data(), static_cast<INT>(points.size()));
}

void ChartSurface::fillEllipse(const chart::Rect& box, Colour colour) {
    gp::SolidBrush brush(colourOf(colour));
    m_graphics.FillEllipse(&brush, rectOf(box));
}

void ChartSurface::text(chart::Point at, chart::Anchor anchor, std::string_view text,
                        const chart::Font& font, Colour colour) {
    const std::wstring wide = toWide(text);
    const gp::Font& gdiFont = m_fonts->of(font);
    // A copy, so that the alignment set for this text does not stay in the format that textWidth
    // and later texts use.
    gp::StringFormat format(m_fonts->format.get());
    // The alignment is relative to the origin's x: the text begins there, is centred on it or ends
    // at it.
    format.SetAlignment(anchor == chart::Anchor::start    ? gp::StringAlignmentNear
                        : anchor == chart::Anchor::middle ? gp::StringAlignmentCenter
                                                          : gp::StringAlignmentFar);
    gp::SolidBrush brush(colourOf(colour));
    // GDI+ places a line's box, not its baseline.
    const gp::PointF origin(static_cast<gp::REAL>(at.x),
                            static_cast<gp::REAL>(at.y - Fonts::ascentOf(gdiFont)));
    m_graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &gdiFont, origin, &format,
                          &brush);
}

// SetClip replaces the clip in force, so clips do not nest, and unclip removes the clipping
// altogether.
void ChartSurface::clip(const chart::Rect& rect) { m_graphics.SetClip(rectOf(rect)); }

void ChartSurface::unclip() { m_graphics.ResetClip(); }

double chartTextWidth(std::string_view text, const chart::Font& font) {
    startGdiPlus();
    HDC screen = GetDC(nullptr);
    double width = 0;
    {
        // The inner block destroys the graphics before its device context is released. No scale is
        // set, so the width comes out in chart pixels.
        gp::Graphics graphics(screen);
        graphics.SetPageUnit(gp::UnitPixel);
        width = ChartSurface(graphics).textWidth(text, font);
    }
    ReleaseDC(nullptr, screen);
    return width;
}

namespace {

// The picture from `top` on, `scale` device pixels to a chart pixel; on a screen, only what it
// shows is drawn.
void draw(gp::Graphics& graphics, std::span<const Chart> charts, float scale, int top,
          bool onScreen = false) {
    graphics.SetPageUnit(gp::UnitPixel);
    graphics.ScaleTransform(scale, scale);
    // GDI+ puts each new transformation before the earlier ones, so points are shifted in chart
    // pixels first and scaled afterwards: at scale 2 and top 100, a y of 150 lands at (150 - 100)
    // * 2 = 100.
    graphics.TranslateTransform(0, static_cast<gp::REAL>(-top));
    chart::Frame frame;
    frame.width = chart::Layout::width;
    frame.top = top;
    if (onScreen) {
        gp::RectF view;
        // Read after the transformations are set, since the bounds come back in chart pixels: 300
        // device pixels at scale 1.5 are 200.
        graphics.GetVisibleClipBounds(&view);
        frame.visible = view.Height;
    }
    ChartSurface surface(graphics);
    chart::drawPicture(surface, charts, frame);
}

// Throws when `done` is false. Callers release their raw handles first, as the exception would
// skip any release after it.
void require(bool done, const char* what) {
    if (!done) throw std::runtime_error(std::string("Cannot make the chart's picture: ") + what);
}

}  // namespace

void startGdiPlus() {
    // The static runs the start once. A failure is remembered too, so every later call throws
    // without trying again.
    static const bool started = [] {
        gp::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return gp::GdiplusStartup(&token, &input, nullptr) == gp::Ok;
    }();
    require(started, "GDI+ does not start");
}

void drawChart(HDC dc, std::span<const Chart> charts, float scale, int top) {
    startGdiPlus();
    gp::Graphics graphics(dc);
    draw(graphics, charts, scale, top, true);
}

SIZE chartSize(std::span<const Chart> charts) {
    const Picture picture = brisel::chart::pictureOf(charts);
    return {picture.width, picture.height};
}

namespace {

// The bitmap of the picture at twice its size, 192 pixels per inch.
std::unique_ptr<gp::Bitmap> chartImage(std::span<const Chart> charts) {
    startGdiPlus();
    const Picture picture = brisel::chart::pictureOf(charts);
    // Checked before the bitmap is allocated, so that a chart too tall gives the user a message
    // naming EMF as the way out.
    if (!picture.fitsPng()) {
        throw std::runtime_error("The chart has more rows than a PNG picture holds (at most " +
                                 std::to_string(brisel::chart::mostPngRows()) +
                                 "). It can be saved as EMF.");
    }
    auto image =
        std::make_unique<gp::Bitmap>(2 * picture.width, 2 * picture.height, PixelFormat32bppARGB);
    require(image->GetLastStatus() == gp::Ok, "no memory for the bitmap");
    // Changes only the stored density, not the pixels: a chart 480 wide becomes 960 pixels at 192
    // per inch, 5 inches, the same as 480 at 96.
    image->SetResolution(192, 192);
    {
        gp::Graphics graphics(image.get());
        draw(graphics, charts, 2, 0);
    }
    return image;
}

}  // namespace

std::string chartPngBytes(std::span<const Chart> charts) {
    const std::unique_ptr<gp::Bitmap> image = chartImage(charts);
    // GDI+'s PNG encoder.
    const CLSID png = {
        0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    IStream* stream = nullptr;
    // With no block given the stream allocates its own memory, and TRUE makes the last Release
    // free it.
    require(CreateStreamOnHGlobal(nullptr, TRUE, &stream) == S_OK, "no memory for the PNG");
    std::string bytes;
    const gp::Status saved = image->Save(stream, &png, nullptr);
    if (saved == gp::Ok) {
        STATSTG state{};
        // STATFLAG_NONAME asks for no name, which would otherwise have to be freed here.
        stream->Stat(&state, STATFLAG_NONAME);
        bytes.resize(static_cast<std::size_t>(state.cbSize.QuadPart));
        const LARGE_INTEGER start{};
        // Saving leaves the stream's position behind the data, so it goes back to the start before
        // reading.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        // Cut to what was really read. A read that yields nothing leaves `bytes` empty, and the
        // check below reports it.
        bytes.resize(read);
    }
    // Released before the check, which may throw.
    stream->Release();
    require(saved == gp::Ok && !bytes.empty(), "the PNG encoder failed");
    return bytes;
}

HENHMETAFILE chartMetafile(std::span<const Chart> charts) {
    startGdiPlus();
    const SIZE size = chartSize(charts);
    // The frame in hundredths of a millimetre, the picture at 96 pixels per inch; the screen is
    // the reference device, whose pixels GDI+ draws in.
    HDC screen = GetDC(nullptr);
    const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    // An inch is 2540 hundredths of a millimetre, so a width of 480 chart pixels gives 480 * 2540
    // / 96 = 12700, or 127 mm.
    const RECT frame{0, 0, MulDiv(size.cx, 2540, 96), MulDiv(size.cy, 2540, 96)};
    // Without a file name the metafile is kept in memory. The description is two strings, each
    // ended by a null, and the literal's own terminator closes the list.
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, L"Brisel\0Population size N by model\0");
    ReleaseDC(nullptr, screen);
    require(dc != nullptr, "the system cannot make a metafile");
    {
        // The graphics must be gone before CloseEnhMetaFile ends the recording, hence the block.
        gp::Graphics graphics(dc);
        // Scales chart pixels to the reference screen's: 144 dots per inch give 1.5. Where the two
        // axes differ, the larger density counts.
        draw(graphics, charts, static_cast<float>(std::max(dpiX, dpiY)) / 96.0f, 0);
    }
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    require(metafile != nullptr, "the system cannot make a metafile");
    return metafile;
}

std::string chartEmfBytes(std::span<const Chart> charts) {
    HENHMETAFILE metafile = chartMetafile(charts);
    // Called without a buffer, the function returns the size needed; the second call fills the
    // string. A size of 0 leads to the exception below, after the metafile is deleted.
    std::string bytes(GetEnhMetaFileBits(metafile, 0, nullptr), '\0');
    GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()),
                       reinterpret_cast<BYTE*>(bytes.data()));
    DeleteEnhMetaFile(metafile);
    require(!bytes.empty(), "the metafile is empty");
    return bytes;
}

HBITMAP chartBitmap(std::span<const Chart> charts) {
    const std::unique_ptr<gp::Bitmap> image = chartImage(charts);
    HBITMAP bitmap = nullptr;
    // White is the background for pixels that are not opaque. The GDI bitmap is separate from
    // `image`, so it remains valid when that is destroyed on return.
    require(image->GetHBITMAP(gp::Color(255, 255, 255), &bitmap) == gp::Ok, "no bitmap");
    return bitmap;
}

}  // namespace brisel::win32
