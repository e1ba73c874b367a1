/*
 * Follows glyph rectangles from quads to draw calls. GlyphQuadBuilder is reset, told of the
 * current texture and colours by update, and given glyphs with optional shadows or borders; finish
 * returns a RenderText with separate shadow, border and text sequences. mergeSequences joins those
 * that can share a draw, and drawRenderText or drawRenderSequence sends them out. The draws go to
 * a recording render system, so the tests read back the calls, their order, colours and colour
 * modes instead of pixels.
 */
#include "merok/rendertext.h"

#include "recordingrendersystem.h"

#include <gtest/gtest.h>

#include <memory>

using merok::GlyphQuadBuilder;
using merok::RenderSequence;
using merok::RenderText;
using tarvo::Color;
using vtypes::Rectangle;
using vtypes::Vector2;

namespace {

const Color white(255, 255, 255, 255);
const Color black(0, 0, 0, 255);
const Color red(255, 0, 0, 255);

class RenderTextTest : public ::testing::Test {
protected:
    recording::ScopedRenderSystem scoped;
    // Refers into scoped, so it must stay declared after it: members are initialised in the order
    // of declaration.
    recording::RecordingRenderSystem& system = scoped.system;

    // The format matters to the drawing tests, as it decides the colour mode in which a sequence
    // is drawn.
    std::unique_ptr<tarvo::Texture> atlas(tarvo::Image::Format format = tarvo::Image::Alpha)
    {
        std::unique_ptr<tarvo::Texture> texture(system.make());
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(texture->createFilled(64, 64, Color(0, 0, 0, 0), format, tarvo::Texture::Managed));
        return texture;
    }

    // Builds a sequence of a single vertex whose x holds the marker, so that a test can tell in
    // merged or recorded output which sequence it came from. One vertex makes no triangle, but the
    // recorder just notes it.
    static RenderSequence sequence(tarvo::Texture* texture, Color color, float marker)
    {
        RenderSequence s;
        s.texture = texture;
        s.color = color;
        s.vertices.push_back({marker, 0, 0, 0, 0});
        return s;
    }
};

} // namespace

TEST_F(RenderTextTest, MergingJoinsEqualTextureAndColourInOrderOfFirstAppearance)
{
    auto a = atlas();
    auto b = atlas();
    Color halfRed = red;
    halfRed.a = 128;
    yarray<RenderSequence> input;
    input.push_back(sequence(a.get(), halfRed, 1));
    input.push_back(sequence(a.get(), black, 2));
    input.push_back(sequence(a.get(), red, 3)); // alpha differs: still joins the first
    input.push_back(sequence(b.get(), red, 4)); // another atlas
    input.push_back(sequence(a.get(), black, 5));

    // Inputs 1 and 3 share atlas and red, 2 and 5 share atlas and black, and 4 stands alone on the
    // other atlas. Groups keep the order in which they first appear, and vertices keep their input
    // order within a group.
    const yarray<RenderSequence> merged = merok::mergeSequences(input);
    ASSERT_EQ(merged.size(), 3u);
    // The group takes the colour of its first sequence.
    EXPECT_EQ(merged[0].color, halfRed);
    ASSERT_EQ(merged[0].vertices.size(), 2u);
    EXPECT_EQ(merged[0].vertices[0].x, 1);
    EXPECT_EQ(merged[0].vertices[1].x, 3);
    EXPECT_EQ(merged[1].color, black);
    ASSERT_EQ(merged[1].vertices.size(), 2u);
    EXPECT_EQ(merged[1].vertices[1].x, 5);
    EXPECT_EQ(merged[2].texture, b.get());
}

TEST_F(RenderTextTest, BuilderWritesSixVerticesPerQuadAndSplitsOnlyOnChanges)
{
    auto a = atlas();
    GlyphQuadBuilder builder;
    // The arguments are the starting shadow and border colours; update then takes the texture and
    // the text, shadow and border colours.
    builder.reset(black, black);
    builder.update(a.get(), white, black, black);
    builder.addGlyph(Rectangle(10, 20, 4, 8), Rectangle(0.25f, 0.5f, 0.125f, 0.0625f));
    builder.update(a.get(), white, black, black); // nothing changed
    builder.addGlyph(Rectangle(14, 20, 4, 8), Rectangle(0, 0, 0.5f, 0.5f));
    builder.update(a.get(), red, black, black);
    builder.addGlyph(Rectangle(18, 20, 4, 8), Rectangle(0, 0, 0.5f, 0.5f));
    builder.update(a.get(), white, black, black);
    builder.addGlyph(Rectangle(22, 20, 4, 8), Rectangle(0, 0, 0.5f, 0.5f));
    const RenderText result = builder.finish();

    // white, red, white on one atlas: two sequences once merged
    ASSERT_EQ(result.text.size(), 2u);
    EXPECT_TRUE(result.shadow.empty());
    EXPECT_TRUE(result.border.empty());
    EXPECT_EQ(result.text[0].color, white);
    // Three white glyphs of six vertices each; the one after the red glyph has joined the first
    // two.
    ASSERT_EQ(result.text[0].vertices.size(), 18u);
    EXPECT_EQ(result.text[1].color, red);

    // Two triangles: top left, top right, bottom left, then top right, bottom right, bottom left.
    // The right edge is 10 + 4 = 14 with u 0.25 + 0.125 = 0.375, the lower edge 20 + 8 = 28 with v
    // 0.5 + 0.0625 = 0.5625.
    const tarvo::TexturedVertex expected[6] = {
        {10, 20, 0, 0.25f, 0.5f},      {14, 20, 0, 0.375f, 0.5f},      {10, 28, 0, 0.25f, 0.5625f},
        {14, 20, 0, 0.375f, 0.5f},     {14, 28, 0, 0.375f, 0.5625f},   {10, 28, 0, 0.25f, 0.5625f},
    };
    for (int i = 0; i < 6; ++i) {
        const tarvo::TexturedVertex& v = result.text[0].vertices[i];
        EXPECT_EQ(v.x, expected[i].x) << i;
        EXPECT_EQ(v.y, expected[i].y) << i;
        EXPECT_EQ(v.z, 0.0f) << i;
        EXPECT_EQ(v.u, expected[i].u) << i;
        EXPECT_EQ(v.v, expected[i].v) << i;
    }
}

