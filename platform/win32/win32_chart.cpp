// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32_chart.h"

#include <objidl.h>
// GDI+ needs the COM declarations above it.
#include <gdiplus.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <stdexcept>

#include "win32_support.h"

namespace win32Platform {

namespace {

using brisel::chart::Bar;
using brisel::chart::Chart;
using brisel::chart::Colour;
using brisel::chart::Layout;
using brisel::chart::Mark;
using brisel::chart::Palette;
using brisel::chart::Picture;
using brisel::chart::Row;

namespace gp = Gdiplus;

// Room right of the plot for the last tick's label, and left of the row labels.
constexpr float rightMargin = 28;
constexpr float labelGap = 10;
constexpr float tickLength = 5;

// Every mark is drawn opaque, so that GDI, which a metafile records, shows it as GDI+ does: a
// translucent colour is mixed with the background it stands on.
gp::Color colourOf(const Colour& colour, const Colour& ground = Palette{}.background) {
    auto mix = [&](std::uint8_t over, std::uint8_t under) {
        return static_cast<BYTE>((over * colour.alpha + under * (255 - colour.alpha)) / 255);
    };
    return gp::Color(255, mix(colour.red, ground.red), mix(colour.green, ground.green),
                     mix(colour.blue, ground.blue));
}

const std::wstring& face() {
    static const std::wstring chosen = faceOnSystem("Arial");
    return chosen;
}

std::unique_ptr<gp::Font> fontOf(int pixels, bool bold = false) {
    return std::make_unique<gp::Font>(face().c_str(), static_cast<gp::REAL>(pixels),
                                      bold ? gp::FontStyleBold : gp::FontStyleRegular,
                                      gp::UnitPixel);
}

// Draws a text in `box`, aligned as told, on one line.
void drawText(gp::Graphics& graphics, const std::string& text, const gp::Font& font,
              const gp::RectF& box, gp::StringAlignment across, gp::StringAlignment down,
              const gp::Color& colour) {
    gp::StringFormat format;
    format.SetAlignment(across);
    format.SetLineAlignment(down);
    format.SetFormatFlags(gp::StringFormatFlagsNoWrap | gp::StringFormatFlagsNoClip);
    gp::SolidBrush brush(colour);
    const std::wstring wide = toWide(text);
    graphics.DrawString(wide.c_str(), static_cast<INT>(wide.size()), &font, box, &format, &brush);
}

float textWidth(gp::Graphics& graphics, const std::string& text, const gp::Font& font) {
    const std::wstring wide = toWide(text);
    gp::RectF bounds;
    graphics.MeasureString(wide.c_str(), static_cast<INT>(wide.size()), &font, gp::PointF(0, 0),
                           &bounds);
    return bounds.Width;
}

// The icon of a mark: in the legend and on the rows alike.
void drawDiamond(gp::Graphics& graphics, float x, float y, float radius, const gp::Color& colour) {
    const gp::PointF corners[] = {{x, y - radius}, {x + radius, y}, {x, y + radius}, {x - radius, y}};
    gp::SolidBrush brush(colour);
    graphics.FillPolygon(&brush, corners, 4);
}

void drawDot(gp::Graphics& graphics, float x, float y, float radius, const gp::Color& colour) {
    gp::SolidBrush brush(colour);
    graphics.FillEllipse(&brush, x - radius, y - radius, 2 * radius, 2 * radius);
}

void drawBar(gp::Graphics& graphics, float from, float to, float y, float thickness, float cap,
             bool capFrom, bool capTo, const gp::Color& colour) {
    gp::Pen pen(colour, thickness);
    graphics.DrawLine(&pen, from, y, to, y);
    gp::Pen capPen(colour, std::max(1.5f, thickness / 2));
    if (capFrom) graphics.DrawLine(&capPen, from, y - cap / 2, from, y + cap / 2);
    if (capTo) graphics.DrawLine(&capPen, to, y - cap / 2, to, y + cap / 2);
}

// One panel: the plot from `top`, `plotHeight` high, between `left` and `right`, its axis below.
void drawPanel(gp::Graphics& graphics, const Chart& chart, float left, float right, float top,
               float plotHeight) {
    const Palette palette;
    const auto labelFont = fontOf(Layout::labelFont);
    const auto tickFont = fontOf(Layout::tickFont);
    const gp::Color text = colourOf(palette.text);
    const float width = right - left;
    if (!chart.note.empty()) {
        drawText(graphics, chart.note, *labelFont, gp::RectF(left, top, width, plotHeight),
                 gp::StringAlignmentCenter, gp::StringAlignmentCenter, text);
        gp::Pen axis(text, 1);
        graphics.DrawLine(&axis, left, top + plotHeight, right, top + plotHeight);
        drawText(graphics, chart.axis.title, *labelFont,
                 gp::RectF(left, top + plotHeight + 20, width, 24), gp::StringAlignmentCenter,
                 gp::StringAlignmentCenter, text);
        return;
    }
    const double span = chart.axis.high - chart.axis.low;
    auto xOf = [&](double value) {
        return left + static_cast<float>((value - chart.axis.low) / span) * width;
    };
    const float rowHeight = chart.rows.empty() ? plotHeight : plotHeight / chart.rows.size();
    for (std::size_t index = 0; index < chart.rows.size(); ++index) {
        if (!chart.rows[index].appropriate) continue;
        gp::SolidBrush band(colourOf(palette.band));
        graphics.FillRectangle(&band, left, top + index * rowHeight, width, rowHeight);
    }
    gp::Pen grid(colourOf(palette.grid), 1);
    gp::Pen axis(text, 1);
    for (const brisel::chart::Tick& tick : chart.axis.ticks) {
        const float x = xOf(tick.value);
        graphics.DrawLine(&grid, x, top, x, top + plotHeight);
        graphics.DrawLine(&axis, x, top + plotHeight, x, top + plotHeight + tickLength);
        drawText(graphics, tick.label, *tickFont,
                 gp::RectF(x - 60, top + plotHeight + tickLength + 2, 120, 18),
                 gp::StringAlignmentCenter, gp::StringAlignmentNear, text);
    }
    graphics.DrawLine(&axis, left, top + plotHeight, right, top + plotHeight);
    graphics.DrawLine(&axis, left, top, left, top + plotHeight);
    drawText(graphics, chart.axis.title, *labelFont,
             gp::RectF(left, top + plotHeight + 30, width, 24), gp::StringAlignmentCenter,
             gp::StringAlignmentCenter, text);

    // Only the rows in view are drawn: a long chart on screen shows a few dozen of its rows.
    gp::RectF view;
    graphics.GetVisibleClipBounds(&view);
    for (std::size_t index = 0; index < chart.rows.size(); ++index) {
        const Row& row = chart.rows[index];
        const float y = top + (index + 0.5f) * rowHeight;
        if (y + rowHeight < view.Y || y - rowHeight > view.Y + view.Height) continue;
        drawText(graphics, row.label, *labelFont, gp::RectF(0, y - rowHeight / 2, left - labelGap,
                                                           rowHeight),
                 gp::StringAlignmentFar, gp::StringAlignmentCenter, text);
        if (const std::optional<Bar>& bar = row.confidenceBar) {
            drawBar(graphics, xOf(bar->from), xOf(bar->to), y, 4, Layout::confidenceCapPixels,
                    bar->capAtFrom, bar->capAtTo, colourOf(palette.confidence));
        }
        if (const std::optional<Bar>& bar = row.likelihoodBar) {
            const float below = y + static_cast<float>(Layout::likelihoodOffset) * rowHeight;
            drawBar(graphics, xOf(bar->from), xOf(bar->to), below, 2, Layout::likelihoodCapPixels,
                    bar->capAtFrom, bar->capAtTo, colourOf(palette.likelihood));
        }
        if (row.point) {
            if (row.appropriate) {
                drawDiamond(graphics, xOf(*row.point), y, 7, colourOf(palette.appropriate));
            } else {
                drawDot(graphics, xOf(*row.point), y, 4.5f, colourOf(palette.estimate));
            }
        }
    }
    if (chart.animalsCaptured) {
        const float x = xOf(*chart.animalsCaptured);
        gp::Pen dashed(colourOf(palette.animalsCaptured), 1.5f);
        dashed.SetDashStyle(gp::DashStyleDash);
        graphics.DrawLine(&dashed, x, top, x, top + plotHeight);
        drawText(graphics, chart.animalsCapturedLabel, *tickFont,
                 gp::RectF(x - 100, top - Layout::animalsCapturedLabelPixels, 200,
                           Layout::animalsCapturedLabelPixels - 3),
                 gp::StringAlignmentCenter, gp::StringAlignmentFar,
                 colourOf(palette.animalsCaptured));
    }
}

void drawLegend(gp::Graphics& graphics, const Picture& picture, float top) {
    const Palette palette;
    const auto font = fontOf(Layout::tickFont);
    const gp::Color text = colourOf(palette.text);
    // Three entries a line, each in a column of its own, centred under the panels.
    constexpr std::size_t perLine = 3;
    constexpr float icon = 30, gap = 6, columnGap = 16, lineHeight = 20;
    float column = 0;
    for (const auto& entry : picture.legend) column = std::max(column, textWidth(graphics, entry.text, *font));
    column += icon + gap + columnGap;
    const std::size_t columns = std::min(perLine, picture.legend.size());
    const float start = (picture.width - columns * column + columnGap) / 2;
    for (std::size_t index = 0; index < picture.legend.size(); ++index) {
        const float x = start + (index % perLine) * column;
        const float y = top + 8 + (index / perLine) * lineHeight + lineHeight / 2;
        const float middle = x + icon / 2;
        switch (picture.legend[index].mark) {
            case Mark::estimate: drawDot(graphics, middle, y, 4.5f, colourOf(palette.estimate)); break;
            case Mark::appropriateEstimate:
                drawDiamond(graphics, middle, y, 7, colourOf(palette.appropriate));
                break;
            case Mark::confidence:
                drawBar(graphics, x, x + icon, y, 4, Layout::confidenceCapPixels, true, true,
                        colourOf(palette.confidence));
                break;
            case Mark::likelihood:
                drawBar(graphics, x, x + icon, y, 2, Layout::likelihoodCapPixels, true, true,
                        colourOf(palette.likelihood));
                break;
            case Mark::animalsCaptured: {
                gp::Pen dashed(colourOf(palette.animalsCaptured), 1.5f);
                dashed.SetDashStyle(gp::DashStyleDash);
                graphics.DrawLine(&dashed, x, y, x + icon, y);
                break;
            }
        }
        drawText(graphics, picture.legend[index].text, *font,
                 gp::RectF(x + icon + gap, y - lineHeight / 2, column, lineHeight),
                 gp::StringAlignmentNear, gp::StringAlignmentCenter, text);
    }
}

void draw(gp::Graphics& graphics, std::span<const Chart> charts, float scale, int top) {
    graphics.SetSmoothingMode(gp::SmoothingModeAntiAlias);
    graphics.SetTextRenderingHint(gp::TextRenderingHintAntiAliasGridFit);
    graphics.SetPageUnit(gp::UnitPixel);
    graphics.ScaleTransform(scale, scale);
    graphics.TranslateTransform(0, static_cast<gp::REAL>(-top));
    const Palette palette;
    const Picture picture = brisel::chart::pictureOf(charts);
    gp::SolidBrush ground(colourOf(palette.background));
    graphics.FillRectangle(&ground, 0, 0, picture.width, picture.height);
    const gp::Color text = colourOf(palette.text);
    drawText(graphics, picture.title, *fontOf(Layout::titleFont, true),
             gp::RectF(0, 0, picture.width, Layout::titlePixels), gp::StringAlignmentCenter,
             gp::StringAlignmentCenter, text);
    // The panels share their left edge, right of the widest row label.
    const auto labelFont = fontOf(Layout::labelFont);
    // Each label measured once: the rows of a long chart mostly repeat a few labels.
    float labels = 0;
    std::set<std::string_view> measured;
    for (const Chart& chart : charts) {
        for (const Row& row : chart.rows) {
            if (measured.insert(row.label).second)
                labels = std::max(labels, textWidth(graphics, row.label, *labelFont));
        }
    }
    const float left = std::min(labels + 2 * labelGap, picture.width / 2.0f);
    const float right = picture.width - rightMargin;
    float y = Layout::titlePixels;
    const auto headingFont = fontOf(Layout::headingFont);
    for (const brisel::chart::Panel& panel : picture.panels) {
        const Chart& chart = charts[panel.chart];
        if (!panel.heading.empty()) {
            drawText(graphics, panel.heading, *headingFont,
                     gp::RectF(0, y, picture.width, Layout::headingPixels),
                     gp::StringAlignmentCenter, gp::StringAlignmentCenter, text);
            y += Layout::headingPixels;
        }
        if (chart.animalsCaptured) y += Layout::animalsCapturedLabelPixels;
        drawPanel(graphics, chart, left, right, y, static_cast<float>(panel.plotPixels));
        y += panel.plotPixels + Layout::axisPixels;
    }
    if (!picture.legend.empty()) drawLegend(graphics, picture, y);
}

void require(bool done, const char* what) {
    if (!done) throw std::runtime_error(std::string("Cannot make the chart's picture: ") + what);
}

}  // namespace

void startGdiPlus() {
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
    draw(graphics, charts, scale, top);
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
    if (!picture.fitsPng()) {
        throw std::runtime_error("The chart has more rows than a PNG picture holds (at most " +
                                 std::to_string(brisel::chart::mostPngRows()) +
                                 "). It can be saved as EMF.");
    }
    auto image = std::make_unique<gp::Bitmap>(2 * picture.width, 2 * picture.height,
                                              PixelFormat32bppARGB);
    require(image->GetLastStatus() == gp::Ok, "no memory for the bitmap");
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
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    IStream* stream = nullptr;
    require(CreateStreamOnHGlobal(nullptr, TRUE, &stream) == S_OK, "no memory for the PNG");
    std::string bytes;
    const gp::Status saved = image->Save(stream, &png, nullptr);
    if (saved == gp::Ok) {
        STATSTG state{};
        stream->Stat(&state, STATFLAG_NONAME);
        bytes.resize(static_cast<std::size_t>(state.cbSize.QuadPart));
        const LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        bytes.resize(read);
    }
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
    const RECT frame{0, 0, MulDiv(size.cx, 2540, 96), MulDiv(size.cy, 2540, 96)};
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, L"Brisel\0Population size N by model\0");
    ReleaseDC(nullptr, screen);
    require(dc != nullptr, "the system cannot make a metafile");
    {
        gp::Graphics graphics(dc);
        draw(graphics, charts, static_cast<float>(std::max(dpiX, dpiY)) / 96.0f, 0);
    }
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    require(metafile != nullptr, "the system cannot make a metafile");
    return metafile;
}

std::string chartEmfBytes(std::span<const Chart> charts) {
    HENHMETAFILE metafile = chartMetafile(charts);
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
    require(image->GetHBITMAP(gp::Color(255, 255, 255), &bitmap) == gp::Ok, "no bitmap");
    return bitmap;
}

}  // namespace win32Platform
