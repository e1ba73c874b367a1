// Pixel formats and the pixel operations of tarvo::Image on raw buffers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "tarvo/image.h"
#include "yktypes/testing/logcapture.h"

using tarvo::Color;
using tarvo::Image;
using Bytes = std::vector<std::uint8_t>;
using yktypes::testing::LogCapture;

namespace {

// The formats that have pixel bytes, used as both source and destination by the pairwise
// conversion tests, which gives 12 x 12 = 144 pairs. NoFormat and Compressed are left out because
// their size is 0 bytes per pixel and the model below has nothing to read from them.
const Image::Format pixelFormats[] = {Image::RGBA, Image::ARGB, Image::BGRA, Image::ABGR, Image::RGBX,
                                      Image::XRGB, Image::BGRX, Image::XBGR, Image::RGB,  Image::BGR,
                                      Image::Alpha, Image::Greyscale};

// A model of the formats written from their names: the letters give the byte order.
const char* layoutName(Image::Format format) {
    // The enum value is the index, so the strings must stay in the order of Image::Format. Alpha
    // and Greyscale share "L" because conversion treats both as one brightness byte. There is no
    // entry for Compressed; pass only formats from pixelFormats.
    static const char* names[] = {"", "RGBA", "ARGB", "BGRA", "ABGR", "RGBX", "XRGB", "BGRX", "XBGR",
                                  "RGB", "BGR", "L", "L"};
    return names[format];
}

// The channels are ints rather than bytes so that -1 for a missing alpha cannot be confused with a
// real alpha of 0.
struct Channels {
    int r, g, b, a;  // a = -1 when the format has no alpha
};

// Walks the letters of the layout name, where letter i describes byte i. An X byte falls through
// to the default and is ignored. A single L byte is spread over r, g and b and leaves a at -1, so
// an Alpha pixel is read here as grey and not as transparency.
Channels readModel(Image::Format format, const std::uint8_t* p) {
    Channels c{0, 0, 0, -1};
    const std::string name = layoutName(format);
    for (std::size_t i = 0; i < name.size(); ++i) {
        switch (name[i]) {
        case 'R': c.r = p[i]; break;
        case 'G': c.g = p[i]; break;
        case 'B': c.b = p[i]; break;
        case 'A': c.a = p[i]; break;
        case 'L': c.r = c.g = c.b = p[i]; break;
        default: break;
        }
    }
    return c;
}

// Predicts one converted pixel independently of the library: read the channels by the source
// letters, then emit them by the destination letters. A one-byte destination takes red alone, with
// no weighting of the three colours, so RGBA 10,20,30,40 becomes the single byte 10.
Bytes convertModel(Image::Format from, Image::Format to, const std::uint8_t* p) {
    const std::string name = layoutName(to);
    // Equal formats are a plain copy and must be handled before the letters are: otherwise RGBX to
    // RGBX would replace the X byte with 255 instead of keeping it.
    if (from == to) {
        return Bytes(p, p + Image::getFormatBpp(from));
    }
    const Channels c = readModel(from, p);
    Bytes out;
    for (char letter : name) {
        switch (letter) {
        case 'R': case 'L': out.push_back(std::uint8_t(c.r)); break;
        case 'G': out.push_back(std::uint8_t(c.g)); break;
        case 'B': out.push_back(std::uint8_t(c.b)); break;
        // The test is >= 0 and not > 0, because an alpha of 0 is a real value that must be kept;
        // only the -1 of a format without alpha becomes 255.
        case 'A': out.push_back(std::uint8_t(c.a >= 0 ? c.a : 255)); break;
        case 'X': out.push_back(255); break;
        default: break;
        }
    }
    return out;
}

// Takes as many leading bytes as the format needs: 10,20,30,40 for RGBA, 10,20,30 for RGB and 10
// for Alpha. The values all differ, so a swapped channel shows up in the comparison.
Bytes sourcePixel(Image::Format format) {
    const Bytes all = {10, 20, 30, 40};
    return Bytes(all.begin(), all.begin() + Image::getFormatBpp(format));
}

// Passes a destination that is already allocated, so the conversion writes into this buffer and
// nothing has to be freed. The pixels form one row of height 1. With the short test pixels, a byte
// the conversion fails to write stays 0xEE and breaks the comparison. A failed conversion is
// reported, but the buffer is still returned.
Bytes converted(const Bytes& source, Image::Format from, Image::Format to, int pixels = 1) {
    Bytes out(std::size_t(Image::getFormatBpp(to)) * pixels, 0xEE);
    std::uint8_t* dst = out.data();
    EXPECT_TRUE(Image::convertToFormat(pixels, 1, source.data(), from, &dst, to, false));
    return out;
}

}  // namespace