TEST_F(RenderTextTest, EffectQuadsFollowTheGlyphWithItsTextureRectangle)
{
    auto a = atlas();
    GlyphQuadBuilder builder;
    builder.reset(black, black);
    builder.update(a.get(), white, black, red);
    const Rectangle glyph(10, 20, 4, 8);
    const Rectangle uv(0.5f, 0.5f, 0.25f, 0.25f);
    builder.addGlyph(glyph, uv);
    // The effect calls take no rectangles of their own: they copy the glyph already added, so they
    // must come after its addGlyph.
    builder.addShadow(Vector2(3, 5));
    builder.addGlyph(glyph, uv);
    builder.addBorder(2);
    const RenderText result = builder.finish();

    ASSERT_EQ(result.shadow.size(), 1u);
    ASSERT_EQ(result.shadow[0].vertices.size(), 6u);
    // The glyph's corner (10, 20) moved by the offset (3, 5).
    EXPECT_EQ(result.shadow[0].vertices[0].x, 13);
    EXPECT_EQ(result.shadow[0].vertices[0].y, 25);
    // Vertex 4 is the bottom right corner, so u is 0.5 + 0.25: the copy moves on screen but reads
    // the same part of the atlas.
    EXPECT_EQ(result.shadow[0].vertices[4].u, 0.75f);

    ASSERT_EQ(result.border.size(), 1u);
    EXPECT_EQ(result.border[0].color, red);
    // Eight shifted copies of the glyph with six vertices each.
    ASSERT_EQ(result.border[0].vertices.size(), 48u);
    // The four diagonal moves come first, then the four straight ones; vertex i * 6 is the top
    // left corner of copy i.
    const float moves[8][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}, {0, -2}, {-2, 0}, {2, 0}, {0, 2}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(result.border[0].vertices[i * 6].x, 10 + moves[i][0]) << i;
        EXPECT_EQ(result.border[0].vertices[i * 6].y, 20 + moves[i][1]) << i;
        EXPECT_EQ(result.border[0].vertices[i * 6].v, 0.5f) << i;
    }
}

TEST_F(RenderTextTest, DrawsShadowThenBorderThenTextWithTheAlphaRules)
{
    auto a = atlas();
    RenderText text;
    text.text.push_back(sequence(a.get(), Color(255, 0, 0, 10), 1)); // the tag's alpha has no effect
    text.shadow.push_back(sequence(a.get(), Color(0, 0, 255, 200), 2));
    text.border.push_back(sequence(a.get(), Color(0, 255, 0, 200), 3));

    struct Case {
        unsigned char alpha;
        unsigned char shadow; // floor(A / 255 x 200)
        unsigned char border; // floor(200 x (A / 255)^2)
    };
    // For alpha 128 the shadow gets 200 x 128 / 255 = 100.4, cut to 100, and the border 200 x
    // 0.252 = 50.4, cut to 50. The border's alpha falls with the square, so it fades faster than
    // the shadow.
    for (const Case& c : {Case{255, 200, 200}, Case{128, 100, 50}, Case{51, 40, 8}, Case{1, 0, 0}}) {
        system.calls.clear();
        // The draw colour contributes its alpha alone: the 9s appear in none of the expected
        // colours.
        merok::drawRenderText(text, Color(9, 9, 9, c.alpha));
        const auto drawn = system.texturedDraws();
        // The shadow's alpha can stand for both effects because in these cases shadow and border
        // are either both zero or both non-zero.
        const std::size_t expected = c.shadow ? 3 : 1; // alpha 0 draws nothing
        ASSERT_EQ(drawn.size(), expected) << int(c.alpha);
        if (c.shadow) {
            EXPECT_EQ(drawn[0].textured[0].x, 2);
            EXPECT_EQ(drawn[0].color, Color(0, 0, 255, c.shadow));
            EXPECT_EQ(drawn[1].textured[0].x, 3);
            EXPECT_EQ(drawn[1].color, Color(0, 255, 0, c.border));
        }
        // The text comes last whether or not the effects were drawn, so back() finds it in every
        // case.
        EXPECT_EQ(drawn.back().textured[0].x, 1);
        EXPECT_EQ(drawn.back().color, Color(255, 0, 0, c.alpha));
    }

    system.calls.clear();
    // At alpha 0 the text itself is skipped too, unlike at alpha 1, where it is still drawn.
    merok::drawRenderText(text, Color(255, 255, 255, 0));
    EXPECT_TRUE(system.texturedDraws().empty());
}

