// PNG, JPEG and JPT decoding and the choice of decoder by file name.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "imagefixtures.h"
#include "tarvo/image.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/boundedcall.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"
#include "yktypes/memorystream.h"

using tarvo::Image;
using namespace imagefixtures;
using yktypes::testing::LogCapture;

namespace {

// Owns a decoded image for the length of a test.
struct Decoded {
    // Takes ownership of a pointer that may be null. The destructor runs after a refused decode
    // too, as for photo.bmp further down, so Image::destroy is then called with null.
    explicit Decoded(Image* i) : image(i) {}
    ~Decoded() { Image::destroy(image); }
    Image* operator->() const { return image; }
    explicit operator bool() const { return image != nullptr; }
    // Reads the pixels as tightly packed rows. The cast to size_t comes first so that the whole
    // product is computed in that type instead of int. The image must not be null, which is why
    // the tests assert on it before calling this.
    Bytes bytes() const {
        return Bytes(image->data, image->data + std::size_t(image->width) * image->height *
                                                    Image::getFormatBpp(image->format));
    }
    Image* image;
};

// Passes the whole vector as the size. Tests that need another start position or a size unlike the
// stream's length call Image::loadPng themselves.
Image* decodePng(const Bytes& bytes) {
    yktypes::Stream stream(bytes.data(), int(bytes.size()));
    return Image::loadPng(stream, int(bytes.size()));
}

Image* decodeJpg(const Bytes& bytes) {
    yktypes::Stream stream(bytes.data(), int(bytes.size()));
    return Image::loadJpg(stream, int(bytes.size()));
}

// Unlike the other two loaders, loadJpt is given no size, so the lengths stored in the file can be
// judged only against the stream.
Image* decodeJpt(const Bytes& bytes) {
    yktypes::Stream stream(bytes.data(), int(bytes.size()));
    return Image::loadJpt(stream);
}

// Rewrites the IHDR size of a PNG and its checksum.
Bytes withPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    // A PNG starts with an 8-byte signature, then the IHDR chunk: length at 8, type at 12, width
    // at 16, height at 20. Numbers are big-endian, so a width of 100000 (0x000186A0) is written as
    // 00 01 86 A0.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = std::uint8_t(width >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, 17 in all, and is
    // stored right behind them at 29. With a stale checksum the file could be refused for that,
    // and the size would never be put to the test.
    const std::uint32_t crc = std::uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    }
    return png;
}

// Rewrites the frame size in the first SOF marker of a JPEG.
Bytes withJpegSize(Bytes jpeg, int width, int height) {
    // The search starts behind the two-byte start marker. FF C0 opens a baseline frame and FF C2 a
    // progressive one. Two length bytes and one precision byte follow, so height is at i + 5 and
    // width at i + 7, high byte first: a width of 60000 becomes EA 60. Without such a marker the
    // data comes back unchanged.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = std::uint8_t(height >> 8);
            jpeg[i + 6] = std::uint8_t(height);
            jpeg[i + 7] = std::uint8_t(width >> 8);
            jpeg[i + 8] = std::uint8_t(width);
            break;
        }
    }
    return jpeg;
}

// 16 x 16 RGB: four flat quadrants, which JPEG keeps almost exactly.
Bytes quadrants() {
    const std::uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 220}};
    Bytes out;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Integer division by 8 picks the quadrant: x = 9, y = 3 gives 0 * 2 + 1, the green
            // one. Each colour fills a whole 8 x 8 JPEG block, so no block contains an edge that
            // lossy coding would blur.
            const std::uint8_t* c = colours[(y / 8) * 2 + x / 8];
            out.insert(out.end(), c, c + 3);
        }
    }
    return out;
}

JpegSpec quadrantJpeg(bool progressive = false) {
    JpegSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.progressive = progressive;
    spec.pixels = quadrants();
    return spec;
}

// The size check returns before the loop could index past the shorter array. A failed ASSERT
// leaves this helper but not the calling test, which goes on with its next statement.
void expectNear(const Bytes& actual, const Bytes& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], tolerance) << "byte " << i;
    }
}

}  // namespace