TEST(ImageFormats, BytesPerPixel) {
    // Indexed by the enum value from 0 to Compressed, so a format added before Compressed needs an
    // entry here too, or the loop reads past the end.
    const int expected[] = {0, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 1, 1, 0};
    for (int format = 0; format <= Image::Compressed; ++format) {
        EXPECT_EQ(Image::getFormatBpp(format), expected[format]) << format;
    }
    // Values on either side of the enum's range must give 0.
    EXPECT_EQ(Image::getFormatBpp(14), 0);
    EXPECT_EQ(Image::getFormatBpp(-1), 0);
}

// The relation is not symmetric: RGBA to RGBX needs no conversion, since the alpha byte may simply
// be ignored, while RGBX to RGBA does, since the X byte is not a valid alpha.
TEST(ImageFormats, NeedsConversionFollowsTheByteLayout) {
    struct Case {
        Image::Format from, to;
        bool needed;
    } cases[] = {
        {Image::RGBA, Image::RGBA, false}, {Image::RGB, Image::BGR, false},   {Image::BGR, Image::RGB, false},
        {Image::Alpha, Image::Greyscale, false}, {Image::RGB, Image::RGBA, true}, {Image::RGBA, Image::RGB, true},
        {Image::RGBA, Image::RGBX, false}, {Image::BGRA, Image::BGRX, false}, {Image::ARGB, Image::XRGB, false},
        {Image::RGBX, Image::RGBA, true},  {Image::RGBA, Image::ARGB, true},  {Image::RGBA, Image::BGRA, true},
        {Image::RGBX, Image::BGRX, true},  {Image::XRGB, Image::RGBX, true},  {Image::Compressed, Image::RGBA, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::needsConversion(c.from, c.to), c.needed) << c.from << " -> " << c.to;
    }
}

// Compares the library with convertModel for each pair. The three pixels are identical here;
// LongRowsMatchTheSinglePixelRule uses pixels that differ along the row.
TEST(ImageConversion, EveryPairFollowsTheRules) {
    for (Image::Format from : pixelFormats) {
        for (Image::Format to : pixelFormats) {
            const Bytes source = sourcePixel(from);
            // Three pixels, so that vectorised and scalar paths alike are compared.
            Bytes three;
            for (int i = 0; i < 3; ++i) {
                three.insert(three.end(), source.begin(), source.end());
            }
            Bytes expected;
            for (int i = 0; i < 3; ++i) {
                const Bytes one = convertModel(from, to, source.data());
                expected.insert(expected.end(), one.begin(), one.end());
            }
            EXPECT_EQ(converted(three, from, to, 3), expected) << layoutName(from) << " -> " << layoutName(to);
        }
    }
}

// These expectations are written out by hand, so they also hold the library to rules that a
// mistake in the model could hide.
TEST(ImageConversion, NamedCases) {
    const Bytes rgba = {10, 20, 30, 40};
    EXPECT_EQ(converted(rgba, Image::RGBA, Image::ABGR), (Bytes{40, 30, 20, 10}));
    // The X byte is 255 and does not inherit the source alpha of 40.
    EXPECT_EQ(converted(rgba, Image::RGBA, Image::XRGB), (Bytes{255, 10, 20, 30}));
    EXPECT_EQ(converted(rgba, Image::RGBA, Image::RGB), (Bytes{10, 20, 30}));
    // Converting to Alpha takes the red byte, 10, and not the alpha byte, 40.
    EXPECT_EQ(converted(rgba, Image::RGBA, Image::Alpha), (Bytes{10}));
    EXPECT_EQ(converted(Bytes{77}, Image::Greyscale, Image::BGRA), (Bytes{77, 77, 77, 255}));
    // The same format on both sides keeps the X byte, 4, instead of setting it to 255.
    EXPECT_EQ(converted(Bytes{1, 2, 3, 4}, Image::RGBX, Image::RGBX), (Bytes{1, 2, 3, 4}));
}

