#include "glyphbitmap.h"
#include "merokttf/glyphmetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using merokttf::copyGlyphCoverage;

namespace {

FT_Bitmap makeBitmap(unsigned width, unsigned rows, int pitch, unsigned char mode, unsigned char* buffer,
                     unsigned short grays = 256)
{
    FT_Bitmap bitmap{};
    bitmap.width = width;
    bitmap.rows = rows;
    bitmap.pitch = pitch;
    bitmap.pixel_mode = mode;
    bitmap.buffer = buffer;
    bitmap.num_grays = grays;
    return bitmap;
}

} // namespace

// Embedded 1-bit strikes: rows padded to whole bytes (and more), bits read most significant first.
TEST(GlyphBitmap, MonoRowsAreReadByPitchAndExpandedToFullCoverage)
{
    // 10 x 2 pixels, pitch 4 (two bytes of pixels, two of padding that must not leak in).
    unsigned char data[] = {0xA0, 0xC0, 0xFF, 0xFF,   //
                            0x01, 0x40, 0xFF, 0xFF};
    FT_Bitmap bitmap = makeBitmap(10, 2, 4, FT_PIXEL_MODE_MONO, data);
    std::vector<unsigned char> out;
    ASSERT_TRUE(copyGlyphCoverage(bitmap, out));
    std::vector<unsigned char> expected = {255, 0, 255, 0, 0, 0, 0, 0, 255, 255,   //
                                           0, 0, 0, 0, 0, 0, 0, 255, 0, 255};
    EXPECT_EQ(out, expected);
}

TEST(GlyphBitmap, NegativePitchStoresTheBottomRowFirst)
{
    unsigned char data[] = {1, 2, 3, 0,   // bottom row in memory first
                            4, 5, 6, 0};
    FT_Bitmap bitmap = makeBitmap(3, 2, -4, FT_PIXEL_MODE_GRAY, data);
    std::vector<unsigned char> out;
    ASSERT_TRUE(copyGlyphCoverage(bitmap, out));
    EXPECT_EQ(out, (std::vector<unsigned char>{4, 5, 6, 1, 2, 3}));

    // Clipped to the top row: with a negative pitch that row is the last in memory.
    ASSERT_TRUE(copyGlyphCoverage(bitmap, out, 2, 1));
    EXPECT_EQ(out, (std::vector<unsigned char>{4, 5}));

    unsigned char mono[] = {0x80, 0x40};
    bitmap = makeBitmap(2, 2, -1, FT_PIXEL_MODE_MONO, mono);
    ASSERT_TRUE(copyGlyphCoverage(bitmap, out));
    EXPECT_EQ(out, (std::vector<unsigned char>{0, 255, 255, 0}));
}