struct PngCase {
    // Becomes the last part of the generated test name, so it must be unique within the suite and
    // consist of letters, digits and underscores.
    const char* name;
    PngSpec spec;
    Image::Format format;
    Bytes expected;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// PngCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

class PngDecode : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, GivesTheDocumentedLayout) {
    const PngCase& c = GetParam();
    Decoded image(decodePng(encodePng(c.spec)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.spec.width);
    EXPECT_EQ(image->height, c.spec.height);
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image->dataFormat, 0);
    EXPECT_EQ(image.bytes(), c.expected);
}

namespace {

// The pixels are rows in PNG's own packing, not one byte per sample: depths below 8 share bytes
// with the leftmost pixel in the high bits, and 16-bit samples take two bytes, high byte first.
PngSpec spec(int width, int height, int colorType, int bitDepth, Bytes pixels) {
    PngSpec s;
    s.width = width;
    s.height = height;
    s.colorType = colorType;
    s.bitDepth = bitDepth;
    s.pixels = std::move(pixels);
    return s;
}

PngSpec paletteSpec(bool transparency) {
    // 4-bit indices 0, 1, 2, 1 in a 4 x 1 image.
    PngSpec s = spec(4, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x21});
    s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The alpha list is shorter than the palette on purpose. Entry 2 has no alpha of its own and
    // counts as opaque, so the four pixels get alpha 0, 128, 255, 128.
    if (transparency) {
        s.paletteAlpha = {0, 128};
    }
    return s;
}

// The grey is given at the image's own bit depth, before any scaling to 8 bits: 3 for a 4-bit
// image, 0x1234 for a 16-bit one.
PngSpec withTransparentGrey(PngSpec s, int grey) {
    s.hasTransparentColor = true;
    s.transparentColor.gray = png_uint_16(grey);
    return s;
}

PngSpec withTransparentRgb(PngSpec s, int r, int g, int b) {
    s.hasTransparentColor = true;
    s.transparentColor.red = png_uint_16(r);
    s.transparentColor.green = png_uint_16(g);
    s.transparentColor.blue = png_uint_16(b);
    return s;
}

PngSpec interlaced(PngSpec s) {
    s.interlaced = true;
    return s;
}

// Serves as both input and expected output of the interlaced case. PNG interlacing works on 8 x 8
// tiles, and 13 x 9 leaves incomplete tiles at the right and bottom edges.
const Bytes gradient13x9 = gradient(13, 9, 3);

}  // namespace

// Low depths are stretched to 0..255: the 2-bit byte 0x1B holds 0, 1, 2, 3 and gives 0, 85, 170,
// 255, while the 4-bit sample 3 gives 3 * 17 = 51. 16-bit samples keep their high byte without
// rounding, so 252, 255 gives 252. Plain grey becomes Alpha, and grey with an alpha channel loses
// that channel. Grey with a transparent colour becomes RGBA instead, the matching pixel keeping
// its colour with alpha 0.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngDecode,
    testing::Values(
        PngCase{"rgba8", spec(2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}), Image::RGBA,
                {1, 2, 3, 4, 5, 6, 7, 8}},
        PngCase{"rgb16", spec(2, 1, PNG_COLOR_TYPE_RGB, 16, {1, 9, 2, 9, 3, 9, 250, 0, 251, 0, 252, 255}),
                Image::RGB, {1, 2, 3, 250, 251, 252}},
        PngCase{"rgba16", spec(1, 1, PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 4, 0}), Image::RGBA, {1, 2, 3, 4}},
        PngCase{"paletteWithTransparency", paletteSpec(true), Image::RGBA,
                {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 40, 50, 60, 128}},
        PngCase{"palette", paletteSpec(false), Image::RGB, {10, 20, 30, 40, 50, 60, 70, 80, 90, 40, 50, 60}},
        PngCase{"grey8", spec(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77, 255}), Image::Alpha, {0, 77, 255}},
        PngCase{"grey2", spec(5, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B, 0xC0}), Image::Alpha, {0, 85, 170, 255, 255}},
        PngCase{"grey1", spec(9, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA5, 0x80}), Image::Alpha,
                {255, 0, 255, 0, 0, 255, 0, 255, 255}},
        PngCase{"greyWithTransparency", withTransparentGrey(spec(3, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 85, 170}), 85),
                Image::RGBA, {0, 0, 0, 255, 85, 85, 85, 0, 170, 170, 170, 255}},
        PngCase{"grey4WithTransparency", withTransparentGrey(spec(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}), 3),
                Image::RGBA, {51, 51, 51, 0, 255, 255, 255, 255}},
        PngCase{"grey16WithTransparency",
                withTransparentGrey(spec(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}), 0x1234),
                Image::RGBA, {0x12, 0x12, 0x12, 0, 0xAB, 0xAB, 0xAB, 255}},
        PngCase{"greyAlpha", spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 20, 30, 40}), Image::Alpha, {10, 30}},
        PngCase{"rgbWithTransparency",
                withTransparentRgb(spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}), 4, 5, 6), Image::RGBA,
                {1, 2, 3, 255, 4, 5, 6, 0}},
        PngCase{"interlaced", interlaced(spec(13, 9, PNG_COLOR_TYPE_RGB, 8, gradient13x9)), Image::RGB,
                gradient13x9}),
    [](const testing::TestParamInfo<PngCase>& info) { return std::string(info.param.name); });

