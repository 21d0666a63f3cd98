// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf_surface.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "chart_drawing.h"
#include "table/windows1252.h"

namespace brisel::chart {

namespace {

// A PDF's unit is the point, 72 an inch; the chart's pixels are 96 an inch.
constexpr double pointsPerPixel = 0.75;
// The compressed drawing is passed on once this much of it waits.
constexpr std::size_t flushSize = std::size_t{64} << 10;
// The objects, in the order of their numbers.
enum Object { catalog = 1, pages, page, content, contentLength, regularFont, boldFont, info };
// The enumerators run from 1 without a gap, so the last one is also the count, 8 here. A new
// object goes before `info`, or this constant must name the new last one.
constexpr int objectCount = info;
// Where the control points of a quarter circle's Bézier curve lie, as parts of its radius.
constexpr double kappa = 0.5522847498;

// A colour mixed with the white ground it stands on: the page has no transparency.
Colour opaque(Colour colour) {
    // At alpha 255 the colour comes back unchanged, at 0 the ground does. Black at alpha 128 over
    // a ground of 255 gives 255 * 127 / 255 = 127.
    const Colour ground = Palette{}.background;
    auto mix = [&](std::uint8_t over, std::uint8_t under) {
        return static_cast<std::uint8_t>((over * colour.alpha + under * (255 - colour.alpha)) /
                                         255);
    };
    return {mix(colour.red, ground.red), mix(colour.green, ground.green),
            mix(colour.blue, ground.blue), 255};
}

// A text as a PDF string of Windows-1252 bytes, its parentheses and backslashes escaped.
std::string pdfString(std::string_view utf8) {
    std::string out = "(";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        char32_t code = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        if (length > 1) {
            // The mask drops the length bits of the lead byte, leaving five, four or three bits of
            // the code. For the bytes C3 A9, C3 gives 3, and 3 << 6 joined with 29 hex gives E9,
            // "é".
            code = lead & (0xFF >> (length + 1));
            for (std::size_t k = 1; k < length; ++k) {
                // Past the end of the text a 0 stands in, which fails the test below, so a
                // sequence cut short ends there without reading further.
                const auto next =
                    at + k < utf8.size() ? static_cast<unsigned char>(utf8[at + k]) : 0;
                if ((next & 0xC0) != 0x80) {
                    code = 0xFFFD;
                    // Only the bytes that fitted are skipped. The byte that broke the sequence is
                    // read again as a lead, so a good character after a broken one is kept.
                    length = k;
                    break;
                }
                code = (code << 6) | (next & 0x3F);
            }
        } else if (lead >= 0x80) {
            // A continuation byte without a lead stands for no character by itself.
            code = 0xFFFD;
        }
        at += length;
        // The range check comes first because the cast to 16 bits would turn a code above FFFF
        // into some other character.
        const char byte =
            code > 0xFFFF ? '?' : table::windows1252OfUnicode(static_cast<char16_t>(code));
        // Control characters, line breaks among them, become "?", so no raw line end gets into the
        // string.
        if (static_cast<unsigned char>(byte) < 0x20) {
            out += '?';
            continue;
        }
        // An unescaped closing parenthesis would end the string early, and a lone backslash would
        // swallow the character after it.
        if (byte == '(' || byte == ')' || byte == '\\') out += '\\';
        out += byte;
    }
    out += ')';
    return out;
}

}  // namespace

// The drawing's stream, compressed with zlib as it comes.
struct PdfSurface::Compressor {
    // The zeroed fields matter: null allocator pointers make deflateInit use zlib's own
    // allocation.
    z_stream stream{};
    std::array<unsigned char, 1 << 16> out{};