TEST(ImageConversion, LongRowsMatchTheSinglePixelRule) {
    // Long enough for the vector loops and their tails.
    const int count = 1000;
    for (Image::Format from : pixelFormats) {
        for (Image::Format to : pixelFormats) {
            Bytes source(std::size_t(count) * Image::getFormatBpp(from));
            for (std::size_t i = 0; i < source.size(); ++i) {
                // The cast wraps modulo 256: i = 0 gives 3, i = 36 gives 255 and i = 37 gives 262
                // - 256 = 6. Neighbouring pixels therefore differ, and one read from or written to
                // the wrong place is noticed.
                source[i] = std::uint8_t(i * 7 + 3);
            }
            const Bytes all = converted(source, from, to, count);
            const int bpp = Image::getFormatBpp(to);
            for (int i = 0; i < count; ++i) {
                const Bytes one = convertModel(from, to, source.data() + i * Image::getFormatBpp(from));
                // ASSERT ends the test at the first wrong pixel; with EXPECT, one broken pair
                // could print up to 1000 failures.
                ASSERT_EQ(Bytes(all.begin() + i * bpp, all.begin() + (i + 1) * bpp), one)
                    << layoutName(from) << " -> " << layoutName(to) << " pixel " << i;
            }
        }
    }
}

TEST(ImageConversion, UnsupportedAndSameFormats) {
    LogCapture log;
    const Bytes pixel = {1, 2, 3, 4};
    std::uint8_t* dst = nullptr;
    // Compressed counts as 0 bytes per pixel, which is the 0 BPP in the message. On failure the
    // null destination must stay null, so the caller has nothing to free.
    EXPECT_FALSE(Image::convertToFormat(1, 1, pixel.data(), Image::RGBA, &dst, Image::Compressed, false));
    EXPECT_TRUE(log.contains("ERROR: Conversion from 4 BPP to 0 BPP is not supported!"));
    EXPECT_EQ(dst, nullptr);
    EXPECT_FALSE(Image::convertToFormat(1, 1, pixel.data(), Image::NoFormat, &dst, Image::RGB, false));
    EXPECT_TRUE(log.contains("ERROR: Conversion from 0 BPP to 3 BPP is not supported!"));
    // With the last argument false, equal formats succeed even at 0 bytes per pixel. The next call
    // passes true, and then equal formats are refused with a warning and no buffer is allocated.
    EXPECT_TRUE(Image::convertToFormat(1, 1, pixel.data(), Image::Compressed, &dst, Image::Compressed, false));
    EXPECT_FALSE(Image::convertToFormat(1, 1, pixel.data(), Image::RGB, &dst, Image::RGB, true));
    EXPECT_TRUE(log.contains("WARNING: The source's and destination's formats are the same!"));
    EXPECT_EQ(dst, nullptr);
}

