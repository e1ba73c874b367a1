/*
 * Builds small cursor files in memory and compares the parsed pictures, hot spots and animation
 * steps with values worked out by hand. The fixture builders compose the bytes, parse() or
 * failure() runs them through parseCursorFile and checks the outcome, and at() reads single pixels
 * back. The builders count y from the top, so a pixel's coordinates are the same when it is
 * written and when it is checked. The truncation test calls the parser directly, since a shortened
 * file may either parse or fail there.
 */
#include "cursorfile.h"

#include "cursorfixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cursorfixtures;
using tarvo::CursorFile;
using tarvo::CursorImage;

namespace {

// A failed expectation doesn't stop the test, so the file is returned even when parsing failed.
// Callers therefore take the first picture with at(0), which throws on an empty list, or assert
// the count before they index.
CursorFile parse(const Bytes& bytes) {
    CursorFile file;
    std::string error;
    EXPECT_TRUE(tarvo::parseCursorFile(bytes.data(), bytes.size(), file, error)) << error;
    return file;
}

// Besides returning the reason, this holds the parser to leaving no pictures behind when it fails.
std::string failure(const Bytes& bytes) {
    CursorFile file;
    std::string error;
    EXPECT_FALSE(tarvo::parseCursorFile(bytes.data(), bytes.size(), file, error));
    EXPECT_TRUE(file.images.empty());
    return error;
}

// B, G, R, A of one pixel as 0xAARRGGBB.
std::uint32_t at(const CursorImage& image, int x, int y) {
    // Rows are packed without padding, width * 4 bytes each, and x and y are not range-checked. In
    // a picture 4 wide, pixel (3, 2) starts at byte (2 * 4 + 3) * 4 = 44.
    const std::uint8_t* p = &image.bgra[(static_cast<std::size_t>(y) * image.width + x) * 4];
    // The cast keeps the top byte unsigned: an alpha of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

TEST(CursorFile, ReadsTrueColourBitmapTopDownWithItsHotSpot) {
    // 32 bits with alpha: each row has its own colour; the file stores the rows bottom-up.
    const Bytes file = directory({{4, 3, 1, 2, bitmap(4, 3, 32, [](int x, int y) {
        return 0x80000000u | static_cast<std::uint32_t>(y * 0x10 + x);
    }, [](int, int) { return true; })}});
    const CursorFile cursor = parse(file);
    ASSERT_EQ(cursor.images.size(), 1u);
    EXPECT_FALSE(cursor.isAnimated());
    const CursorImage& image = cursor.images[0];
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.hotX, 1);
    EXPECT_EQ(image.hotY, 2);
    EXPECT_EQ(at(image, 0, 0), 0x80000000u);
    // Row 2, column 3 was written as 2 * 0x10 + 3 = 0x23; with the rows left bottom-up, 0x03 would
    // show here instead.
    EXPECT_EQ(at(image, 3, 2), 0x80000023u);  // the alpha channel wins over the mask
}

TEST(CursorFile, MaskMakesBlackTransparentAndInvertedPixelsBlack) {
    // 1 bit: index 1 is white. Mask set over black: transparent; over white: inverting, shown black.
    const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
    const Bytes file = directory({{2, 2, 0, 0, bitmap(2, 2, 1, [](int x, int) { return static_cast<std::uint32_t>(x); },
                                                      [](int, int y) { return y == 0; }, palette)}});
    const CursorImage image = parse(file).images.at(0);
    EXPECT_EQ(at(image, 0, 0), 0x00000000u);
    EXPECT_EQ(at(image, 1, 0), 0xFF000000u);
    EXPECT_EQ(at(image, 0, 1), 0xFF000000u);
    EXPECT_EQ(at(image, 1, 1), 0xFFFFFFFFu);
}

TEST(CursorFile, ReadsPaletteAndTwentyFourBitDepths) {
    // Entries are B, G, R, 0: entry 2 is 70, 80, 90, which reads as 0xFF5A5046 once opaque.
    const Bytes palette = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
    struct Case { int bits; Bytes palette; std::function<std::uint32_t(int, int)> pixel; std::uint32_t expected; };
    const Case cases[] = {
        {4, palette, [](int, int) { return 2u; }, 0xFF5A5046u},
        {8, palette, [](int, int) { return 1u; }, 0xFF3C3228u},
        {8, palette, [](int, int) { return 200u; }, 0xFF000000u},  // an index past the palette is black
        {24, {}, [](int, int) { return 0x112233u; }, 0xFF112233u},
        // A palette before true-colour pixels (which don't use it) is passed over.
        {24, palette, [](int x, int y) { return 0x110000u + y * 0x100u + x; }, 0xFF110204u},
        {32, palette, [](int x, int y) { return 0x80440000u + y * 0x100u + x; }, 0x80440204u},
        {32, {}, [](int, int) { return 0x00445566u; }, 0xFF445566u},  // no alpha at all: the mask decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Five pixels leave each row short of a 4-byte boundary (24 bits: 15 bytes, stored as 16),
        // so a wrong stride or an unskipped palette shifts the pixel checked below.
        const Bytes file = directory({{5, 3, 0, 0, bitmap(5, 3, c.bits, c.pixel, [](int, int) { return false; }, c.palette)}});
        const CursorImage image = parse(file).images.at(0);
        EXPECT_EQ(at(image, 4, 2), c.expected);
    }
}

TEST(CursorFile, PicksNearestSizeThenDeepestPictureAndReadsPng) {
    auto solid = [](int size, int bits, std::uint32_t colour) {
        return Entry{size, size, 0, 0, bitmap(size, size, bits, [=](int, int) { return colour; }, [](int, int) { return false; })};
    };
    const Bytes palette = {1, 2, 3, 0, 4, 5, 6, 0};
    Entry mono{32, 32, 0, 0, bitmap(32, 32, 1, [](int, int) { return 1u; }, [](int, int) { return false; }, palette)};
    // The last digit of a solid colour tells which entry was chosen. The 1-bit picture ties on
    // size and comes first, so directory order alone would pick it; its pixels would read
    // 0xFF060504.
    const Bytes file = directory({solid(16, 32, 0xFF000001u), mono, solid(32, 32, 0xFF000002u), solid(48, 32, 0xFF000003u)});
    const CursorImage chosen = parse(file).images.at(0);
    EXPECT_EQ(chosen.width, 32);
    EXPECT_EQ(at(chosen, 0, 0), 0xFF000002u);

    // A directory byte can't hold 256, so the size is given as 0 and the real one has to come from
    // the PNG.
    const Bytes pngFile = directory({{0, 0, 300, 7, png(256, 256, 0x7F102030u)}});
    const CursorImage fromPng = parse(pngFile).images.at(0);
    EXPECT_EQ(fromPng.width, 256);
    EXPECT_EQ(at(fromPng, 255, 255), 0x7F102030u);
    EXPECT_EQ(fromPng.hotX, 255);  // a hot spot outside the picture is pulled onto its edge
    EXPECT_EQ(fromPng.hotY, 7);
}

TEST(CursorFile, IconHasItsHotSpotInTheMiddle) {
    Bytes file = solidCursor(8, 6, 0xFF00FF00u, 1, 1);
    // Byte 2 is the low byte of the directory type. The 1, 1 written as hot spot must now be
    // ignored in favour of 8 / 2 and 6 / 2.
    file[2] = 1;  // an icon directory: the hot-spot fields are planes and depth there
    const CursorImage image = parse(file).images.at(0);
    EXPECT_EQ(image.hotX, 4);
    EXPECT_EQ(image.hotY, 3);
}

TEST(CursorFile, AnimationFollowsSequenceAndRates) {
    const Bytes red = solidCursor(4, 4, 0xFFFF0000u), green = solidCursor(4, 4, 0xFF00FF00u);
    // There is a rate for each of the three steps, so the default of 6 must not be used: the first
    // step lasts 3.
    const CursorFile cursor = parse(animation({red, green}, 6, {1, 0, 1}, {3, 6, 0}));
    ASSERT_TRUE(cursor.isAnimated());
    ASSERT_EQ(cursor.images.size(), 2u);
    EXPECT_EQ(at(cursor.images[1], 0, 0), 0xFF00FF00u);
    ASSERT_EQ(cursor.steps.size(), 3u);
    EXPECT_EQ(cursor.steps[0].image, 1);
    EXPECT_EQ(cursor.cycleJiffies(), 9u);
    // 3 jiffies = 50 ms on green, 6 jiffies = 100 ms on red, the empty last step is passed over.
    const std::pair<std::uint64_t, std::size_t> times[] = {{0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 0}, {200, 1}, {1000 * 3600 * 24, 0}};
    for (const auto& [ms, step] : times) EXPECT_EQ(cursor.stepAt(ms), step) << ms;
}

TEST(CursorFile, AnimationWithoutSequenceShowsEachPictureForTheDefaultRate) {
    const Bytes a = solidCursor(2, 2, 0xFF000001u), b = solidCursor(2, 2, 0xFF000002u), c = solidCursor(2, 2, 0xFF000003u);
    // 12 jiffies are 200 ms a picture: 400 ms is the first moment of the third, and 600 ms starts
    // the cycle again.
    const CursorFile cursor = parse(animation({a, b, c}, 12));
    ASSERT_EQ(cursor.steps.size(), 3u);
    EXPECT_EQ(cursor.steps[2].image, 2);
    EXPECT_EQ(cursor.stepAt(400), 2u);
    EXPECT_EQ(cursor.stepAt(600), 0u);

    const CursorFile still = parse(animation({a, b}, 0));  // no time at all: the first step stays
    EXPECT_EQ(still.stepAt(12345), 0u);
}

TEST(CursorFile, CorruptFilesFailWithAReason) {
    const Bytes good = solidCursor(4, 4, 0xFF123456u);
    const Bytes goodAni = animation({good, good}, 5, {0, 1}, {5, 5});
    // Takes the bytes by value, so each case damages its own copy and the good file stays intact
    // for the next.
    auto edit = [](Bytes b, std::function<void(Bytes&)> change) { change(b); return b; };
    // Offsets follow the layout: a 6-byte header, one 16-byte entry (size at 14, offset at 18),
    // then the bitmap header at 22. Two cases aim at 32-bit wraparound: offset 0xFFFFFFF0 plus the
    // picture's 120 bytes would wrap to 104, inside the 142-byte file, and 0x40000000 palette
    // entries of 4 bytes would wrap to 0.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"wrong type", edit(good, [](Bytes& b) { b[2] = 3; })},
        {"no entries", edit(good, [](Bytes& b) { b[4] = 0; })},
        {"entry past end", edit(good, [](Bytes& b) { set32(b, 18, 0xFFFFFFF0u); })},
        {"entry size past end", edit(good, [](Bytes& b) { set32(b, 14, static_cast<std::uint32_t>(b.size())); })},
        {"bitmap too wide", edit(good, [](Bytes& b) { set32(b, 22 + 4, 257); })},
        {"negative height", edit(good, [](Bytes& b) { set32(b, 22 + 8, 0xFFFFFFF8u); })},
        {"compressed", edit(good, [](Bytes& b) { set32(b, 22 + 16, 1); })},
        {"depth 16", edit(good, [](Bytes& b) { b[22 + 14] = 16; })},
        {"huge palette", edit(good, [](Bytes& b) { b[22 + 14] = 8; set32(b, 22 + 32, 0x40000000u); })},
        {"rows cut", Bytes(good.begin(), good.begin() + 22 + 40 + 20)},
        {"corrupt png", directory({{4, 4, 0, 0, edit(png(4, 4, 0xFF000000u), [](Bytes& b) { b.resize(b.size() - 20); })}})},
        {"riff larger than file", edit(goodAni, [](Bytes& b) { set32(b, 4, static_cast<std::uint32_t>(b.size())); })},
        {"not ACON", edit(goodAni, [](Bytes& b) { b[8] = 'X'; })},
        {"riff truncated", Bytes(goodAni.begin(), goodAni.end() - 10)},
        {"no pictures", animation({}, 5)},
        {"raw frames", animation({good}, 5, {}, {}, 2)},
        {"sequence out of range", animation({good, good}, 5, {0, 2})},
        {"rates short", animation({good, good}, 5, {0, 1, 0}, {5, 5})},
        {"corrupt frame", animation({good, Bytes(good.begin(), good.begin() + 30)}, 5)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(failure(bytes).empty()) << name;
}

TEST(CursorFile, EveryTruncationEndsCleanly) {
    const Bytes palette = {0, 0, 0, 0, 255, 255, 255, 0};
    const Bytes mono = directory({{9, 9, 0, 0, bitmap(9, 9, 1, [](int x, int) { return x & 1u; }, [](int, int) { return false; }, palette)}});
    const Bytes ani = animation({mono, solidCursor(3, 3, 0xFF00FF00u)}, 4, {1, 0}, {2, 2});
    for (const Bytes* whole : {&mono, &ani}) {
        // Stops before the full size, so each length is a real truncation, from no bytes at all to
        // one byte missing.
        for (std::size_t n = 0; n < whole->size(); ++n) {
            // Fresh objects each round, so pictures or an error left from a previous length can't
            // satisfy the checks.
            CursorFile file;
            std::string error;
            if (tarvo::parseCursorFile(whole->data(), n, file, error)) {
                EXPECT_FALSE(file.images.empty());
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}