    Compressor() {
        // The fastest level: a chart of 100,000 rows takes half the time, its file a third more.
        if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) throw std::bad_alloc();
    }
    ~Compressor() { deflateEnd(&stream); }
    // The zlib state belongs to this one stream, and a copy would release it a second time.
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Compresses `bytes` (all that remains with `last`), handing each full piece to `write`.
    template <typename Write>
    void add(std::string_view bytes, bool last, Write write) {
        // zlib declares its input pointer without const by default, but deflate only reads from
        // it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        int result = Z_OK;
        // A full output buffer may mean that more is waiting, so the loop goes on until deflate
        // leaves room. With `last` it also goes on until the stream's end marker is out.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is let through: it only says that no progress was possible, as when the
            // round before filled the buffer exactly and nothing was left.
            if (result == Z_STREAM_ERROR) throw std::runtime_error("The chart could not be drawn");
            const std::size_t made = out.size() - stream.avail_out;
            if (made > 0) write(std::string_view(reinterpret_cast<const char*>(out.data()), made));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
};

// The constructor writes everything up to the start of the content stream, so each later drawing
// call only adds to that stream. What depends on the finished drawing is left to `finish`. The
// offsets are indexed by object number, slot 0 staying unused.
PdfSurface::PdfSurface(ByteSink sink, double width, double height, std::string_view title)
    : m_sink(std::move(sink)),
      m_offsets(objectCount + 1),
      m_compressor(std::make_unique<Compressor>()),
      m_width(width),
      m_height(height),
      m_title(title) {
    // The binary comment tells programs that the file is not plain text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    for (const auto& [object, name] :
         {std::pair{regularFont, "Helvetica"}, std::pair{boldFont, "Helvetica-Bold"}}) {
        startObject(object);
        write(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + name +
              " /Encoding /WinAnsiEncoding >>\nendobj\n");
    }
    startObject(content);
    // The length is known only once the drawing is compressed, and the sink takes bytes in order.
    // So the dictionary refers to a separate object, which `finish` writes after the stream.
    write("<< /Length " + std::to_string(contentLength) + " 0 R /Filter /FlateDecode >>\nstream\n");
    // Chart pixels from the top left corner, y growing downwards.
    m_content = "0.75 0 0 -0.75 0 ";
    // The shift by the page's height brings the flipped drawing back onto the page. With a height
    // of 400 pixels it is 300 points: y = 0 lands at 300, the top edge, and y = 400 at 0.
    number(height * pointsPerPixel);
    m_content += " cm\n";
}

PdfSurface::~PdfSurface() = default;

// All output must pass through here, since `m_written` is the position from which the offsets of
// the objects are taken.
void PdfSurface::write(std::string_view bytes) {
    m_sink(bytes);
    m_written += bytes.size();
}

// The offset is taken before the object's first byte goes out, so nothing may be written for the
// object ahead of this call.
void PdfSurface::startObject(int object) {
    m_offsets[static_cast<std::size_t>(object)] = m_written;
    write(std::to_string(object) + " 0 obj\n");
}

void PdfSurface::number(double value) {
    // Small negative values round to minus zero, which the test below turns into plain 0 so that
    // no "-0" is written. Fixed notation is needed because PDF numbers have no exponent.
    const double rounded = std::round(value * 100) / 100;
    std::array<char, 32> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                   rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, 2);
    // "12.50" says no more than "12.5", "3.00" no more than "3".
    const char* last = end.ptr;
    while (last[-1] == '0') --last;
    // The decimal point stops the loop above, so the zeros of the whole part stay: "100.00"
    // becomes "100." and then "100".
    if (last[-1] == '.') --last;
    m_content.append(digits.data(), static_cast<std::size_t>(last - digits.data()));
}

void PdfSurface::colour(Colour colour, bool stroking) {
    const Colour shown = opaque(colour);
    for (const std::uint8_t part : {shown.red, shown.green, shown.blue}) {
        // Three decimals keep the 256 levels apart: 128 gives 0.502. The smallest level above 0
        // gives 0.004, still large enough for the general format to write it without an exponent.
        const double value = std::round(part / 255.0 * 1000) / 1000;
        std::array<char, 16> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::general, 3);
        m_content.append(digits.data(), end.ptr);
        m_content += ' ';
    }
    m_content += stroking ? "RG " : "rg ";
}