TEST(PngLoader, RejectsWhatIsNotAPng) {
    LogCapture log;
    // Seven correct signature bytes, one fewer than the signature needs.
    EXPECT_EQ(decodePng(Bytes{137, 80, 78, 71, 13, 10, 26}), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Not a PNG file!"));

    // Drops the first message, which would otherwise satisfy the second check as well.
    log.clear();
    Bytes notPng = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    yktypes::Stream stream(notPng.data(), int(notPng.size()));
    stream.seek(1, yktypes::StreamBase::START);
    EXPECT_EQ(Image::loadPng(stream, 9), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Not a PNG file!"));
    // A refused signature leaves the stream where the caller had put it, at 1 and not at 0 or
    // behind the bytes read.
    EXPECT_EQ(stream.getPosition(), 1);
}

TEST(PngLoader, ReadsFromTheStreamPosition) {
    Bytes data = {7, 7, 7};
    const Bytes png = encodePng8(2, 1, 3, {1, 2, 3, 4, 5, 6});
    data.insert(data.end(), png.begin(), png.end());
    yktypes::Stream stream(data.data(), int(data.size()));
    stream.seek(3, yktypes::StreamBase::START);
    // The size counts from the current position, so it is the length of the PNG without the three
    // bytes in front of it.
    Decoded image(Image::loadPng(stream, int(png.size())));
    ASSERT_TRUE(image);
    EXPECT_EQ(image.bytes(), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PngLoader, BrokenFilesFailCleanly) {
    const Bytes png = encodePng8(16, 16, 4, gradient(16, 16, 4));
    Bytes corrupt = png;
    corrupt[corrupt.size() / 2] ^= 0x55;  // inside IDAT: checksum mismatch
    struct Case {
        const char* name;
        Bytes bytes;
        // The size passed to the loader, where 0 stands for the full length of bytes. In
        // sizeShorterThanTheData the stream holds the complete file, so the load fails only if the
        // loader stops at the given size and not at the stream's end.
        int size;
    } cases[] = {
        {"truncated", Bytes(png.begin(), png.begin() + png.size() / 2), 0},
        {"headerOnly", Bytes(png.begin(), png.begin() + 33), 0},
        {"corrupt", corrupt, 0},
        {"sizeShorterThanTheData", png, int(png.size()) - 20},
        {"tooWide", withPngSize(png, 100000, 1), 0},
        {"tooManyPixels", withPngSize(png, 16384, 16384), 0},
        {"zeroSize", withPngSize(png, 0, 16), 0},
    };
    // The first 33 bytes are the signature (8) and the IHDR chunk (25), so headerOnly has a valid
    // header and no pixel data. tooWide has just 100000 pixels, so its total is modest and its
    // side is what stands out. tooManyPixels claims 268435456 pixels, 1 GiB at four bytes each.
    for (const Case& c : cases) {
        // A fresh capture for each case keeps one case's error from passing for the next one's.
        LogCapture log;
        yktypes::Stream stream(c.bytes.data(), int(c.bytes.size()));
        EXPECT_EQ(Image::loadPng(stream, c.size ? c.size : int(c.bytes.size())), nullptr) << c.name;
        EXPECT_TRUE(log.contains("ERROR: ")) << c.name;
    }
}

TEST(PngLoader, AChunkLongerThanTheFileIsRefusedQuicklyWithoutAllocatingIt) {
    // Chunks right after the header that claim almost 2 GiB in a file of under a hundred bytes: text,
    // compressed text, a colour profile and an unknown ancillary chunk.
    const Bytes png = encodePng8(16, 16, 4, gradient(16, 16, 4));
    for (const char* tag : {"tEXt", "zTXt", "iCCP", "vpAg"}) {
        Bytes hostile(png.begin(), png.begin() + 33);
        // The chunk length, big-endian: 0x7FFFFF00 is 2147483392, just below the largest length
        // that PNG allows, 2147483647. A limit on the length field alone would therefore let it
        // through.
        for (int b : {0x7F, 0xFF, 0xFF, 0x00})
            hostile.push_back(std::uint8_t(b));
        hostile.insert(hostile.end(), tag, tag + 4);
        for (int b : {int('a'), int('b'), int('c')})
            hostile.push_back(std::uint8_t(b));
        // Header, length, tag and the three letters make 44 bytes. Zeros fill the rest up to 89,
        // so the data ends long before the chunk does.
        hostile.resize(89, 0);
        const auto result = yktypes::testing::runBounded(
            [&] {
                yktypes::Stream stream(hostile.data(), int(hostile.size()));
                Image* image = Image::loadPng(stream, int(hostile.size()));
                // The image is destroyed inside the bounded call and only a bool leaves it, so an
                // unexpected success does not leak.
                Image::destroy(image);
                return image != nullptr;
            },
            1, 8 << 20);
        EXPECT_EQ(result, yktypes::testing::BoundedCall::Failed) << tag << ": " << toString(result);
    }
}

TEST(PngLoader, TextAndProfileChunksOfHonestLengthLeaveThePixelsAsTheyAre) {
    // The decode skips every chunk it does not use: a file with them still gives the same pixels.
    const Bytes plain = encodePng8(16, 16, 4, gradient(16, 16, 4));
    // Builds a complete chunk: body length, tag, body, checksum. The length counts the body alone,
    // while the checksum covers tag and body, hence the start at offset 4. A body of 4 bytes gives
    // a chunk of 16.
    const auto chunk = [](const char* tag, const std::string& body) {
        Bytes c;
        for (int i = 0; i < 4; ++i)
            c.push_back(std::uint8_t(body.size() >> (24 - 8 * i)));
        c.insert(c.end(), tag, tag + 4);
        c.insert(c.end(), body.begin(), body.end());
        const std::uint32_t crc = std::uint32_t(crc32(0, c.data() + 4, uInt(4 + body.size())));
        for (int i = 0; i < 4; ++i)
            c.push_back(std::uint8_t(crc >> (24 - 8 * i)));
        return c;
    };
    // The chunks go in right behind IHDR, which must come first in a PNG, and ahead of the pixel
    // data, where gAMA has to be.
    Bytes annotated(plain.begin(), plain.begin() + 33);
    // The first two bodies contain zero bytes, so their lengths are given explicitly; a plain C
    // string would end at the first zero. The gamma chunk matters most here: a decoder that
    // applied it could change the pixel values.
    for (const Bytes& c : {chunk("tEXt", std::string("Title\0particles", 15)), chunk("gAMA", std::string("\0\0\xAF\xC8", 4)),
                           chunk("vpAg", "unknown")})
        annotated.insert(annotated.end(), c.begin(), c.end());
    annotated.insert(annotated.end(), plain.begin() + 33, plain.end());
    Decoded expected(decodePng(plain));
    Decoded image(decodePng(annotated));
    ASSERT_TRUE(expected);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.bytes(), expected.bytes());
}

TEST(JpegLoader, DecodesBaselineProgressiveAndGrey) {
    const Bytes expected = quadrants();
    for (bool progressive : {false, true}) {
        Decoded image(decodeJpg(encodeJpeg(quadrantJpeg(progressive))));
        ASSERT_TRUE(image) << progressive;
        EXPECT_EQ(image->format, Image::RGB);
        EXPECT_EQ(image->width, 16);
        EXPECT_EQ(image->height, 16);
        expectNear(image.bytes(), expected, 6);
    }

    // A one-component JPEG comes out as RGB with the grey repeated, 64 bytes becoming 192. This
    // differs from the PNG loader, which gives Alpha for plain grey.
    JpegSpec grey;
    grey.components = 1;
    grey.width = 8;
    grey.height = 8;
    grey.pixels = Bytes(64, 90);
    Decoded image(decodeJpg(encodeJpeg(grey)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, Image::RGB);
    expectNear(image.bytes(), Bytes(8 * 8 * 3, 90), 2);
}

TEST(JpegLoader, BrokenFilesFailWithTheLibrarysMessage) {
    const Bytes jpeg = encodeJpeg(quadrantJpeg());
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "ERROR: "},
        {"notJpeg", {1, 2, 3, 4, 5, 6, 7, 8}, "ERROR: Not a JPEG file"},
        {"headerCut", Bytes(jpeg.begin(), jpeg.begin() + 30), "ERROR: "},
        {"tooWide", withJpegSize(jpeg, 60000, 16), "ERROR: JPEG image of 60000x16 pixels is too large"},
        {"tooManyPixels", withJpegSize(jpeg, 16000, 16000), "ERROR: JPEG image of 16000x16000 pixels is too large"},
    };
    // The two size cases expect the exact dimensions in the message, which shows that the
    // rewritten header was read. 60000 x 16 is just 960000 pixels, so its width must be the ground
    // for refusal; 16000 x 16000 makes 256000000.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(decodeJpg(c.bytes), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name;
    }
}