TEST(GlyphBitmap, PackedGreyLevelsAndColourGlyphsBecomeEightBitCoverage)
{
    struct Case {
        unsigned char mode;
        std::vector<unsigned char> bytes;
        unsigned short grays;
        std::vector<unsigned char> expected;
    };
    const Case cases[] = {
        {FT_PIXEL_MODE_GRAY2, {0x1B}, 4, {0, 85, 170, 255}},
        {FT_PIXEL_MODE_GRAY4, {0x0F, 0x85}, 16, {0, 255, 136, 85}},
        {FT_PIXEL_MODE_GRAY, {0, 1, 2, 9}, 3, {0, 127, 255, 255}},
        {FT_PIXEL_MODE_BGRA, {9, 9, 9, 0, 9, 9, 9, 128, 9, 9, 9, 255, 0, 0, 0, 7}, 256, {0, 128, 255, 7}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = c.bytes;
        int pitch = static_cast<int>(bytes.size());
        FT_Bitmap bitmap = makeBitmap(4, 1, pitch, c.mode, bytes.data(), c.grays);
        std::vector<unsigned char> out;
        ASSERT_TRUE(copyGlyphCoverage(bitmap, out)) << int(c.mode);
        EXPECT_EQ(out, c.expected) << int(c.mode);
    }
}

TEST(GlyphBitmap, RefusesLcdModesAndPitchesShorterThanARow)
{
    unsigned char data[16] = {};
    std::vector<unsigned char> out;
    EXPECT_FALSE(copyGlyphCoverage(makeBitmap(3, 1, 3, FT_PIXEL_MODE_LCD, data), out));
    EXPECT_FALSE(copyGlyphCoverage(makeBitmap(9, 1, 1, FT_PIXEL_MODE_MONO, data), out));
    EXPECT_FALSE(copyGlyphCoverage(makeBitmap(4, 1, 3, FT_PIXEL_MODE_GRAY, data), out));
    EXPECT_TRUE(out.empty());
    // An empty bitmap (a space) is fine and has no pixels.
    EXPECT_TRUE(copyGlyphCoverage(makeBitmap(0, 0, 0, FT_PIXEL_MODE_GRAY, nullptr), out));
    EXPECT_TRUE(out.empty());
}

TEST(GlyphMetrics, SizeRequestRoundsHalfUpAndDescenderIsTheFaceValueRoundedUp)
{
    EXPECT_EQ(merokttf::requestHeight26_6(20.5f), 1344);
    EXPECT_EQ(merokttf::requestHeight26_6(20.4f), 1280);
    EXPECT_EQ(merokttf::requestHeight26_6(20.0f), 1280);
    EXPECT_EQ(merokttf::requestPixelHeight(1e30f), 65536);
    // Cells are placed from the height truncated to whole pixels, bounded as the request is (FreeType
    // takes a 1e30 height at that bound, and the float itself does not fit a long).
    EXPECT_EQ(merokttf::truncatedPixelHeight(20.9f), 20);
    EXPECT_EQ(merokttf::truncatedPixelHeight(1e30f), 65536);
    EXPECT_EQ(merokttf::truncatedPixelHeight(-1e30f), -65536);
    EXPECT_EQ(merokttf::truncatedPixelHeight(std::nanf("")), 0);
    // Face descenders are negative 26.6 values; the font keeps a positive whole-pixel distance.
    EXPECT_EQ(merokttf::descenderPixels(-5 * 64), 5.0f);
    EXPECT_EQ(merokttf::descenderPixels(-5 * 64 - 1), 5.0f);
    EXPECT_EQ(merokttf::descenderPixels(-5 * 64 + 1), 4.0f);
    EXPECT_EQ(merokttf::ceilPixels(1), 1);
    EXPECT_EQ(merokttf::ceilPixels(64), 1);
    EXPECT_EQ(merokttf::ceilPixels(65), 2);
}

TEST(AtlasPen, FillsRowsLeftToRightThenStartsANewAtlas)
{
    merokttf::AtlasPen pen;
    // A 100 x 50 atlas and cells of 40 x 20: two per row, two rows.
    EXPECT_FALSE(pen.place(0, 40, 20, 100, 50));
    EXPECT_EQ(pen.penX, 0);
    pen.advance(40);
    EXPECT_FALSE(pen.place(0, 40, 24, 100, 50));
    EXPECT_EQ(pen.penX, 40);
    EXPECT_EQ(pen.rowHeight, 24);
    pen.advance(40);
    EXPECT_FALSE(pen.place(0, 40, 20, 100, 50)); // 80 + 40 > 100: next row under the tallest cell
    EXPECT_EQ(pen.penX, 0);
    EXPECT_EQ(pen.penY, 24);
    EXPECT_EQ(pen.rowHeight, 20);
    pen.advance(40);
    // A positive bitmap left offset moves the cell right.
    EXPECT_FALSE(pen.place(5, 40, 20, 100, 50));
    EXPECT_EQ(pen.penX, 45);
    pen.advance(40);
    // Third row: 44 + 20 > 50, so the cell goes to the origin of a new atlas.
    EXPECT_TRUE(pen.place(0, 40, 20, 100, 50));
    EXPECT_EQ(pen.penX, 0);
    EXPECT_EQ(pen.penY, 0);
    EXPECT_EQ(pen.rowHeight, 20);
}