// A null destination pointer makes the conversion allocate the buffer and hand its ownership to
// the caller.
TEST(ImageConversion, AllocatesTheDestinationWhenNull) {
    const Bytes source = {1, 2, 3, 4, 5, 6};
    std::uint8_t* dst = nullptr;
    // ASSERT is needed here and on the next line, because the comparison after them reads through
    // dst.
    ASSERT_TRUE(Image::convertToFormat(2, 1, source.data(), Image::RGB, &dst, Image::BGRX, true));
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(Bytes(dst, dst + 8), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
    // The buffer is released with std::free, so the library has to allocate it with malloc or a
    // relative and not with new[].
    std::free(dst);
}

TEST(ImagePixels, SetPixel) {
    Bytes data(2 * 2 * 4, 0);
    EXPECT_TRUE(Image::setPixel(1, 1, Color(1, 2, 3, 4), data.data(), 2, 2, Image::ARGB));
    // Pixel (1, 1) of a 2-wide picture starts at byte (1 * 2 + 1) * 4 = 12. ARGB puts the alpha,
    // 4, first.
    EXPECT_EQ(Bytes(data.begin() + 12, data.end()), (Bytes{4, 1, 2, 3}));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), Bytes(12, 0));
    // The points lie one step outside the valid range 0..1 on each side. The list type is spelled
    // out because nested braces cannot be deduced in a range-based for.
    for (auto xy : std::initializer_list<std::pair<int, int>>{{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
        EXPECT_FALSE(Image::setPixel(xy.first, xy.second, Color(), data.data(), 2, 2, Image::RGBA));
    }
    Bytes grey(1, 0);
    // A one-byte format stores the red component, here 9, as in the conversions.
    EXPECT_TRUE(Image::setPixel(0, 0, Color(9, 8, 7, 6), grey.data(), 1, 1, Image::Greyscale));
    EXPECT_EQ(grey[0], 9);

    LogCapture log;
    // The colour counts as a 4-byte pixel, so an unsupported target fails with the same message as
    // convertToFormat.
    EXPECT_FALSE(Image::setPixel(0, 0, Color(), data.data(), 2, 2, Image::Compressed));
    EXPECT_TRUE(log.contains("ERROR: Conversion from 4 BPP to 0 BPP is not supported!"));
}

TEST(ImagePixels, FillRectWritesTheFormatsBytes) {
    Bytes bgra(3 * 2 * 4, 0);
    // Fills first with a colour whose four bytes are equal, then with one whose bytes differ. The
    // second fill has to replace every 9, and its byte order becomes visible: Color(1, 2, 3, 4) is
    // stored in BGRA as 3,2,1,4.
    EXPECT_TRUE(Image::fillRect(0, 0, 3, 2, Color(9, 9, 9, 9), bgra.data(), 3, 2, Image::BGRA));
    EXPECT_EQ(bgra, Bytes(24, 9));
    EXPECT_TRUE(Image::fillRect(0, 0, 3, 2, Color(1, 2, 3, 4), bgra.data(), 3, 2, Image::BGRA));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Bytes(bgra.begin() + 4 * i, bgra.begin() + 4 * i + 4), (Bytes{3, 2, 1, 4}));
    }

    Bytes rgb(2 * 2 * 3, 0);
    // Three-byte formats drop the alpha, 8. The next fill reuses the buffer and must reverse the
    // colour bytes for BGR.
    EXPECT_TRUE(Image::fillRect(0, 0, 2, 2, Color(5, 6, 7, 8), rgb.data(), 2, 2, Image::RGB));
    EXPECT_EQ(rgb, (Bytes{5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6, 7}));
    EXPECT_TRUE(Image::fillRect(0, 0, 2, 2, Color(5, 6, 7, 8), rgb.data(), 2, 2, Image::BGR));
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), (Bytes{7, 6, 5}));

    Bytes alpha(4, 0);
    // The Alpha format also stores the red component, 200, and not the colour's alpha, 3.
    EXPECT_TRUE(Image::fillRect(0, 0, 2, 2, Color(200, 1, 2, 3), alpha.data(), 2, 2, Image::Alpha));
    EXPECT_EQ(alpha, Bytes(4, 200));

    Bytes xrgb(4, 0);
    // The X byte is written as 255, whatever the colour's alpha is.
    EXPECT_TRUE(Image::fillRect(0, 0, 1, 1, Color(1, 2, 3, 4), xrgb.data(), 1, 1, Image::XRGB));
    EXPECT_EQ(xrgb, (Bytes{255, 1, 2, 3}));
}