TEST(JpegLoader, TruncatedScanDataStillGivesTheWholeImage) {
    JpegSpec spec;
    spec.width = 64;
    spec.height = 64;
    spec.pixels = gradient(64, 64, 3);
    const Bytes jpeg = encodeJpeg(spec);
    // Cuts off the last quarter of the file. A truncated PNG is refused, but here an image of full
    // size is still expected. The pixels are not compared, since the data for some of them is
    // gone.
    Decoded image(decodeJpg(Bytes(jpeg.begin(), jpeg.end() - jpeg.size() / 4)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 64);
}

TEST(JptLoader, AlphaSmallerThanColourKeepsTheRestOpaque) {
    const Bytes alpha = {0, 50, 100, 150, 200, 250, 10, 20};  // 4 x 2
    Decoded image(decodeJpt(makeJpt(encodeJpeg(quadrantJpeg()), encodePng8(4, 2, 1, alpha))));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, Image::RGBA);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 16);
    const Bytes colour = quadrants();
    const Bytes rgba = image.bytes();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::size_t i = std::size_t(y) * 16 + x;
            // The alpha part has a row length of 4 and the colour one of 16, so each needs its own
            // index. Pixel (1, 1) takes alpha[5] = 250, while (4, 0) lies outside the alpha part
            // and stays 255.
            const int expectedAlpha = (x < 4 && y < 2) ? alpha[y * 4 + x] : 255;
            ASSERT_EQ(rgba[4 * i + 3], expectedAlpha) << x << "," << y;
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(rgba[4 * i + c], colour[3 * i + c], 6);
            }
        }
    }
}