void PdfSurface::flushIfFull(bool last) {
    // The last call goes on even with nothing waiting, because the compressed stream still has to
    // be closed.
    if (!last && m_content.size() < flushSize) return;
    m_compressor->add(m_content, last, [this](std::string_view piece) {
        write(piece);
        // The compressed bytes are counted, as the stream's /Length asks for.
        m_contentLength += piece.size();
    });
    m_content.clear();
}

double PdfSurface::textWidth(std::string_view text, const Font& font) {
    return sansTextWidth(text, font);
}

void PdfSurface::line(Point from, Point to, const Stroke& stroke) {
    // The settings are written first and cut off again if they match the last ones. This works
    // because the content is flushed only at the end of a drawing call, so `start` stays valid.
    // Strokes that differ only beyond the rounding count as alike.
    const std::size_t start = m_content.size();
    colour(stroke.colour, true);
    number(stroke.width);
    m_content += " w [";
    // Empty brackets mean a solid line; a dashed one 1.5 wide gets [6 3].
    if (stroke.dashed) {
        // Dashes four times as long as the line is wide, gaps twice, as Qt and GDI+ draw them.
        number(4 * stroke.width);
        m_content += ' ';
        number(2 * stroke.width);
    }
    m_content += "] 0 d ";
    // A stroke like the one before is not set again.
    const std::string strokeText = m_content.substr(start);
    if (strokeText == m_stroke) {
        m_content.resize(start);
    } else {
        m_stroke = strokeText;
    }
    number(from.x);
    m_content += ' ';
    number(from.y);
    m_content += " m ";
    number(to.x);
    m_content += ' ';
    number(to.y);
    m_content += " l S\n";
    flushIfFull();
}

void PdfSurface::fillRect(const Rect& rect, Colour shade) {
    colour(shade, false);
    number(rect.left);
    m_content += ' ';
    number(rect.top);
    m_content += ' ';
    number(rect.width);
    m_content += ' ';
    number(rect.height);
    m_content += " re f\n";
    flushIfFull();
}

void PdfSurface::fillPolygon(std::span<const Point> corners, Colour shade) {
    // Without a first point there would be no path to close and fill.
    if (corners.empty()) return;
    colour(shade, false);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        number(corners[k].x);
        m_content += ' ';
        number(corners[k].y);
        m_content += k == 0 ? " m " : " l ";
    }
    m_content += "h f\n";
    flushIfFull();
}

void PdfSurface::fillEllipse(const Rect& box, Colour shade) {
    colour(shade, false);
    const double cx = box.left + box.width / 2;
    const double cy = box.top + box.height / 2;
    const double rx = box.width / 2;
    const double ry = box.height / 2;
    const auto point = [this](double x, double y) {
        number(x);
        m_content += ' ';
        number(y);
        m_content += ' ';
    };
    // Each "c" starts where the one before ended, so the quarters must stay in this order. For a
    // radius of 10 around (0, 0) the first runs from (10, 0) by way of (10, 5.52) and (5.52, 10)
    // to (0, 10).
    point(cx + rx, cy);
    m_content += "m ";
    // Four quarters, each a Bézier curve, from the right round through the bottom.
    const std::array<std::array<double, 6>, 4> quarters{{
        {cx + rx, cy + kappa * ry, cx + kappa * rx, cy + ry, cx, cy + ry},
        {cx - kappa * rx, cy + ry, cx - rx, cy + kappa * ry, cx - rx, cy},
        {cx - rx, cy - kappa * ry, cx - kappa * rx, cy - ry, cx, cy - ry},
        {cx + kappa * rx, cy - ry, cx + rx, cy - kappa * ry, cx + rx, cy},
    }};
    for (const auto& q : quarters) {
        point(q[0], q[1]);
        point(q[2], q[3]);
        point(q[4], q[5]);
        m_content += "c ";
    }
    m_content += "h f\n";
    flushIfFull();
}