TEST(ImagePixels, FillRectClips) {
    // 4 x 3 one-byte image; fill rectangles and compare with a picture of the result.
    struct Case {
        int x, y, w, h;
        // False means that the rectangle lies wholly outside the image, as with x = -5 and width
        // 2, which ends before column 0. A rectangle of zero width that starts inside the image
        // draws nothing but still returns true.
        bool result;
        const char* picture;  // rows of 4, '#' filled
    } cases[] = {
        {1, 1, 2, 1, true, "....|.##.|...."},
        {-1, -1, 3, 3, true, "##..|##..|...."},
        {2, 1, 10, 10, true, "....|..##|..##"},
        {0, 0, 0, 2, true, "....|....|...."},
        {4, 0, 1, 1, false, "....|....|...."},
        {0, 3, 1, 1, false, "....|....|...."},
        {-5, 0, 2, 1, false, "....|....|...."},
    };
    for (const Case& c : cases) {
        // Starting from dots and filling with '#' as red, which is the byte Greyscale stores,
        // turns the pixel data into readable text. For example, -1,-1 3x3 covers columns and rows
        // -1 to 1, so only the 2 x 2 top left corner is drawn.
        Bytes data(12, '.');
        EXPECT_EQ(Image::fillRect(c.x, c.y, c.w, c.h, Color('#', 0, 0, 0), data.data(), 4, 3, Image::Greyscale),
                  c.result);
        const std::string picture = std::string(data.begin(), data.begin() + 4) + "|" +
                                    std::string(data.begin() + 4, data.begin() + 8) + "|" +
                                    std::string(data.begin() + 8, data.end());
        EXPECT_EQ(picture, c.picture) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
}

// The arguments of write are the source x, y, width and height, the destination x and y, then the
// buffer, size and format of the source and of the destination. The calls share dst, so each
// expected picture builds on the one before.
TEST(ImageWrite, ClipsToTheDestinationButNotTheSource) {
    const Bytes src = {1, 2, 3, 4, 5, 6};  // 3 x 2, Greyscale
    Bytes dst(4, 0);                       // 2 x 2
    // Past the source's right edge: refused.
    EXPECT_FALSE(Image::write(1, 0, 3, 1, 0, 0, src.data(), 3, 2, Image::Greyscale, dst.data(), 2, 2,
                              Image::Greyscale));
    // A source x equal to the source width is refused even though the requested width is 0.
    EXPECT_FALSE(Image::write(3, 0, 0, 1, 0, 0, src.data(), 3, 2, Image::Greyscale, dst.data(), 2, 2,
                              Image::Greyscale));
    EXPECT_EQ(dst, Bytes(4, 0));
    // Past the destination's edge: cut.
    EXPECT_TRUE(Image::write(0, 0, 3, 2, 1, 1, src.data(), 3, 2, Image::Greyscale, dst.data(), 2, 2,
                             Image::Greyscale));
    // Only one pixel of the 3 x 2 block fits at (1, 1): source pixel (0, 0), value 1, lands at
    // index 1 * 2 + 1 = 3.
    EXPECT_EQ(dst, (Bytes{0, 0, 0, 1}));
    // A negative destination origin moves the source origin forward.
    EXPECT_TRUE(Image::write(0, 0, 3, 2, -1, 0, src.data(), 3, 2, Image::Greyscale, dst.data(), 2, 2,
                             Image::Greyscale));
    // Column 0 of the source falls off the left edge, so the rows 1,2,3 and 4,5,6 leave 2,3 and
    // 5,6.
    EXPECT_EQ(dst, (Bytes{2, 3, 5, 6}));
    // Nothing left after the cut.
    EXPECT_FALSE(Image::write(0, 0, 3, 2, 2, 0, src.data(), 3, 2, Image::Greyscale, dst.data(), 2, 2,
                              Image::Greyscale));
}

TEST(ImageWrite, ConvertsRowsAndWholeBlocks) {
    const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2 RGB
    Bytes whole(16, 0);
    EXPECT_TRUE(Image::write(0, 0, 2, 2, 0, 0, src.data(), 2, 2, Image::RGB, whole.data(), 2, 2, Image::BGRA));
    EXPECT_EQ(whole, (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
    Bytes part(3 * 2 * 4, 0);
    // Copies source column 1 to destination column 2. In a 3-wide BGRA picture the two pixels
    // start at bytes 2 * 4 = 8 and (3 + 2) * 4 = 20, so source and destination rows must advance
    // by their own widths.
    EXPECT_TRUE(Image::write(1, 0, 1, 2, 2, 0, src.data(), 2, 2, Image::RGB, part.data(), 3, 2, Image::BGRA));
    EXPECT_EQ(Bytes(part.begin() + 8, part.begin() + 12), (Bytes{6, 5, 4, 255}));
    EXPECT_EQ(Bytes(part.begin() + 20, part.end()), (Bytes{12, 11, 10, 255}));
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 8), Bytes(8, 0));
}

// Here write differs from convertToFormat: an Alpha source is not spread over the colour channels
// as grey but replaces only the destination's alpha, at byte 0 for ARGB and byte 3 for RGBA.
TEST(ImageWrite, AlphaSourceSetsOnlyAlphaBytes) {
    const Bytes alpha = {7, 8};
    Bytes argb = {1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_TRUE(Image::write(0, 0, 2, 1, 0, 0, alpha.data(), 2, 1, Image::Alpha, argb.data(), 2, 1, Image::ARGB));
    EXPECT_EQ(argb, (Bytes{7, 1, 1, 1, 8, 2, 2, 2}));
    Bytes rgba = {1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_TRUE(Image::write(0, 0, 2, 1, 0, 0, alpha.data(), 2, 1, Image::Alpha, rgba.data(), 2, 1, Image::RGBA));
    EXPECT_EQ(rgba, (Bytes{1, 1, 1, 7, 2, 2, 2, 8}));
    Bytes rgbx = {1, 1, 1, 1, 2, 2, 2, 2};
    // RGBX has no alpha to set, so the call succeeds and changes nothing, not even the X byte. The
    // three-byte RGB destination below is refused instead.
    EXPECT_TRUE(Image::write(0, 0, 2, 1, 0, 0, alpha.data(), 2, 1, Image::Alpha, rgbx.data(), 2, 1, Image::RGBX));
    EXPECT_EQ(rgbx, (Bytes{1, 1, 1, 1, 2, 2, 2, 2}));
    Bytes rgb(6, 0);
    EXPECT_FALSE(Image::write(0, 0, 2, 1, 0, 0, alpha.data(), 2, 1, Image::Alpha, rgb.data(), 2, 1, Image::RGB));
    Bytes grey(2, 0);
    // Between the two one-byte formats the values are copied as they are.
    EXPECT_TRUE(Image::write(0, 0, 2, 1, 0, 0, alpha.data(), 2, 1, Image::Alpha, grey.data(), 2, 1,
                             Image::Greyscale));
    EXPECT_EQ(grey, alpha);
}

TEST(ImageWrite, UnsupportedPairFails) {
    LogCapture log;
    const Bytes src(4, 1);
    Bytes dst(4, 0);
    EXPECT_FALSE(Image::write(0, 0, 1, 1, 0, 0, src.data(), 1, 1, Image::RGBA, dst.data(), 1, 1, Image::Compressed));
    EXPECT_TRUE(log.contains("ERROR: Conversion from 4 BPP to 0 BPP is not supported!"));
    EXPECT_FALSE(Image::write(0, 0, 1, 1, 0, 0, src.data(), 1, 1, Image::NoFormat, dst.data(), 1, 1, Image::RGBA));
    // Equal formats succeed even for Compressed, but at 0 bytes per pixel nothing is written. The
    // source is all ones, so the zeros checked below show that none of the three calls touched
    // dst.
    EXPECT_TRUE(Image::write(0, 0, 1, 1, 0, 0, src.data(), 1, 1, Image::Compressed, dst.data(), 1, 1,
                             Image::Compressed));
    EXPECT_EQ(dst, Bytes(4, 0));
}

TEST(ImageStretch, EqualSizesCopy) {
    const Bytes src = {1, 2, 3, 4};
    Bytes dst(4, 0);
    // writeStretch takes a full source rectangle and a full destination rectangle, each as x, y,
    // width and height, before the buffers. With equal sizes each pixel must come through
    // unblended.
    EXPECT_TRUE(Image::writeStretch(0, 0, 2, 2, 0, 0, 2, 2, src.data(), 2, 2, Image::Greyscale, dst.data(), 2, 2,
                                    Image::Greyscale));
    EXPECT_EQ(dst, src);
}

TEST(ImageStretch, BilinearAcrossRowsAndColumns) {
    // 2 x 2 grey onto 4 x 4: positions step by 0.5; +1 neighbours clamp to the last column and row.
    const Bytes src = {0, 100, 200, 40};
    Bytes dst(16, 0);
    EXPECT_TRUE(Image::writeStretch(0, 0, 2, 2, 0, 0, 4, 4, src.data(), 2, 2, Image::Greyscale, dst.data(), 4,
                                    4, Image::Greyscale));
    // The last column samples x = 1.5; its right neighbour clamps to column 1, so in the first row
    // 100 is blended with 100 and stays 100.
    const Bytes expected = {0,   50,  100, 100,  // y = 0
                            100, 85,  70,  70,   // y = 0.5: ((0*.5+200*.5)*.5 + (100*.5+40*.5)*.5) = 85
                            200, 120, 40,  40,   // y = 1
                            200, 120, 40,  40};  // y = 1.5 clamps to the last row
    EXPECT_EQ(dst, expected);
}

TEST(ImageStretch, ConvertsFirstAndResamplesEveryChannel) {
    const Bytes src = {10, 20, 30, 50, 60, 70};  // 2 x 1 RGB
    Bytes dst(4 * 4, 0);                         // 4 x 1 BGRA
    EXPECT_TRUE(Image::writeStretch(0, 0, 2, 1, 0, 0, 4, 1, src.data(), 2, 1, Image::RGB, dst.data(), 4, 1,
                                    Image::BGRA));
    // The second pixel samples x = 0.5 and averages the two source pixels: red (10 + 50) / 2 = 30,
    // green 40 and blue 50, stored as 50,40,30. The alpha is 255 throughout, since RGB has none
    // and both neighbours count as opaque.
    EXPECT_EQ(dst, (Bytes{30, 20, 10, 255, 50, 40, 30, 255, 70, 60, 50, 255, 70, 60, 50, 255}));
}

TEST(ImageStretch, AlphaSourceResamplesAlphaOnly) {
    const Bytes alpha = {0, 200};
    Bytes dst = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    EXPECT_TRUE(Image::writeStretch(0, 0, 2, 1, 0, 0, 4, 1, alpha.data(), 2, 1, Image::Alpha, dst.data(), 4, 1,
                                    Image::ABGR));
    // The alpha samples at x = 0, 0.5, 1 and 1.5 are 0, 100, 200 and 200. They go to byte 0 of
    // each ABGR pixel while the colour bytes stay. As with write, RGBX is accepted but left
    // unchanged and RGB is refused.
    EXPECT_EQ(dst, (Bytes{0, 1, 1, 1, 100, 2, 2, 2, 200, 3, 3, 3, 200, 4, 4, 4}));
    Bytes rgbx(16, 5);
    EXPECT_TRUE(Image::writeStretch(0, 0, 2, 1, 0, 0, 4, 1, alpha.data(), 2, 1, Image::Alpha, rgbx.data(), 4, 1,
                                    Image::RGBX));
    EXPECT_EQ(rgbx, Bytes(16, 5));
    Bytes rgb(12, 5);
    EXPECT_FALSE(Image::writeStretch(0, 0, 2, 1, 0, 0, 4, 1, alpha.data(), 2, 1, Image::Alpha, rgb.data(), 4, 1,
                                     Image::RGB));
}

TEST(ImageStretch, RepeatsAnEdgeColumnWithoutReadingPastIt) {
    // Padding a 2 x 2 picture to 4 x 2 inside one buffer: the last used column is stretched
    // over the padding, whose bytes must not leak into the result.
    Bytes buffer = {1, 2, 99, 99, 3, 4, 99, 99};
    // Source and destination are the same buffer. One column stretched to two gives a step of 0.5,
    // so the second pixel samples x = 1.5, whose right neighbour in the picture is a padding
    // column. The clamp must therefore be at the edge of the source rectangle, column 1, and not
    // at the edge of the picture.
    EXPECT_TRUE(Image::writeStretch(1, 0, 1, 2, 2, 0, 2, 2, buffer.data(), 4, 2, Image::Greyscale, buffer.data(),
                                    4, 2, Image::Greyscale));
    EXPECT_EQ(buffer, (Bytes{1, 2, 2, 2, 3, 4, 4, 4}));
}

TEST(ImageStretch, ClipsTheSourceInProportion) {
    const Bytes src = {0, 40, 80, 120};  // 4 x 1
    Bytes dst(4, 0);
    // 4 source pixels onto 8 destination pixels starting at x = -4: the left half is cut,
    // so the first visible pixel samples source x = 2.
    EXPECT_TRUE(Image::writeStretch(0, 0, 4, 1, -4, 0, 8, 1, src.data(), 4, 1, Image::Greyscale, dst.data(), 4, 1,
                                    Image::Greyscale));
    // The step is 4 / 8 = 0.5, so cutting 4 destination pixels skips 4 * 0.5 = 2 source pixels.
    // The samples at x = 2, 2.5, 3 and 3.5 give 80, 100, 120 and, clamped, 120.
    EXPECT_EQ(dst, (Bytes{80, 100, 120, 120}));
    // Starting at x = 4 in a 4-wide destination leaves nothing visible. The call after it fails
    // for another reason: source columns 1 to 4 run past the last column, 3, and the source is not
    // clipped.
    EXPECT_FALSE(Image::writeStretch(0, 0, 4, 1, 4, 0, 8, 1, src.data(), 4, 1, Image::Greyscale, dst.data(), 4, 1,
                                     Image::Greyscale));
    EXPECT_FALSE(Image::writeStretch(1, 0, 4, 1, 0, 0, 8, 1, src.data(), 4, 1, Image::Greyscale, dst.data(), 4, 1,
                                     Image::Greyscale));
}

TEST(ImageRecord, CreateCopiesAndFills) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6};
    Image* image = Image::create(2, 1, pixels.data(), Image::RGB);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Bytes(image->data, image->data + 6), pixels);
    EXPECT_EQ(image->dataFormat, 0);
    EXPECT_EQ(image->compressedSize, 0);
    // Null pixels still give a valid image object, but one without a buffer, and destroy must
    // accept it.
    Image* empty = Image::create(2, 1, nullptr, Image::RGB);
    EXPECT_EQ(empty->data, nullptr);
    Image::destroy(empty);

    Image* filled = Image::createFilled(2, 2, Color(9, 8, 7, 6));
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->format, Image::RGBA);
    EXPECT_EQ(Bytes(filled->data + 12, filled->data + 16), (Bytes{9, 8, 7, 6}));
    // Writes the 2 x 1 RGB image at the top left corner and converts it to RGBA on the way. Row 0
    // gets the new colours with alpha 255, while row 1 keeps the fill colour.
    EXPECT_TRUE(filled->writeImage(*image));
    EXPECT_EQ(Bytes(filled->data, filled->data + 8), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_EQ(Bytes(filled->data + 8, filled->data + 12), (Bytes{9, 8, 7, 6}));

    Image* noData = Image::create(2, 2, nullptr, Image::RGBA);
    // The target has a size and a format but no buffer, so writeImage must fail and not allocate
    // one.
    EXPECT_FALSE(noData->writeImage(*image));
    Image::destroy(noData);
    Image::destroy(filled);
    Image::destroy(image);
    // Destroying a null image must be harmless.
    Image::destroy(nullptr);
}