// The colour of a JPT is exactly what the plain JPEG decode gives, whether the file is decoded from
// memory or read from disk, with the alpha part's bytes as its alpha.
TEST(JptLoader, ColourIsThePlainJpegDecodeFromMemoryAndFromAFile) {
    JpegSpec spec;
    spec.width = 37;  // odd sizes: the subsampled decode's edge rows and columns
    spec.height = 19;
    spec.subsampled = true;
    for (int i = 0; i < spec.width * spec.height * 3; ++i) {
        // An uneven pattern makes neighbouring pixels differ, so a different way of upsampling the
        // colour would show up in the exact comparison below.
        spec.pixels.push_back(std::uint8_t((i * 37) ^ (i >> 3)));
    }
    Bytes alpha;
    for (int i = 0; i < spec.width * spec.height; ++i) {
        // Wraps modulo 256: i = 37 gives 259, stored as 3. As 7 is odd, any 256 consecutive pixels
        // have different alphas, and a shifted row or column is noticed.
        alpha.push_back(std::uint8_t(i * 7));
    }
    const Bytes jpeg = encodeJpeg(spec);
    const Bytes jpt = makeJpt(jpeg, encodePng8(spec.width, spec.height, 1, alpha));
    yktypes::testing::TempDir folder;
    const std::string path = folder.write("picture.jpt", jpt);
    Decoded plain(decodeJpg(jpeg));
    ASSERT_TRUE(plain);
    const Bytes rgb = plain.bytes();
    for (bool fromFile : {false, true}) {
        Decoded image(fromFile ? Image::createFromFile(path.c_str()) : decodeJpt(jpt));
        ASSERT_TRUE(image) << fromFile;
        ASSERT_EQ(image->format, Image::RGBA);
        const Bytes rgba = image.bytes();
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            ASSERT_EQ(rgba[4 * i + 3], alpha[i]) << i;
            for (int c = 0; c < 3; ++c) {
                // Equality instead of a tolerance: both images come from the same JPEG bytes, so
                // coding loss cancels out and any difference lies in how the JPT path decodes or
                // merges.
                ASSERT_EQ(rgba[4 * i + c], rgb[3 * i + c]) << i;
            }
        }
    }
}