void PdfSurface::text(Point at, Anchor anchor, std::string_view text, const Font& font,
                      Colour shade) {
    // PDF sets text from its left end, so the other anchors are worked out here. A text 40 wide at
    // x = 100 starts at 80 for the middle and at 60 for the end.
    double x = at.x;
    if (anchor != Anchor::start) {
        const double width = sansTextWidth(text, font);
        x -= anchor == Anchor::middle ? width / 2 : width;
    }
    m_content += "BT ";
    colour(shade, false);
    // These names must match the font resources that `finish` gives the page.
    m_content += font.bold ? "/F2 " : "/F1 ";
    number(font.pixels);
    // Upright again on the page turned upside down.
    m_content += " Tf 1 0 0 -1 ";
    number(x);
    m_content += ' ';
    number(at.y);
    m_content += " Tm ";
    m_content += pdfString(text);
    m_content += " Tj ET\n";
    flushIfFull();
}

void PdfSurface::clip(const Rect& rect) {
    // One clip holds at a time. PDF can only narrow a clip, so the old one is undone before the
    // new one is saved with "q".
    unclip();
    m_content += "q ";
    number(rect.left);
    m_content += ' ';
    number(rect.top);
    m_content += ' ';
    number(rect.width);
    m_content += ' ';
    number(rect.height);
    m_content += " re W n\n";
    m_clipped = true;
}

void PdfSurface::unclip() {
    if (!m_clipped) return;
    // Restoring the state before the clip restores its stroke too.
    m_content += "Q\n";
    m_stroke.clear();
    m_clipped = false;
}

void PdfSurface::finish() {
    // The clip is closed while the drawing can still take its "Q"; then the compressor is ended,
    // and only then the stream object. Call this once, after all drawing.
    unclip();
    flushIfFull(true);
    write("\nendstream\nendobj\n");
    startObject(contentLength);
    write(std::to_string(m_contentLength) + "\nendobj\n");
    const auto dimension = [](double pixels) {
        std::array<char, 32> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       pixels * pointsPerPixel, std::chars_format::fixed, 2);
        return std::string(digits.data(), end.ptr);
    };
    // The objects need not stand in the order of their numbers, since the table below gives each
    // one's position.
    startObject(page);
    write("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
          dimension(m_width) + ' ' + dimension(m_height) + "] /Resources << /Font << /F1 " +
          std::to_string(regularFont) + " 0 R /F2 " + std::to_string(boldFont) +
          " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>\nendobj\n");
    startObject(pages);
    write("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>\nendobj\n");
    startObject(catalog);
    write("<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>\nendobj\n");
    startObject(info);
    write("<< /Title " + pdfString(m_title) + " /Creator (Brisel) /Producer (Brisel) >>\nendobj\n");
    const std::uint64_t xref = m_written;
    std::string table = "xref\n0 " + std::to_string(objectCount + 1) + "\n0000000000 65535 f \n";
    for (int object = 1; object <= objectCount; ++object) {
        std::array<char, 24> entry{};
        // A cross-reference entry must be exactly 20 bytes, hence the blank before the line end:
        // readers find an entry by multiplying its number.
        std::snprintf(entry.data(), entry.size(), "%010llu 00000 n \n",
                      static_cast<unsigned long long>(m_offsets[static_cast<std::size_t>(object)]));
        table += entry.data();
    }
    table += "trailer\n<< /Size " + std::to_string(objectCount + 1) + " /Root " +
             std::to_string(catalog) + " 0 R /Info " + std::to_string(info) +
             " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    write(table);
}

void writeChartPdf(std::span<const Chart> charts, const ByteSink& sink) {
    const Picture picture = pictureOf(charts);
    PdfSurface surface(sink, picture.width, picture.height, picture.title);
    drawPicture(surface, charts);
    // The destructor does not end the document, so this call is needed for a readable file.
    surface.finish();
}

}  // namespace brisel::chart
