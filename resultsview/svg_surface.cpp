// SPDX-License-Identifier: GPL-3.0-or-later
#include "svg_surface.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "chart_drawing.h"
#include "results/results.h"

namespace brisel::chart {

namespace {

// Liberation Sans's advances in thousandths of its size, from the space to the tilde and from
// the no-break space to ÿ, regular then bold.
constexpr std::array<std::uint16_t, 95> asciiRegular{
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
constexpr std::array<std::uint16_t, 96> latin1Regular{
    278, 333, 556, 556, 556, 556, 260,  556, 333, 737, 370, 556, 584, 333, 737, 552,
    400, 549, 333, 333, 333, 576, 537,  278, 333, 333, 365, 556, 834, 834, 834, 611,
    667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,
    722, 722, 778, 778, 778, 778, 778,  584, 778, 722, 722, 722, 722, 667, 667, 611,
    556, 556, 556, 556, 556, 556, 889,  500, 556, 556, 556, 556, 278, 278, 278, 278,
    556, 556, 556, 556, 556, 556, 556,  549, 611, 556, 556, 556, 556, 500, 556, 500};
constexpr std::array<std::uint16_t, 95> asciiBold{
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};
constexpr std::array<std::uint16_t, 96> latin1Bold{
    278, 333, 556, 556, 556, 556, 280,  556, 333, 737, 370, 556, 584, 333, 737, 552,
    400, 549, 333, 333, 333, 576, 556,  278, 333, 333, 365, 556, 834, 834, 834, 611,
    722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,
    722, 722, 778, 778, 778, 778, 778,  584, 778, 722, 722, 722, 722, 667, 667, 611,
    556, 556, 556, 556, 556, 556, 889,  556, 556, 556, 556, 556, 278, 278, 278, 278,
    611, 611, 611, 611, 611, 611, 611,  549, 611, 611, 611, 611, 611, 556, 611, 556};
constexpr char32_t ellipsis = 0x2026;
// The width assumed for a character outside the tables that is neither an ellipsis nor square, the
// same as that of a regular digit.
constexpr unsigned averageAdvance = 556;
constexpr unsigned squareAdvance = 1000;
// The scripts of East Asia, whose characters are square.
bool isSquare(char32_t code) {
    return (code >= 0x2E80 && code <= 0xA4CF) || (code >= 0xAC00 && code <= 0xD7A3) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0x20000 && code <= 0x3FFFD);
}

// The buffer is passed on once it holds this much.
constexpr std::size_t flushSize = std::size_t{64} << 10;

// The next code point of `text` from `at` on; a byte that begins no valid sequence stands for
// itself, as U+FFFD would.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    // At least one byte is consumed in every call, so a loop that runs until the end of the text
    // always ends.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    // The lead byte tells how many continuation bytes follow. A byte from 0x80 to 0xBF is itself a
    // continuation byte, gives 0, and cannot begin a character.
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (more == 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: five, four or three of them for one, two
    // or three further bytes. For C3 A9 this gives 3, and the loop makes it 3 * 64 + 0x29 = 0xE9,
    // which is é.
    char32_t code = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // The byte that breaks the sequence is not consumed, so it is read as a character of its
        // own next: C3 41 gives U+FFFD and then A.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

// Looks the character up by its distance from the start of its table: A, 0x41, is entry 33, with
// 667 in regular and 722 in bold. Weight makes a difference only within the two tables; the widths
// outside them are the same for both.
unsigned advanceOf(char32_t code, bool bold) {
    if (code >= 0x20 && code < 0x7F) return (bold ? asciiBold : asciiRegular)[code - 0x20];
    if (code >= 0xA0 && code <= 0xFF) return (bold ? latin1Bold : latin1Regular)[code - 0xA0];
    if (code == ellipsis) return 1000;
    if (code < 0x20) return 0;
    return isSquare(code) ? squareAdvance : averageAdvance;
}

// Writes two digits even for small values, 10 as "0a", since a colour needs exactly six digits
// after its hash sign.
void appendHex(std::string& out, std::uint8_t value) {
    constexpr std::string_view digits = "0123456789abcdef";
    out += digits[value >> 4];
    out += digits[value & 0xF];
}

// Alpha is left out here; the callers write it as a separate opacity attribute.
void appendColour(std::string& out, Colour colour) {
    out += '#';
    appendHex(out, colour.red);
    appendHex(out, colour.green);
    appendHex(out, colour.blue);
}

// Text as XML character data or an attribute's value: markup escaped, and the control
// characters that XML cannot hold shown as U+FFFD.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // The cast matters where char is signed: the bytes of a UTF-8 sequence would be
                // negative there, fall below 0x20 and be replaced. With it they pass through
                // unchanged. A line break does become U+FFFD, while a tab stays.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                    out += "\uFFFD";
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

// Adds up the advances from the tables, without kerning, so that the result needs no font
// installed and is the same on every machine. "AB" in regular at 12 pixels is 667 + 667 = 1334
// thousandths, which makes 16.008 pixels.
double sansTextWidth(std::string_view text, const Font& font) {
    unsigned thousandths = 0;
    for (std::size_t at = 0; at < text.size();) {
        thousandths += advanceOf(nextCodePoint(text, at), font.bold);
    }
    return thousandths * font.pixels / 1000.0;
}

// Writes the document's head into the buffer; the sink gets its first bytes only when the buffer
// is full or at finish. The view box has the same size as the picture, so one unit of the drawing
// calls is one pixel.
SvgSurface::SvgSurface(ByteSink sink, double width, double height, std::string_view title)
    : m_sink(std::move(sink)) {
    // The extra room lets the last element run past the flush size without the buffer having to
    // grow, as long as it is a short one.
    m_buffer.reserve(flushSize + 4096);
    m_buffer +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    m_buffer += "width=\"";
    number(width);
    m_buffer += "\" height=\"";
    number(height);
    m_buffer += "\" viewBox=\"0 0 ";
    number(width);
    m_buffer += ' ';
    number(height);
    // Blanks in labels stay as the table has them.
    m_buffer +=
        "\" xml:space=\"preserve\" font-family=\"'Liberation Sans', Arial, Helvetica, "
        "sans-serif\">\n<title>";
    appendEscaped(m_buffer, title);
    m_buffer += "</title>\n<desc>Made by Brisel</desc>\n";
}

double SvgSurface::textWidth(std::string_view text, const Font& font) {
    return sansTextWidth(text, font);
}

void SvgSurface::number(double value) {
    // Two decimals are a hundredth of a pixel: more than any screen or print tells apart.
    const double rounded = std::round(value * 100) / 100;
    // to_chars ignores the locale, so the decimal sign is a point everywhere, as SVG requires. The
    // general format drops trailing zeros: 3.14159 becomes 3.14 and 10.0 becomes 10. A small
    // negative value such as -0.001 rounds to minus zero, and the test for 0 turns that into a
    // plain 0.
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                   rounded == 0 ? 0.0 : rounded, std::chars_format::general, 12);
    m_buffer.append(digits.data(), end.ptr);
}

// Adds attributes to a tag that the caller has opened and still has to close. Opacity is written
// only when the colour is not fully opaque: an alpha of 128 gives 0.5.
void SvgSurface::fill(Colour colour) {
    m_buffer += " fill=\"";
    appendColour(m_buffer, colour);
    m_buffer += '"';
    if (colour.alpha != 255) {
        m_buffer += " fill-opacity=\"";
        number(colour.alpha / 255.0);
        m_buffer += '"';
    }
}

// Called after a complete element, so the buffer grows past the limit by at most that element and
// what clip or unclip added before it. Clearing keeps the memory for the next round.
void SvgSurface::flushIfFull() {
    if (m_buffer.size() < flushSize) return;
    m_sink(m_buffer);
    m_buffer.clear();
}

void SvgSurface::line(Point from, Point to, const Stroke& stroke) {
    m_buffer += "<line x1=\"";
    number(from.x);
    m_buffer += "\" y1=\"";
    number(from.y);
    m_buffer += "\" x2=\"";
    number(to.x);
    m_buffer += "\" y2=\"";
    number(to.y);
    m_buffer += "\" stroke=\"";
    appendColour(m_buffer, stroke.colour);
    m_buffer += "\" stroke-width=\"";
    number(stroke.width);
    m_buffer += '"';
    if (stroke.colour.alpha != 255) {
        m_buffer += " stroke-opacity=\"";
        number(stroke.colour.alpha / 255.0);
        m_buffer += '"';
    }
    if (stroke.dashed) {
        // Dashes four times as long as the line is wide, gaps twice, as Qt and GDI+ draw them.
        m_buffer += " stroke-dasharray=\"";
        // SVG takes dash lengths in units of the drawing, not of the line's width, so they are
        // multiplied out: a width of 1.5 gives "6 3".
        number(4 * stroke.width);
        m_buffer += ' ';
        number(2 * stroke.width);
        m_buffer += '"';
    }
    m_buffer += "/>\n";
    flushIfFull();
}

void SvgSurface::fillRect(const Rect& rect, Colour colour) {
    m_buffer += "<rect x=\"";
    number(rect.left);
    m_buffer += "\" y=\"";
    number(rect.top);
    m_buffer += "\" width=\"";
    number(rect.width);
    m_buffer += "\" height=\"";
    number(rect.height);
    m_buffer += '"';
    fill(colour);
    m_buffer += "/>\n";
    flushIfFull();
}

// Writes the corners as "x,y" pairs with blanks between them. SVG closes the outline itself, so
// the first corner need not be repeated.
void SvgSurface::fillPolygon(std::span<const Point> corners, Colour colour) {
    m_buffer += "<polygon points=\"";
    for (std::size_t k = 0; k < corners.size(); ++k) {
        if (k > 0) m_buffer += ' ';
        number(corners[k].x);
        m_buffer += ',';
        number(corners[k].y);
    }
    m_buffer += '"';
    fill(colour);
    m_buffer += "/>\n";
    flushIfFull();
}

// SVG wants a centre and two radii where the caller has a box: a left edge of 10 and a width of 20
// give cx 20 and rx 10.
void SvgSurface::fillEllipse(const Rect& box, Colour colour) {
    m_buffer += "<ellipse cx=\"";
    number(box.left + box.width / 2);
    m_buffer += "\" cy=\"";
    number(box.top + box.height / 2);
    m_buffer += "\" rx=\"";
    number(box.width / 2);
    m_buffer += "\" ry=\"";
    number(box.height / 2);
    m_buffer += '"';
    fill(colour);
    m_buffer += "/>\n";
    flushIfFull();
}

// The y of an SVG text is its baseline, not its top. The start anchor is SVG's default and is not
// written out.
void SvgSurface::text(Point at, Anchor anchor, std::string_view text, const Font& font,
                      Colour colour) {
    m_buffer += "<text x=\"";
    number(at.x);
    m_buffer += "\" y=\"";
    number(at.y);
    m_buffer += "\" font-size=\"";
    number(font.pixels);
    m_buffer += '"';
    if (font.bold) m_buffer += " font-weight=\"bold\"";
    if (anchor == Anchor::middle) m_buffer += " text-anchor=\"middle\"";
    if (anchor == Anchor::end) m_buffer += " text-anchor=\"end\"";
    fill(colour);
    m_buffer += '>';
    appendEscaped(m_buffer, text);
    m_buffer += "</text>\n";
    flushIfFull();
}

// Puts what is drawn from here on into a group cut to the rectangle, until unclip or the next
// clip. Clips do not nest: the new one replaces the old, whose group is closed first.
void SvgSurface::clip(const Rect& rect) {
    unclip();
    // The counter gives each clip path an id of its own, since the group refers to its path by id
    // and ids must be unique in a document.
    const std::string id = "clip" + std::to_string(++m_clips);
    m_buffer += "<clipPath id=\"" + id + "\"><rect x=\"";
    number(rect.left);
    m_buffer += "\" y=\"";
    number(rect.top);
    m_buffer += "\" width=\"";
    number(rect.width);
    m_buffer += "\" height=\"";
    number(rect.height);
    m_buffer += "\"/></clipPath>\n<g clip-path=\"url(#" + id + ")\">\n";
    m_clipped = true;
}

// Does nothing when no group is open, so clip and finish can call it without asking, and an
// unmatched closing tag is not written.
void SvgSurface::unclip() {
    if (!m_clipped) return;
    m_buffer += "</g>\n";
    m_clipped = false;
}

// Has to be the last call: it closes an open clip group before the root element and passes on
// whatever the buffer still holds, without which the document would lack its end.
void SvgSurface::finish() {
    unclip();
    m_buffer += "</svg>\n";
    m_sink(m_buffer);
    m_buffer.clear();
}

void writeChartSvg(std::span<const Chart> charts, const ByteSink& sink) {
    // The picture is measured first because the size and the title stand in the document's head,
    // which the surface writes as soon as it is made.
    const Picture picture = pictureOf(charts);
    SvgSurface surface(sink, picture.width, picture.height, picture.title);
    drawPicture(surface, charts);
    surface.finish();
}

// Goes the whole way from the two texts to the drawing: the listing's rows, the table read against
// them, and the charts of the results, which the other overload then writes.
void writeChartSvg(std::string_view tableText, std::string_view listingText, const ByteSink& sink) {
    const std::vector<Chart> charts =
        chartsOf(results::readTable(tableText, results::listingRows(listingText)));
    writeChartSvg(charts, sink);
}

}  // namespace brisel::chart