TEST(JptLoader, LargerOrColouredAlphaIsClippedAndReadAsItsRedChannel) {
    JpegSpec small;
    small.width = 2;
    small.height = 1;
    small.pixels = {100, 100, 100, 100, 100, 100};
    // A 3 x 2 RGB alpha part: its red bytes are the alpha.
    const Bytes png = encodePng8(3, 2, 3, {11, 1, 1, 22, 2, 2, 33, 3, 3, 44, 4, 4, 55, 5, 5, 66, 6, 6});
    Decoded image(decodeJpt(makeJpt(encodeJpeg(small), png)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    // Bytes 3 and 7 are the alphas of the two RGBA pixels. They come from the first two red values
    // of the top row; the third column (33) and the second row (44, 55, 66) fall outside the
    // colour image.
    EXPECT_EQ(image->data[3], 11);
    EXPECT_EQ(image->data[7], 22);
}

TEST(JptLoader, FileSuppliedLengthsAreChecked) {
    const Bytes jpeg = encodeJpeg(quadrantJpeg());
    const Bytes png = encodePng8(2, 2, 1, {1, 2, 3, 4});
    const Bytes good = makeJpt(jpeg, png);
    // Overwrites a four-byte length in a copy of the good file. JPT lengths are little-endian,
    // unlike those of PNG: 0x80000000 is written as 00 00 00 80.
    auto withLength = [&](std::size_t offset, std::uint32_t value) {
        Bytes out = good;
        for (int i = 0; i < 4; ++i) {
            out[offset + i] = std::uint8_t(value >> (8 * i));
        }
        return out;
    };
    // An offset, not a length. The colour length is at 4 and the JPEG at 8, so the alpha length
    // follows directly after the JPEG, with the PNG behind it.
    const std::size_t pngLength = 8 + jpeg.size();
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"headerCut", Bytes(good.begin(), good.begin() + 6)},
        {"colourLengthZero", withLength(4, 0)},
        {"colourLengthPastTheEnd", withLength(4, std::uint32_t(good.size()))},
        {"colourLengthHuge", withLength(4, 0xFFFFFFF0u)},
        {"alphaLengthZero", withLength(pngLength, 0)},
        {"alphaLengthPastTheEnd", withLength(pngLength, std::uint32_t(png.size() + 1))},
        {"alphaLengthNegative", withLength(pngLength, 0x80000000u)},
        {"alphaMissing", Bytes(good.begin(), good.begin() + pngLength)},
        {"colourBroken", makeJpt(Bytes(jpeg.begin(), jpeg.begin() + 20), png)},
        {"alphaBroken", makeJpt(jpeg, Bytes(png.begin(), png.begin() + 20))},
    };
    // The unmodified file has to decode, or the failures below would prove nothing about the
    // altered lengths.
    Decoded ok(decodeJpt(good));
    ASSERT_TRUE(ok);
    // headerCut ends within the colour length, and alphaMissing just where the alpha length should
    // begin. 0xFFFFFFF0 is -16 as a signed 32-bit number, so a signed "not larger than the file"
    // test would let it pass. alphaLengthPastTheEnd is too long by a single byte. In the last two
    // cases the parts are cut before packing, so the embedded decoders have to report the failure.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(decodeJpt(c.bytes), nullptr) << c.name;
        EXPECT_TRUE(log.contains("ERROR: ")) << c.name;
    }
}

