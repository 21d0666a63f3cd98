// SPDX-License-Identifier: GPL-3.0-or-later
// The chart drawn with GDI+: the same layout as every other surface up to Arial's widths, and
// pictures whose pixels stand where the layout put the marks.
#include <objidl.h>
// GDI+ needs the COM declarations above it.
#include <gdiplus.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <fstream>
#include <iterator>

#include "platform/win32/win32_chart.h"
#include "recording_surface.h"
#include "resultsview/svg_surface.h"
#include "table/convert.h"

namespace brisel::chart {
namespace {

std::vector<Chart> twoAnalyses() {
    std::ifstream in(BRISEL_TEST_DATA "/two-analyses.txt", std::ios::binary);
    const std::string listing{std::istreambuf_iterator<char>(in), {}};
    EXPECT_FALSE(listing.empty());
    return chartsOf(
        results::readTable(table::convertListing(listing).table, results::listingRows(listing)));
}

TEST(Win32ChartTest, GdiPlusLaysOutAsTheSvgSurface) {
    const std::vector<Chart> charts = twoAnalyses();
    const auto [sans, gdiPlus] =
        expectSameLayout(charts, sansTextWidth, brisel::win32::chartTextWidth);
    // Arial and Liberation Sans share their widths.
    EXPECT_NEAR(gdiPlus, sans, sans * 0.05);
}

TEST(Win32ChartTest, ThePngShowsEachMarkWhereTheLayoutPutIt) {
    const std::vector<Chart> charts = twoAnalyses();
    const std::string png = brisel::win32::chartPngBytes(charts);
    ASSERT_TRUE(png.starts_with("\x89PNG"));
    IStream* stream =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
    ASSERT_TRUE(stream);
    Gdiplus::Bitmap image(stream);
    stream->Release();
    const Picture picture = pictureOf(charts);
    ASSERT_EQ(image.GetWidth(), 2u * picture.width);
    ASSERT_EQ(image.GetHeight(), 2u * picture.height);

    RecordingSurface layout(brisel::win32::chartTextWidth);
    drawPicture(layout, charts);
    const Palette palette;
    std::size_t checked = 0;
    for (const Shape& shape : layout.shapes) {
        Point middle;
        Colour expected;
        if (shape.kind == Shape::Kind::line && shape.colour == palette.confidence &&
            shape.points[0].y == shape.points[1].y) {
            middle = {(shape.points[0].x + shape.points[1].x) / 2, shape.points[0].y};
            expected = palette.confidence;
        } else if (shape.kind == Shape::Kind::polygon) {
            middle = {shape.points[0].x, shape.points[1].y};
            expected = palette.appropriate;
        } else {
            continue;
        }
        // Away from a dot or a diamond that may stand on the bar's middle.
        if (shape.kind == Shape::Kind::line) middle.x = shape.points[0].x + 3;
        Gdiplus::Color pixel;
        image.GetPixel(static_cast<INT>(middle.x * 2), static_cast<INT>(middle.y * 2), &pixel);
        EXPECT_NEAR(pixel.GetR(), expected.red, 24) << middle.x << "," << middle.y;
        EXPECT_NEAR(pixel.GetG(), expected.green, 24) << middle.x << "," << middle.y;
        EXPECT_NEAR(pixel.GetB(), expected.blue, 24) << middle.x << "," << middle.y;
        ++checked;
    }
    EXPECT_GE(checked, 8u);
}

TEST(Win32ChartTest, TheMetafileIsAnEmfOfThePicturesSize) {
    const std::vector<Chart> charts = twoAnalyses();
    const std::string emf = brisel::win32::chartEmfBytes(charts);
    ENHMETAHEADER header{};
    ASSERT_GE(emf.size(), sizeof header);
    std::copy_n(emf.data(), sizeof header, reinterpret_cast<char*>(&header));
    EXPECT_EQ(header.iType, static_cast<DWORD>(EMR_HEADER));
    EXPECT_EQ(header.dSignature, static_cast<DWORD>(ENHMETA_SIGNATURE));
    // The frame, in hundredths of a millimetre, at 96 pixels per inch.
    const Picture picture = pictureOf(charts);
    EXPECT_NEAR(header.rclFrame.right, picture.width * 2540 / 96, 2);
    EXPECT_NEAR(header.rclFrame.bottom, picture.height * 2540 / 96, 2);
}

}  // namespace
}  // namespace brisel::chart
