// SPDX-License-Identifier: GPL-3.0-or-later
// The chart as a PDF page: a document whose cross-references lead to its objects, and whose
// drawing, inflated, holds one operation for each shape the layout drew.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "recording_surface.h"
#include "resultsview/pdf_surface.h"
#include "table/convert.h"

namespace brisel::chart {
namespace {

// The charts of a listing are written as PDF into a string, which the tests then read as a PDF
// reader would. One test goes from the end of the document to its cross-reference table and on to
// each object. Others cut out the compressed drawing, inflate it with zlib, and either count its
// operators against the shapes a RecordingSurface gets from the same layout or look for texts in
// their encoded form. The last one checks that an exception from the sink reaches the caller.
std::vector<Chart> twoAnalyses() {
    std::ifstream in(BRISEL_TEST_DATA "/two-analyses.txt", std::ios::binary);
    const std::string listing{std::istreambuf_iterator<char>(in), {}};
    EXPECT_FALSE(listing.empty());
    return chartsOf(
        results::readTable(table::convertListing(listing).table, results::listingRows(listing)));
}

std::string pdfOf(std::span<const Chart> charts) {
    std::string pdf;
    writeChartPdf(charts, [&pdf](std::string_view bytes) { pdf += bytes; });
    return pdf;
}

std::string inflated(std::string_view compressed) {
    // The braces zero the structure; inflateInit reads its allocator fields, and null there
    // selects zlib's own.
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    // next_in may be declared without const, hence the cast; inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    // All input is given at once and output is taken 64 KiB at a time. Z_OK means there is more to
    // do; the end of the data or an error leaves the loop, and only Z_STREAM_END passes the check
    // after it.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what inflate left unused, so only the filled part of the buffer is
        // appended.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches would count
    // separately.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(PdfSurfaceTest, CrossReferencesLeadToEachObject) {
    const std::string pdf = pdfOf(twoAnalyses());
    ASSERT_TRUE(pdf.starts_with("%PDF-1.4\n"));
    ASSERT_TRUE(pdf.ends_with("%%EOF\n"));
    const std::size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    // The last "startxref" is the one that counts in a PDF. Skipping its 10 characters, newline
    // included, leaves the table's offset, and stoull stops at the line's end.
    const std::size_t xref = std::stoull(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::istringstream table(pdf.substr(xref + 5));
    int first = -1, count = 0;
    table >> first >> count;
    ASSERT_EQ(first, 0);
    // Nine entries are the free entry for object 0 and the eight objects checked below.
    ASSERT_EQ(count, 9);
    std::string offset, generation, kind;
    table >> offset >> generation >> kind;
    EXPECT_EQ(kind, "f");
    for (int object = 1; object < count; ++object) {
        table >> offset >> generation >> kind;
        SCOPED_TRACE(object);
        EXPECT_EQ(kind, "n");
        // The length is the number's digits plus 6 for " 0 obj", so object 5 compares the 7
        // characters "5 0 obj" at its offset.
        EXPECT_EQ(pdf.compare(std::stoull(offset), std::to_string(object).size() + 6,
                              std::to_string(object) + " 0 obj"),
                  0);
    }
    // The page is the picture's size, in points.
    const Picture picture = pictureOf(twoAnalyses());
    char mediaBox[64];
    // A pixel is 0.75 point, so the width of 900 becomes 675.00 and a height of 800 would become
    // 600.00.
    std::snprintf(mediaBox, sizeof mediaBox, "/MediaBox [0 0 675.00 %.2f]", picture.height * 0.75);
    EXPECT_NE(pdf.find(mediaBox), std::string::npos) << mediaBox;
}

TEST(PdfSurfaceTest, TheDrawingHoldsEachShapeOfTheLayout) {
    const std::vector<Chart> charts = twoAnalyses();
    const std::string pdf = pdfOf(charts);
    const std::size_t begin = pdf.find("stream\n") + 7;
    // The newline before "endstream" is not part of the data, so it stays out of both the inflated
    // bytes and the length checked below.
    const std::size_t end = pdf.find("\nendstream");
    const std::string drawing = inflated(std::string_view(pdf).substr(begin, end - begin));
    // The stream's length object holds its length.
    EXPECT_NE(pdf.find("5 0 obj\n" + std::to_string(end - begin) + "\nendobj"), std::string::npos);

    RecordingSurface layout;
    drawPicture(layout, charts);
    std::map<Shape::Kind, std::size_t> kinds;
    for (const Shape& shape : layout.shapes) ++kinds[shape.kind];
    // Each pattern takes in the end of the path and its painting operator. That tells an ellipse,
    // whose last segment is a curve (c), from a polygon, whose last is a straight line (l), though
    // both end in "h f".
    EXPECT_EQ(occurrences(drawing, " l S\n"), kinds[Shape::Kind::line]);
    EXPECT_EQ(occurrences(drawing, " re f\n"), kinds[Shape::Kind::rect]);
    EXPECT_EQ(occurrences(drawing, " c h f\n"), kinds[Shape::Kind::ellipse]);
    EXPECT_EQ(occurrences(drawing, " l h f\n"), kinds[Shape::Kind::polygon]);
    EXPECT_EQ(occurrences(drawing, " Tj ET\n"), kinds[Shape::Kind::text]);
    EXPECT_EQ(occurrences(drawing, " re W n\n"), kinds[Shape::Kind::clip]);
    EXPECT_EQ(occurrences(drawing, "Q\n"), kinds[Shape::Kind::unclip]);
    EXPECT_NE(drawing.find("(M\\(t+1\\) = 173) Tj"), std::string::npos);
    EXPECT_EQ(occurrences(drawing, "/F2 17 Tf"), 1u);
}

// Texts in Windows-1252, as the tables hold them; what the code page lacks shows as "?".
TEST(PdfSurfaceTest, TextsInTheTablesCodePage) {
    struct Case {
        const char* name;
        std::string label;
        std::string shown;
    };
    // The expected bytes are single Windows-1252 codes: "é" goes from C3 A9 in UTF-8 to E9, the
    // ellipsis becomes 85 and the euro 80. Parentheses and backslashes get a backslash because
    // they delimit or escape in a PDF string.
    const Case cases[] = {
        {"parentheses and backslash escaped", "M(o) \\ a", "(M\\(o\\) \\\\ a)"},
        {"Latin-1", "Cl\xC3\xA9ment", "(Cl\xE9ment)"},
        {"ellipsis and euro of Windows-1252", "a\u2026 \u20AC", "(a\x85 \x80)"},
        {"beyond the code page", "\xE6\xB9\x96", "(?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Chart> charts{
            chartOf("Model selection 1", "", {rowOf(c.label, "", 100.0, 90.0, 110.0, {}, {})}, {})};
        const std::string pdf = pdfOf(charts);
        const std::size_t begin = pdf.find("stream\n") + 7;
        const std::string drawing =
            inflated(std::string_view(pdf).substr(begin, pdf.find("\nendstream") - begin));
        EXPECT_NE(drawing.find(c.shown + " Tj"), std::string::npos) << drawing.substr(0, 2000);
    }
}

TEST(PdfSurfaceTest, WhatTheSinkThrowsEndsTheDrawing) {
    std::size_t calls = 0;
    const auto full = [&calls](std::string_view) {
        // The first three pieces are accepted and the fourth throws, so the failure comes when
        // output is already under way. The 20,000 rows are there to make the writer call the sink
        // that often.
        if (++calls > 3) throw std::runtime_error("No space left on device");
    };
    std::vector<Row> rows;
    for (int k = 0; k < 20000; ++k)
        rows.push_back(rowOf("M(o) " + std::to_string(k), "", 100.0, 90.0, 110.0, {}, {}));
    const std::vector<Chart> charts{chartOf("Model selection 1", "", std::move(rows), {})};
    EXPECT_THROW(writeChartPdf(charts, full), std::runtime_error);
}

}  // namespace
}  // namespace brisel::chart