TEST(ImageDecoding, ChoosesTheDecoderByTheNamesEnding) {
    const Bytes png = encodePng8(1, 1, 3, {1, 2, 3});
    const Bytes jpeg = encodeJpeg(quadrantJpeg());
    const Bytes jpt = makeJpt(jpeg, encodePng8(1, 1, 1, {9}));
    struct Case {
        const char* name;
        const Bytes* bytes;
        bool decodes;
        Image::Format format;
    } cases[] = {
        {"icon.png", &png, true, Image::RGB},      {"ICON.PNG", &png, true, Image::RGB},
        {"PHOTO.JPEG", &jpeg, true, Image::RGB},   {"photo.jpg", &jpeg, true, Image::RGB},
        {"scene.Jpt", &jpt, true, Image::RGBA},    {"photo.bmp", &jpeg, false, Image::NoFormat},
        {"png", &png, false, Image::NoFormat},
    };
    // Letter case does not matter, but the dot does: a file named just "png" is refused. Valid
    // JPEG data under the name photo.bmp is refused too, so the content is not used to guess a
    // decoder.
    for (const Case& c : cases) {
        yktypes::Stream stream(c.bytes->data(), int(c.bytes->size()));
        Decoded image(Image::createFromStream(stream, c.name));
        EXPECT_EQ(bool(image), c.decodes) << c.name;
        if (image) {
            EXPECT_EQ(image->format, c.format) << c.name;
        }
    }
}

namespace {

// Ignores the stream and gives a fixed pixel, which makes its result easy to recognise. The pixel
// array is local, so the image must hold its own copy by the time this returns.
Image* decodeAsOnePixel(yktypes::StreamBase&) {
    const std::uint8_t pixel[4] = {4, 3, 2, 1};
    return Image::create(1, 1, pixel, Image::RGBA);
}

}  // namespace

TEST(ImageDecoding, ExtraLoadersServeOtherExtensions) {
    // The key is lower case and includes the dot, yet it must match the upper-case ending of
    // data/FILE.XYZ.
    tarvo::imageLoaders[".xyz"] = decodeAsOnePixel;
    const Bytes nothing = {0};
    yktypes::Stream stream(nothing.data(), 1);
    Decoded image(Image::createFromStream(stream, "data/FILE.XYZ"));
    // The table is global. It is emptied before the first ASSERT, because a failing ASSERT returns
    // from the test and would leave the loader registered for later tests.
    tarvo::imageLoaders.clear();
    ASSERT_TRUE(image);
    EXPECT_EQ(image.bytes(), (Bytes{4, 3, 2, 1}));
}

TEST(ImageDecoding, ConvertsToTheWantedFormatWhenNeeded) {
    const Bytes png = encodePng8(2, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    {
        yktypes::Stream stream(png.data(), int(png.size()));
        // The bare ending is enough as a name. BGRA swaps the first and third byte of each pixel,
        // so 1, 2, 3, 4 becomes 3, 2, 1, 4.
        Decoded image(Image::createFromStream(stream, ".png", Image::BGRA));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, Image::BGRA);
        EXPECT_EQ(image.bytes(), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
    }
    {
        // RGBA used as RGBX needs nothing; the decoded format stays.
        yktypes::Stream stream(png.data(), int(png.size()));
        Decoded image(Image::createFromStream(stream, ".png", Image::RGBX));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, Image::RGBA);
    }
    {
        LogCapture log;
        yktypes::Stream stream(png.data(), int(png.size()));
        // A conversion that cannot be done is logged but does not fail the load: the caller gets
        // the image in its decoded format. Callers that ask for a format therefore have to check
        // which one they received.
        Decoded image(Image::createFromStream(stream, ".png", Image::Compressed));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->format, Image::RGBA);
        EXPECT_TRUE(log.contains("ERROR: Conversion from 4 BPP to 0 BPP is not supported!"));
    }
}

TEST(ImageDecoding, ReadsFiles) {
    yktypes::testing::TempDir folder;
    const std::string path = folder.write("tile.png", encodePng8(2, 1, 1, {5, 6}));

    // The grey PNG decodes to one Alpha byte per pixel, and the conversion to RGB repeats it three
    // times: 5 becomes 5, 5, 5.
    Decoded image(Image::createFromFile(path.c_str(), Image::RGB));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, Image::RGB);
    EXPECT_EQ(image.bytes(), (Bytes{5, 5, 5, 6, 6, 6}));
    // A file that cannot be opened throws, whereas unreadable content gives null and a logged
    // error.
    EXPECT_THROW(Image::createFromFile((folder / "missing.png").c_str()), yktypes::exception);
}