TEST_F(RenderTextTest, OpaqueWhiteDrawsUntintedAndAlphaAtlasesUseTheAlphaMap)
{
    auto alpha = atlas(tarvo::Image::Alpha);
    auto rgba = atlas(tarvo::Image::RGBA);
    const RenderSequence a = sequence(alpha.get(), white, 1);
    const RenderSequence b = sequence(rgba.get(), white, 1);

    // A sequence drawn on its own binds its atlas, sets the alpha map, draws, and puts the default
    // mode back, so later drawing is not affected.
    merok::drawRenderSequence(a, white);
    ASSERT_EQ(system.calls.size(), 4u);
    EXPECT_EQ(system.calls[0].name, "bindTexture");
    EXPECT_EQ(system.bound, alpha.get());
    EXPECT_EQ(system.calls[1].name, "setTextureColorMode");
    EXPECT_EQ(system.calls[1].op, int(tarvo::ColorMode::AlphaMap));
    EXPECT_EQ(system.calls[2].name, "renderTextured");
    EXPECT_EQ(system.calls[2].op, int(tarvo::RenderOperation::TriangleList));
    EXPECT_EQ(system.calls[3].name, "setTextureColorMode");
    EXPECT_EQ(system.calls[3].op, int(tarvo::ColorMode::Default));

    // A colour atlas draws in mode 0, which is also the mode left behind: it is set once.
    system.calls.clear();
    // One step below full alpha is enough to need the tinted call.
    merok::drawRenderSequence(b, Color(255, 255, 255, 254));
    ASSERT_EQ(system.calls.size(), 3u);
    EXPECT_EQ(system.calls[1].op, int(tarvo::ColorMode::Default));
    EXPECT_EQ(system.calls[2].name, "renderTexturedTinted");

    system.calls.clear();
    // Without vertices or without a texture the function returns before it touches the render
    // system, so not even a bind is recorded.
    RenderSequence empty = a;
    empty.vertices.clear();
    merok::drawRenderSequence(empty, white);
    RenderSequence noTexture = a;
    noTexture.texture = nullptr;
    merok::drawRenderSequence(noTexture, white);
    EXPECT_TRUE(system.calls.empty());
}

// A text sets each colour mode when it changes and mode 0 once at its end, not around every
// sequence.
TEST_F(RenderTextTest, TextSetsColourModesOnlyWhenTheyChangeAndResetsOnce)
{
    auto alpha = atlas(tarvo::Image::Alpha);
    auto rgba = atlas(tarvo::Image::RGBA);
    // Reduces the recorded calls to the colour modes set, in order, so that a redundant switch
    // shows up as an extra element.
    const auto modes = [this] {
        std::vector<int> set;
        for (const auto& call : system.calls)
            if (call.name == "setTextureColorMode")
                set.push_back(call.op);
        return set;
    };
    const int alphaMap = int(tarvo::ColorMode::AlphaMap), plain = int(tarvo::ColorMode::Default);

    RenderText text;
    text.shadow.push_back(sequence(alpha.get(), black, 1));
    text.border.push_back(sequence(alpha.get(), red, 2));
    text.text.push_back(sequence(alpha.get(), white, 3));
    text.text.push_back(sequence(alpha.get(), red, 4));
    merok::drawRenderText(text, white);
    EXPECT_EQ(system.texturedDraws().size(), 4u);
    // Four sequences on alpha atlases need one switch, and the reset follows after the last of
    // them.
    EXPECT_EQ(modes(), (std::vector<int>{alphaMap, plain}));
    EXPECT_EQ(system.calls.back().name, "setTextureColorMode");

    system.calls.clear();
    // These join the four sequences already in the text, so the modes run alpha map, default for
    // the colour atlas, alpha map again, then the final reset.
    text.text.push_back(sequence(rgba.get(), white, 5));
    text.text.push_back(sequence(alpha.get(), white, 6));
    merok::drawRenderText(text, white);
    EXPECT_EQ(modes(), (std::vector<int>{alphaMap, plain, alphaMap, plain}));

    system.calls.clear();
    RenderText colourOnly;
    colourOnly.text.push_back(sequence(rgba.get(), white, 1));
    colourOnly.text.push_back(sequence(rgba.get(), red, 2));
    merok::drawRenderText(colourOnly, white);
    // The first sequence sets the default mode explicitly; as it is still in force at the end, no
    // reset follows.
    EXPECT_EQ(modes(), (std::vector<int>{plain}));
}
