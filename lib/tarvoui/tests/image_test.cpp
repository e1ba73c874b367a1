// Images through the recording render system: texture coordinates, tint, clip, properties, tiled and
// composite images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvoui/image.h"
#include "tarvoui/texture.h"
#include "drawtesting.h"
#include "yktypes/testing/logcapture.h"

namespace {

using tarvoui::CompositeImage;
using tarvoui::Image;
using tarvoui::TiledImage;
using drawtesting::UV;
using vtypes::Rectangle;

// Gives each test its own recorder and a 100 x 50 texture, so an expected u is a source pixel
// divided by 100 and an expected v one divided by 50.
class ImageTest : public ::testing::Test {
protected:
    // The order of these members matters: system refers into scoped, and makeTexture needs system.
    // Destruction runs backwards, so the texture goes before the render system it was made with.
    recording::ScopedRenderSystem scoped;
    recording::RecordingRenderSystem& system = scoped.system;
    std::unique_ptr<tarvoui::Texture> texture = drawtesting::makeTexture(system, 100, 50);

    // Returns a new vector at each call, holding the draws recorded up to then. Clearing
    // system.calls starts the count again.
    std::vector<recording::Call> draws() const { return system.texturedDraws(); }
};

// One row of the coordinate table. An empty clip leaves the whole source in use.
struct CoordCase {
    const char* what;
    Rectangle src;
    Rectangle clip;
    bool rotated, invertX, invertY;
    std::vector<UV> uv;  // top left, top right, bottom left, bottom right
};

class ImageCoordinates : public ImageTest, public ::testing::WithParamInterface<CoordCase> {};

TEST_P(ImageCoordinates, FollowSourceClipRotationAndMirroring) {
    const CoordCase& c = GetParam();
    Image image(texture.get(), "img", c.src);
    // In the rotated and clipped case the clip 10,5,20,10 of a 40 x 20 source lands at (20 - 15,
    // 10) = (5, 10) in the texture, 10 wide and 20 high. That gives u from .05 to .15 and v from
    // .2 to .6.
    image.setClipRect(c.clip);
    image.setRotated(c.rotated);
    image.setInvertX(c.invertX);
    image.setInvertY(c.invertY);
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    // Fatal on purpose: the next line indexes the first draw, which must exist.
    ASSERT_EQ(draws().size(), 1u);
    drawtesting::expectUVs(draws()[0], c.uv);
}

// Texture 100 x 50.
INSTANTIATE_TEST_SUITE_P(
    Images, ImageCoordinates,
    ::testing::Values(
        CoordCase{"plain", {10, 5, 40, 20}, {}, false, false, false, {{.1f, .1f}, {.5f, .1f}, {.1f, .5f}, {.5f, .5f}}},
        CoordCase{"rotated", {10, 5, 40, 20}, {}, true, false, false,
                  {{.3f, .1f}, {.3f, .9f}, {.1f, .1f}, {.1f, .9f}}},
        CoordCase{"mirrored", {10, 5, 40, 20}, {}, false, true, true, {{.5f, .5f}, {.1f, .5f}, {.5f, .1f}, {.1f, .1f}}},
        CoordCase{"clipped", {0, 0, 40, 40}, {10, 0, 20, 40}, false, false, false,
                  {{.1f, 0}, {.3f, 0}, {.1f, .8f}, {.3f, .8f}}},
        // Rotated: the clip's position becomes (src.h - (c.y + c.h), c.x) in the texture.
        CoordCase{"rotated and clipped", {0, 0, 40, 20}, {10, 5, 20, 10}, true, false, false,
                  {{.15f, .2f}, {.15f, .6f}, {.05f, .2f}, {.05f, .6f}}}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in a test name, so the spaces of the
        // label are replaced.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// The clip is scaled like the image. 40 source pixels on 80 units is a factor of 2, so a clip
// starting at 10 moves the left edge to 100 + 20 = 120, and its width of 20 becomes 40.
TEST_F(ImageTest, ClipMovesAndShrinksTheDrawnArea) {
    Image image(texture.get(), "img", Rectangle(0, 0, 40, 40));
    image.setClipRect(Rectangle(10, 0, 20, 40));
    image.draw(Rectangle(100, 100, 80, 80), tarvo::Color());
    ASSERT_EQ(draws().size(), 1u);
    drawtesting::expectRect(drawtesting::quadRect(draws()[0]), Rectangle(120, 100, 40, 80));
}

// The image's colour and the draw's colour are multiplied per channel: 128 * 128 / 255 is 64 and
// 255 * 128 / 255 is 128. A draw without any tint takes the untinted call, and alpha 0 skips
// drawing, which is why three draws leave two records.
TEST_F(ImageTest, TintMultipliesAndTransparentDrawsNothing) {
    Image image(texture.get(), "img", Rectangle(0, 0, 10, 10));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    image.setColor(tarvo::Color(128, 255, 128, 255));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color(128, 128, 128, 255));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color(255, 255, 255, 0));
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_EQ(draws()[0].name, "renderTextured");
    EXPECT_EQ(draws()[1].name, "renderTexturedTinted");
    EXPECT_EQ(draws()[1].color, tarvo::Color(64, 128, 64, 255));
}

TEST_F(ImageTest, BlendAndColorModesAreSetForTheDrawAndReset) {
    Image image(texture.get(), "img", Rectangle(0, 0, 10, 10));
    ASSERT_TRUE(image.setProperty("blend_mode", "add"));
    ASSERT_TRUE(image.setProperty("color_mode", "lerp"));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    std::vector<std::pair<std::string, int>> modes;
    for (const recording::Call& call : system.calls)
        if (call.name == "setTextureBlendMode" || call.name == "setTextureColorMode")
            modes.emplace_back(call.name, call.op);
    // Both modes go back to 0 after being set, so they can't leak into the next image. The list
    // holds mode calls only, so it fixes their order among themselves but not where the draw falls
    // between them.
    const std::vector<std::pair<std::string, int>> expected{
        {"setTextureBlendMode", 2}, {"setTextureColorMode", 2}, {"setTextureBlendMode", 0}, {"setTextureColorMode", 0}};
    EXPECT_EQ(modes, expected);
}

// Texture coordinates are cached from one draw to the next. A new position makes the image work
// them out again: 50,25 with the old size of 10 x 10 gives u from .5 to .6 and v from .5 to 35/50
// = .7.
TEST_F(ImageTest, SourceChangesTakeEffectAtTheNextDraw) {
    Image image(texture.get(), "img", Rectangle(0, 0, 10, 10));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    ASSERT_TRUE(image.setProperty("position", "50,25"));
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    drawtesting::expectUVs(draws()[1], {{.5f, .5f}, {.6f, .5f}, {.5f, .7f}, {.6f, .7f}});
    // The flags alone do not recompute cached coordinates.
    image.setProperty("invert_x", "1");
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    // Still the unmirrored values; a mirrored quad would start at u .6.
    drawtesting::expectUVs(draws()[2], {{.5f, .5f}, {.6f, .5f}, {.5f, .7f}, {.6f, .7f}});
}

TEST_F(ImageTest, TextureWithoutSizeDrawsWithoutCoordinatesAndWarns) {
    // Made without a size, so its width is 0 and source pixels can't be turned into fractions of
    // it.
    recording::RecordingTexture* empty = system.make();
    tarvoui::Texture unsized("missing.png", empty, false);
    Image image(&unsized, "img", Rectangle(0, 0, 10, 10));
    // The capture has to exist before the draw, because the warning is logged during it.
    yktypes::testing::LogCapture log;
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    EXPECT_FALSE(image.areTexCoordsReady());
    EXPECT_TRUE(log.contains("has width = 0 (possibly not loaded yet?)"));
}

TEST_F(ImageTest, PropertiesReadBackTheirCanonicalForms) {
    Image image(texture.get(), "img", Rectangle(1, 2, 3, 4));
    struct Case {
        const char* name;
        const char* set;
        const char* read;
    };
    // What is read back is the stored value in one fixed form, not the text that was set: default
    // becomes multiply, alpha becomes default, a colour without alpha gains FF, and floats get six
    // decimals. The rows share one image, so a later row overwrites what an earlier one set.
    const Case cases[] = {
        {"color_mode", "alpha_map", "alpha_map"}, {"color_mode", "default", "multiply"},
        {"color_mode", "multiply", "multiply"},   {"blend_mode", "alpha", "default"},
        {"blend_mode", "subtract", "subtract"},   {"color", "0x11223344", "11223344"},
        {"color", "AABBCC", "AABBCCFF"},          {"clip_size", "5,6", "5.000000,6.000000"},
        {"rect", "1,2,3,4", "1.000000,2.000000,3.000000,4.000000"},
        {"rotated", "true", "1"},                 {"color_mode_factor", "0.5", "0.500000"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(image.setProperty(c.name, c.set)) << c.name;
        EXPECT_EQ(image.getProperty(c.name), c.read) << c.name << "=" << c.set;
    }
    EXPECT_EQ(image.getProperty("texture"), "texture.png");
    EXPECT_EQ(image.getProperty("dataset"), "");
    EXPECT_EQ(image.getProperty("unknown"), "");
    EXPECT_FALSE(image.setProperty("unknown", "1"));
    // The texture can be read as a property but not set, so it is refused just like an unknown
    // name.
    EXPECT_FALSE(image.setProperty("texture", "other.png"));
}

TEST_F(ImageTest, UnknownModeAndDeprecatedNamesWarn) {
    Image image(texture.get(), "img", Rectangle(0, 0, 4, 4));
    image.setProperty("blend_mode", "add");
    yktypes::testing::LogCapture log;
    // The result is true because the property name is known, even though the value isn't. The mode
    // set before stays, and the log is the only sign of the mistake.
    EXPECT_TRUE(image.setProperty("blend_mode", "screen"));
    EXPECT_EQ(image.getProperty("blend_mode"), "add");
    EXPECT_TRUE(log.contains("Value 'screen' does not exist for property 'blend_mode' in 'img'!"));

    // The old names still reach the same flags, for writing and for reading, and each use logs its
    // replacement.
    EXPECT_TRUE(image.setProperty("vertical", "1"));
    EXPECT_TRUE(image.isRotated());
    EXPECT_EQ(image.getProperty("invertx"), "0");
    EXPECT_TRUE(log.contains("'vertical=' is deprecated. Use 'rotated=' instead."));
    EXPECT_TRUE(log.contains("'invertx' is deprecated. Use 'invert_x' instead."));
}

TEST_F(ImageTest, VertexDrawingMapsUnitCoordinatesIntoTheSource) {
    // Vertex coordinates run from 0 to 1 across the source, not across the texture. This source
    // covers u from .5 to 1 and v from 0 to .5, so the vertex at (0.5, 1) ends at (.5 + .5 * .5, 1
    // * .5) = (.75, .5).
    Image image(texture.get(), "img", Rectangle(50, 0, 50, 25));
    yarray<tarvo::TexturedVertex> triangle{{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0.5f, 1}};
    image.draw(triangle, tarvo::Color());
    // An empty vertex list issues no draw, so the count below stays at one.
    image.draw(yarray<tarvo::TexturedVertex>(), tarvo::Color());
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(draws()[0].op, static_cast<int>(tarvo::RenderOperation::TriangleList));
    drawtesting::expectUVs(draws()[0], {{.5f, 0}, {1, 0}, {.75f, .5f}});
}

TEST_F(ImageTest, NullImageDrawsNothing) {
    tarvoui::NullImage image;
    image.draw(Rectangle(0, 0, 10, 10), tarvo::Color());
    image.draw(yarray<tarvo::TexturedVertex>{{}, {}, {}}, tarvo::Color());
    // Looks at the whole record, not just the textured draws, so a mere mode change would fail
    // here too.
    EXPECT_TRUE(system.calls.empty());
    EXPECT_EQ(image.getName(), "null");
}

// ---------------------------------------------------------------------------------------- tiled

class TiledImageTest : public ImageTest {
protected:
    // The whole texture, wrapping: the inner tiles merge into one quad.
    TiledImage makeTiled(float tx, float ty, bool wrap) {
        // The address mode belongs to the texture that the fixture shares, so it is set on each
        // call. With Clamp, coordinates above 1 wouldn't repeat the picture, and each tile needs
        // its own quad.
        texture->setAddressMode(wrap ? tarvo::Texture::Wrap : tarvo::Texture::Clamp);
        return TiledImage(texture.get(), "tiles", Rectangle(0, 0, 100, 50), tx, ty);
    }
    std::vector<Rectangle> drawnRects() const {
        std::vector<Rectangle> rects;
        for (const recording::Call& call : draws())
            rects.push_back(drawtesting::quadRect(call));
        return rects;
    }
};

// Positive tile values are counts: 4 by 2 over 100 x 50 makes tiles of 25 x 25. They are drawn row
// by row, so i % 4 is the column and i / 4 the row; tile 5 sits at (25, 25).
TEST_F(TiledImageTest, TileCountsSplitTheTargetIntoEqualTiles) {
    TiledImage tiled = makeTiled(4, 2, false);
    tiled.draw(Rectangle(0, 0, 100, 50), tarvo::Color());
    const std::vector<Rectangle> rects = drawnRects();
    ASSERT_EQ(rects.size(), 8u);
    for (size_t i = 0; i < rects.size(); ++i) {
        drawtesting::expectRect(rects[i], Rectangle(25.0f * (i % 4), 25.0f * (i / 4), 25, 25));
        drawtesting::expectUVs(draws()[i], {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    }
}

// Moved left by 10, a row of 25 unit tiles needs five of them to fill 100 units, so two rows make
// 10 draws. The first tile loses 10 of its 25 units and starts at u 10/25 = .4; the fifth starts
// at 90 and shows only its first 10 units, up to u .4.
TEST_F(TiledImageTest, ScrollShiftsTheGridAndCutsTheEdgeTiles) {
    TiledImage tiled = makeTiled(4, 2, false);
    tiled.setScroll(vtypes::Vector2(-10, 0));
    tiled.draw(Rectangle(0, 0, 100, 50), tarvo::Color());
    const std::vector<Rectangle> rects = drawnRects();
    ASSERT_EQ(rects.size(), 10u);
    drawtesting::expectRect(rects[0], Rectangle(0, 0, 15, 25));
    drawtesting::expectUVs(draws()[0], {{.4f, 0}, {1, 0}, {.4f, 1}, {1, 1}});
    drawtesting::expectRect(rects[4], Rectangle(90, 0, 10, 25));
    drawtesting::expectUVs(draws()[4], {{0, 0}, {.4f, 0}, {0, 1}, {.4f, 1}});
}

// A value of -32 means tiles of 32 units. A target of 64 x 40 takes two columns and two rows, and
// the second row has only 8 units left, so its v ends at 8/32 = .25.
TEST_F(TiledImageTest, NegativeTileValuesAreSizesInUnits) {
    TiledImage tiled = makeTiled(-32, -32, false);
    tiled.draw(Rectangle(0, 0, 64, 40), tarvo::Color());
    const std::vector<Rectangle> rects = drawnRects();
    ASSERT_EQ(rects.size(), 4u);
    drawtesting::expectRect(rects[0], Rectangle(0, 0, 32, 32));
    drawtesting::expectRect(rects[3], Rectangle(32, 32, 32, 8));
    drawtesting::expectUVs(draws()[3], {{0, 0}, {1, 0}, {0, .25f}, {1, .25f}});
}

// With the scroll the tile covers -30 to 70, wider than the target on both sides, so a single draw
// has to cut its left and right edge together.
TEST_F(TiledImageTest, ATileWiderThanTheTargetIsCutOnBothSidesWithoutStretching) {
    TiledImage tiled = makeTiled(-100, -100, false);
    tiled.setScroll(vtypes::Vector2(-30, 0));
    tiled.draw(Rectangle(0, 0, 40, 40), tarvo::Color());
    ASSERT_EQ(draws().size(), 1u);
    drawtesting::expectRect(drawnRects()[0], Rectangle(0, 0, 40, 40));
    // 40 of the tile's 100 units from unit 30 on: the texture's columns 30 to 70, one texel per unit.
    drawtesting::expectUVs(draws()[0], {{.3f, 0}, {.7f, 0}, {.3f, .4f}, {.7f, .4f}});
}

TEST_F(TiledImageTest, WrappingWholeTextureDrawsInnerTilesAsOneQuad) {
    TiledImage tiled = makeTiled(-10, -10, true);
    // Puts the tile borders at 5, 15 and so on up to 95, which leaves half a tile along each side
    // of the target.
    tiled.setScroll(vtypes::Vector2(5, 5));
    tiled.draw(Rectangle(0, 0, 100, 100), tarvo::Color());
    // Edge tiles: 11 columns by 11 rows cut at the borders; the 9 x 9 inner tiles are one quad.
    const std::vector<Rectangle> rects = drawnRects();
    // 11 * 11 - 9 * 9 = 40 edge tiles, plus the merged quad.
    ASSERT_EQ(rects.size(), 4u * 10 + 1);
    // The merged quad is drawn last. It is copied because the vector from draws() is gone after
    // this statement.
    const recording::Call merged = draws().back();
    drawtesting::expectRect(drawtesting::quadRect(merged), Rectangle(5, 5, 90, 90));
    // Coordinates up to 9 make the texture repeat nine times each way, which works only with Wrap.
    drawtesting::expectUVs(merged, {{0, 0}, {9, 0}, {0, 9}, {9, 9}});
    // Drawing the merged quad must leave the image's own source rectangle as it was.
    EXPECT_EQ(tiled.getSrcRect(), Rectangle(0, 0, 100, 50));
}

TEST_F(TiledImageTest, BrokenTileValuesAreRefusedWithAWarning) {
    struct Case {
        vtypes::Vector2 tile;
        Rectangle target;
    };
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const Rectangle area(0, 0, 100, 50);
    // Zero, half a unit, NaN and infinity are refused, and so are huge grids: tiles of 1 unit on a
    // target of 200000 x 200000 would mean 4 * 10^10 quads.
    const Case cases[] = {{{0, 2}, area},     {{-0.5f, -0.5f}, area},  {{100000, 100000}, area},
                          {{4, nan}, area},   {{inf, 2}, area},        {{-1, -1}, Rectangle(0, 0, 200000, 200000)}};
    for (const Case& c : cases) {
        system.calls.clear();
        // A new image and a new capture for each case, so that the count below sees the warnings
        // of this case alone.
        TiledImage tiled = makeTiled(c.tile.x, c.tile.y, false);
        yktypes::testing::LogCapture log;
        tiled.draw(c.target, tarvo::Color());
        tiled.draw(c.target, tarvo::Color());
        EXPECT_TRUE(draws().empty()) << c.tile.x << "," << c.tile.y;
        // Two draws give one warning, so an image drawn again and again doesn't flood the log.
        EXPECT_EQ(log.countContaining("is not drawn"), 1) << c.tile.x << "," << c.tile.y;
    }
    TiledImage scrolled = makeTiled(2, 2, false);
    // The tile values are fine here; a NaN in the scroll alone must stop the draw as well.
    scrolled.setScroll(vtypes::Vector2(nan, 0));
    system.calls.clear();
    scrolled.draw(area, tarvo::Color());
    EXPECT_TRUE(draws().empty());
}

TEST_F(TiledImageTest, TileAndScrollProperties) {
    TiledImage tiled = makeTiled(4, 2, false);
    EXPECT_TRUE(tiled.setProperty("scroll_x", "7"));
    EXPECT_TRUE(tiled.setProperty("tile", "3,5"));
    // scroll_x sets one half of the vector and leaves y at 0.
    EXPECT_EQ(tiled.getProperty("scroll"), "7.000000,0.000000");
    EXPECT_EQ(tiled.getProperty("tile_h"), "5.000000");
    EXPECT_EQ(tiled.getProperty("w"), "100.000000");
    const auto names = tiled.getPropertyDescriptions();
    // The tiled image's own properties follow those of the plain image, so the list starts with
    // rect.
    EXPECT_EQ(names.back().name, "scroll_y");
    EXPECT_EQ(names.front().name, "rect");
}

// ------------------------------------------------------------------------------------ composite

TEST_F(ImageTest, CompositeDrawsItsPartsScaledAndClipsThemWithoutChangingThem) {
    Image left(texture.get(), "left", Rectangle(0, 0, 50, 50));
    Image right(texture.get(), "right", Rectangle(50, 0, 50, 50));
    // The part's own clip keeps the upper half of its source.
    right.setClipRect(Rectangle(0, 0, 50, 25));
    // Parts are placed in the composite's own units, here 200 x 100, and scaled to the target when
    // drawn.
    CompositeImage composite("both", 200, 100);
    composite.addPart(&left, Rectangle(0, 0, 100, 100));
    composite.addPart(&right, Rectangle(100, 0, 100, 100));

    composite.draw(Rectangle(0, 0, 400, 200), tarvo::Color());
    ASSERT_EQ(draws().size(), 2u);
    drawtesting::expectRect(drawtesting::quadRect(draws()[0]), Rectangle(0, 0, 200, 200));
    // The factor is 2: the part at 100 moves to 200, and its clipped height of 50 becomes 100.
    drawtesting::expectRect(drawtesting::quadRect(draws()[1]), Rectangle(200, 0, 200, 100));

    // Clip the composite to its left 150 units: all of the left part, half of the right one.
    system.calls.clear();
    composite.setClipRect(Rectangle(0, 0, 150, 100));
    composite.draw(Rectangle(0, 0, 200, 100), tarvo::Color());
    ASSERT_EQ(draws().size(), 2u);
    drawtesting::expectRect(drawtesting::quadRect(draws()[1]), Rectangle(100, 0, 50, 100));
    // Half of the right part's 50 source pixels remain, so u stops at 75/100 = .75. While the
    // composite is clipped, its clip takes the place of the part's own, so v runs over the full
    // height.
    drawtesting::expectUVs(draws()[1], {{.5f, 0}, {.75f, 0}, {.5f, 1}, {.75f, 1}});
    // The composite only points to the images, which may be drawn elsewhere too, so their clips
    // must read the same after the draw.
    EXPECT_EQ(right.getClipRect(), Rectangle(0, 0, 50, 25));
    EXPECT_EQ(left.getClipRect(), Rectangle());

    // A part wholly outside the clip is skipped.
    system.calls.clear();
    // The right part starts at 100, beyond the clip's edge at 90.
    composite.setClipRect(Rectangle(0, 0, 90, 100));
    composite.draw(Rectangle(0, 0, 200, 100), tarvo::Color());
    EXPECT_EQ(draws().size(), 1u);

    yktypes::testing::LogCapture log;
    composite.draw(yarray<tarvo::TexturedVertex>{{}, {}, {}}, tarvo::Color());
    EXPECT_TRUE(log.contains("CompositeImage::draw(yarray<tarvo::TexturedVertex>, tarvo::Color) is not supported!"));
}

TEST_F(ImageTest, ClearedCompositeDrawsOnlyThePartsAddedAfterwardsAndLetsGoOfTheOldOnes) {
    Image kept(texture.get(), "kept", Rectangle(0, 0, 50, 50));
    // On the heap so that it can be deleted while the composite is still alive.
    auto* dropped = new Image(texture.get(), "dropped", Rectangle(50, 0, 50, 50));
    CompositeImage composite("both", 100, 100);
    composite.addPart(dropped, Rectangle(0, 0, 100, 100));
    composite.addPart(&kept, Rectangle(0, 0, 50, 50));

    composite.clearParts();
    EXPECT_TRUE(composite.getParts().empty());
    composite.draw(Rectangle(0, 0, 100, 100), tarvo::Color());
    EXPECT_TRUE(draws().empty());

    // The cleared parts no longer hold their images: deleting one touches nothing of the composite.
    delete dropped;
    // An image whose part was cleared can be added again, at another place.
    composite.addPart(&kept, Rectangle(50, 50, 50, 50));
    composite.draw(Rectangle(0, 0, 100, 100), tarvo::Color());
    ASSERT_EQ(draws().size(), 1u);
    drawtesting::expectRect(drawtesting::quadRect(draws()[0]), Rectangle(50, 50, 50, 50));
}

}  // namespace
