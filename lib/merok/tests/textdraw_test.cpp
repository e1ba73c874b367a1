/*
 * Checks how text becomes textured quads and how the results are cached, on a small bitmap font
 * and a render system that records its calls. Tests that look at geometry run formatting, line
 * layout and sequence building step by step through `build`; tests that look at drawing or caching
 * go through `draw` and read the recorded calls. A glyph is six vertices: index 0 is its top left
 * corner, index 4 its bottom right, and the next glyph starts at 6. The recording system has to be
 * in place before the renderer and the font are made, because the font creates its atlas through
 * it.
 */
#include "merok/renderer.h"

#include "recordingrendersystem.h"
#include "yktypes/testing/logcapture.h"

#include <gtest/gtest.h>

#include <mutex>

using merok::Alignment;
using merok::RenderText;
using tarvo::Color;
using vtypes::Rectangle;
using vtypes::Vector2;
using yktypes::testing::LogCapture;

namespace {

// A font with three glyphs in one 64 x 64 alpha atlas: height 10, line height 12. 'a' and 'b' are
// 8 x 10 cells advancing 8 ('a' one pixel right of the pen, 'b' raised 2 pixels); 'W' is 12 wide;
// only a 4 x 6 part of the cell of 'i' shows anything.
// With `rebuildWhenLost`, getTexture replaces a lost atlas with a new one, as TrueType fonts do.
class TestFont : public merok::Font {
public:
    // Needs tarvo::renderSystem to be set already, because makeAtlas asks it for the texture.
    explicit TestFont(const char* name) : Font(name)
    {
        height = 10;
        lineHeight = 12;
        descender = 2;
        makeAtlas();
    }

    tarvo::Texture* getTexture(unsigned int charCode) override
    {
        // Looking at the first texture is enough, since makeAtlas adds just one. The old glyphs go
        // together with the old atlas, and makeAtlas registers both again before the base class
        // looks the character up.
        if (rebuildWhenLost && !textures.empty() && textures[0]->texture && !textures[0]->texture->isLoaded()) {
            clearCharactersAndTextures();
            makeAtlas();
        }
        ++textureLookups;
        return Font::getTexture(charCode);
    }

    bool rebuildWhenLost = false;
    // Grows with each lookup, so a test can tell a layout built again from one served by a cache:
    // the count stays the same when the cache serves it.
    int textureLookups = 0;

private:
    void makeAtlas()
    {
        tarvo::Texture* atlas = tarvo::renderSystem->newTexture(false);
        atlas->createFilled(64, 64, Color(0, 0, 0, 0), tarvo::Image::Alpha, tarvo::Texture::Managed);
        addTextureContainer(atlas);
        // The values are the cell in the atlas, the shift right of the pen, the shift upwards, the
        // advance, and the inked part relative to the cell. An empty inked part makes the quad
        // cover the whole cell.
        addCharacter('a', {Rectangle(0, 0, 8, 10), 1, 0, 8, Rectangle()});
        addCharacter('b', {Rectangle(8, 0, 8, 10), 0, 2, 8, Rectangle()});
        addCharacter('W', {Rectangle(16, 0, 12, 10), 0, 0, 12, Rectangle()});
        addCharacter(' ', {Rectangle(28, 0, 4, 10), 0, 0, 4, Rectangle()});
        // The inked part starts at 32 + 1 = 33 in the atlas and ends at 33 + 4 = 37; its rows run
        // from 3 to 9.
        addCharacter('i', {Rectangle(32, 0, 8, 10), 0, 0, 8, Rectangle(1, 3, 4, 6)});
    }
};

class TextDrawTest : public ::testing::Test {
protected:
    recording::ScopedRenderSystem scoped;
    // Bound to a member of `scoped`, so it must stay declared after it.
    recording::RecordingRenderSystem& system = scoped.system;
    TestFont* font = nullptr;

    void SetUp() override
    {
        merok::init();
        font = new TestFont("test");
        merok::renderer->registerFont(font, true);
    }
    void TearDown() override { merok::destroy(); }

    // Goes through drawText and thus through the caches, unlike `build`. The default white at full
    // alpha is the one colour these tests see drawn untinted.
    void draw(const char* text, Color color = Color(255, 255, 255, 255), const char* fontName = "test",
              Rectangle rect = Rectangle(0, 0, 200, 50), Vector2 offset = Vector2(0, 0))
    {
        merok::renderer->drawText(fontName, text, Alignment::Left, Alignment::Top, color, rect, offset);
    }

    // Runs the layout stages directly and returns the sequences, so vertices can be checked
    // without drawing. The order is fixed: prepareFormatting works on the modifiable copy of the
    // text, and its tags feed both later stages.
    RenderText build(const char* text, const char* fontName = "test", Rectangle rect = Rectangle(0, 0, 200, 50),
                     Vector2 offset = Vector2(0, 0), Color color = Color(255, 255, 255, 255))
    {
        merok::Renderer& r = *merok::renderer;
        ystr stripped = text;
        const yarray<merok::FormatTag> tags = r.prepareFormatting(fontName, stripped, color);
        const yarray<merok::RenderLine> lines =
            r.buildRenderLines(stripped, tags, Alignment::Left, Alignment::Top, rect, offset);
        return r.buildRenderSequences(lines, tags, rect);
    }
};

} // namespace

TEST_F(TextDrawTest, AlphaZeroDrawsNothingAndFullAlphaReusesTheSameLayout)
{
    // The layout is built and cached even though nothing is drawn, so a text fading in from alpha
    // 0 has its layout ready.
    draw("ab", Color(255, 255, 255, 0));
    EXPECT_TRUE(system.texturedDraws().empty());
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 1);
    // Taken after the first build; any further lookup would mean the layout was made a second
    // time.
    const int lookups = font->textureLookups;

    draw("ab", Color(255, 255, 255, 255));
    const auto drawn = system.texturedDraws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].name, "renderTextured"); // opaque white: untinted
    EXPECT_EQ(drawn[0].textured.size(), 12u);
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 1);
    EXPECT_EQ(font->textureLookups, lookups); // nothing was built again

    // Drops the recorded calls so that the next count covers only the draw that follows.
    system.calls.clear();
    // Alpha is not part of the cache key: 0, 255 and 100 share one entry, and alpha is applied
    // when the quads are drawn.
    draw("ab", Color(255, 255, 255, 100));
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    EXPECT_EQ(system.texturedDraws()[0].name, "renderTexturedTinted");
    EXPECT_EQ(system.texturedDraws()[0].color, Color(255, 255, 255, 100));
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 1);

    draw("ab", Color(0, 0, 255, 255)); // another colour is another layout
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 2);
    EXPECT_EQ(merok::renderer->getLinesCache().getEntryCount(), 0); // drawText keeps no lines
}

TEST_F(TextDrawTest, GlyphQuadsSitOnTheLineAndMoveUpByTheirOffset)
{
    const RenderText text = build("ab");
    ASSERT_EQ(text.text.size(), 1u);
    const auto& v = text.text[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    // 'a': pen 0, bearing 1; line height 12 and font height 10 centre the glyph one pixel down.
    EXPECT_FLOAT_EQ(v[0].x, 1);
    EXPECT_FLOAT_EQ(v[0].y, 1);
    // The opposite corner is 8 right and 10 below the first one: 1 + 8 = 9 and 1 + 10 = 11.
    EXPECT_FLOAT_EQ(v[4].x, 9);
    EXPECT_FLOAT_EQ(v[4].y, 11);
    EXPECT_FLOAT_EQ(v[4].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(v[4].v, 10.0f / 64);
    // 'b': pen 8, raised by its offset of 2.
    EXPECT_FLOAT_EQ(v[6].x, 8);
    // The centred top of 1 less the offset of 2 gives -1. The quad keeps its full height although
    // it starts above the rectangle.
    EXPECT_FLOAT_EQ(v[6].y, -1);
    EXPECT_FLOAT_EQ(v[6].u, 8.0f / 64);
}

TEST_F(TextDrawTest, ScaleTagCentresLargerGlyphsInTheLine)
{
    const RenderText text = build("[x:2]a", "test", Rectangle(0, 20, 200, 50));
    const auto& v = text.text[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    // y = 20 + (12 - 10) x 0.5 + (1 - 2) x 12 x 0.5 = 15 and the size doubled: the top quarter of the
    // glyph lies above the rectangle and is cut off.
    EXPECT_FLOAT_EQ(v[0].y, 20);
    EXPECT_FLOAT_EQ(v[4].y, 35);
    EXPECT_FLOAT_EQ(v[4].x - v[0].x, 16);
    // The quad would span 15 to 35, so 5 of its 20 rows are cut. At scale two these are 2.5 rows
    // of the atlas, and v has to move by the same share or the glyph would look squeezed.
    EXPECT_FLOAT_EQ(v[0].v, 2.5f / 64);
}

// The ":2" in the font name scales the glyphs, and border and shadow offsets scale with them. The
// checks compare against the text quad, so they hold wherever the line puts the glyph.
TEST_F(TextDrawTest, BorderCopiesLieTwiceTheOffsetAwayAtGlyphScaleTwo)
{
    const RenderText text = build("[b]a", "test:2");
    ASSERT_EQ(text.text.size(), 1u);
    ASSERT_EQ(text.border.size(), 1u);
    EXPECT_EQ(text.border[0].color, Color(0, 0, 0, 255));
    const auto& glyph = text.text[0].vertices;
    const auto& border = text.border[0].vertices;
    // Eight copies of one glyph at six vertices each.
    ASSERT_EQ(border.size(), 48u);
    // The copies in the order they are built: four corners, then four sides. Copy i starts at
    // vertex i * 6.
    const float moves[8][2] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}, {0, -2}, {-2, 0}, {2, 0}, {0, 2}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(border[i * 6].x - glyph[0].x, moves[i][0]) << i;
        EXPECT_FLOAT_EQ(border[i * 6].y - glyph[0].y, moves[i][1]) << i;
        // The copies sample the same part of the atlas as the glyph itself; only their position
        // differs.
        EXPECT_FLOAT_EQ(border[i * 6 + 4].u, glyph[4].u) << i;
    }

    merok::renderer->setShadowOffset(Vector2(3, 1));
    const RenderText shadowed = build("[s:red]a", "test:2");
    ASSERT_EQ(shadowed.shadow.size(), 1u);
    EXPECT_EQ(shadowed.shadow[0].color, Color(255, 0, 0, 255));
    // The shadow offset of (3, 1) doubles to (6, 2).
    EXPECT_FLOAT_EQ(shadowed.shadow[0].vertices[0].x - shadowed.text[0].vertices[0].x, 6);
    EXPECT_FLOAT_EQ(shadowed.shadow[0].vertices[0].y - shadowed.text[0].vertices[0].y, 2);
}

// Shadow, border and text are separate draws, so a later one covers an earlier one where they
// overlap. Only 'a' has a shadow (6 vertices, black by default), only 'b' a border (8 x 6 = 48),
// and both glyphs share one text draw (12).
TEST_F(TextDrawTest, ShadowDrawsFirstThenBorderThenText)
{
    draw("[s]a[/s][b:blue]b", Color(255, 255, 0, 255));
    const auto drawn = system.texturedDraws();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].color, Color(0, 0, 0, 255));
    EXPECT_EQ(drawn[0].textured.size(), 6u);
    EXPECT_EQ(drawn[1].color, Color(0, 0, 255, 255));
    EXPECT_EQ(drawn[1].textured.size(), 48u);
    EXPECT_EQ(drawn[2].name, "renderTexturedTinted");
    EXPECT_EQ(drawn[2].color, Color(255, 255, 0, 255));
    EXPECT_EQ(drawn[2].textured.size(), 12u);
}

// The two white glyphs end up in one sequence although a red one stands between them, giving two
// sequences instead of three. Sequences keep the order in which their colours first appear.
TEST_F(TextDrawTest, RunsOfOneColourOnOneAtlasMergeAcrossAnotherColour)
{
    const RenderText text = build("a[c:red]b[/c]a");
    ASSERT_EQ(text.text.size(), 2u);
    EXPECT_EQ(text.text[0].color, Color(255, 255, 255, 255));
    EXPECT_EQ(text.text[0].vertices.size(), 12u);
    EXPECT_EQ(text.text[1].color, Color(255, 0, 0, 255));
    EXPECT_EQ(text.text[1].vertices.size(), 6u);
    EXPECT_TRUE(text.shadow.empty());
    EXPECT_TRUE(text.border.empty());
}

TEST_F(TextDrawTest, GlyphsPartlyOutsideTheRectangleAreClippedWithTheirTextureCoordinates)
{
    // The line moves 4 left: 'a' starts at -3 and loses 3 of its 8 columns.
    const RenderText text = build("a", "test", Rectangle(0, 0, 200, 50), Vector2(4, 0));
    const auto& v = text.text[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_FLOAT_EQ(v[4].x, 5);
    EXPECT_FLOAT_EQ(v[0].u, 3.0f / 64);
    EXPECT_FLOAT_EQ(v[4].u, 8.0f / 64);

    // A rectangle 6 high cuts the glyph (1 .. 11) at 6, the clip growing by the raised glyph's offset.
    const RenderText low = build("b", "test", Rectangle(0, 0, 200, 6));
    const auto& w = low.text[0].vertices;
    ASSERT_EQ(w.size(), 6u);
    EXPECT_FLOAT_EQ(w[0].y, -1);
    EXPECT_FLOAT_EQ(w[4].y, 6);
    // From -1 down to 6 there are 7 of the 10 rows left, so v ends at 7/64.
    EXPECT_FLOAT_EQ(w[4].v, 7.0f / 64);
}

TEST_F(TextDrawTest, GlyphQuadsCoverOnlyTheInkedPartOfTheirCellsAndClipAsTheCellWould)
{
    // The cell lies at 0 .. 8 x 1 .. 11; its inked part at 1 .. 5 x 4 .. 10.
    const RenderText text = build("i");
    const auto& v = text.text[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].x, 1);
    EXPECT_FLOAT_EQ(v[0].y, 4);
    EXPECT_FLOAT_EQ(v[4].x, 5);
    EXPECT_FLOAT_EQ(v[4].y, 10);
    EXPECT_FLOAT_EQ(v[0].u, 33.0f / 64);
    EXPECT_FLOAT_EQ(v[0].v, 3.0f / 64);
    EXPECT_FLOAT_EQ(v[4].u, 37.0f / 64);
    EXPECT_FLOAT_EQ(v[4].v, 9.0f / 64);

    // A rectangle 6 high cuts the cell at 6, and with it the inked part.
    const RenderText low = build("i", "test", Rectangle(0, 0, 200, 6));
    const auto& w = low.text[0].vertices;
    ASSERT_EQ(w.size(), 6u);
    EXPECT_FLOAT_EQ(w[0].y, 4);
    EXPECT_FLOAT_EQ(w[4].y, 6);
    EXPECT_FLOAT_EQ(w[0].v, 3.0f / 64);
    // Only rows 4 and 5 of the screen remain, two of the six inked ones: 3 + 2 = 5.
    EXPECT_FLOAT_EQ(w[4].v, 5.0f / 64);

    // A line moved 2 left cuts the cell at 0: the inked part loses its first column.
    const RenderText left = build("i", "test", Rectangle(0, 0, 200, 50), Vector2(2, 0));
    const auto& x = left.text[0].vertices;
    ASSERT_EQ(x.size(), 6u);
    EXPECT_FLOAT_EQ(x[0].x, 0);
    EXPECT_FLOAT_EQ(x[4].x, 3);
    // The inked part would start at -2 + 1 = -1, so u moves on by one column from 33 to 34, while
    // the right edge at 3 keeps 37.
    EXPECT_FLOAT_EQ(x[0].u, 34.0f / 64);
    EXPECT_FLOAT_EQ(x[4].u, 37.0f / 64);
}

TEST_F(TextDrawTest, MissingGlyphsTakeNoSpaceAndUnresolvedFontsTakeSpaceButDrawNothing)
{
    // The two bytes are U+00E9 in UTF-8, which the font lacks. The literal is split because a hex
    // escape takes in every hex digit that follows, and 'a' is one.
    const RenderText missing = build("a\xC3\xA9" "a");
    ASSERT_EQ(missing.text[0].vertices.size(), 12u);
    EXPECT_FLOAT_EQ(missing.text[0].vertices[6].x, 9); // right after the first 'a'

    // Must exist before the build that logs the message.
    LogCapture log;
    const RenderText unresolved = build("[f:nope]a[/f]a");
    EXPECT_TRUE(log.contains("Font 'nope' does not exist!"));
    ASSERT_EQ(unresolved.text.size(), 1u);
    ASSERT_EQ(unresolved.text[0].vertices.size(), 6u);
    // The glyph in the unknown font still advances the pen by 8, so the second one lands at 8 + 1
    // = 9.
    EXPECT_FLOAT_EQ(unresolved.text[0].vertices[0].x, 9);
}

// Plants an altered line in the lines cache and checks that drawText uses it when its text cache
// has no entry.
TEST_F(TextDrawTest, LinesFromTheLinesCacheServeTheDrawing)
{
    merok::Renderer& r = *merok::renderer;
    yarray<merok::RenderLine> lines = r.makeRenderLines("test", "a", Alignment::Left, Alignment::Top,
                                                        Color(255, 255, 255, 255), Rectangle(0, 0, 200, 50),
                                                        Vector2(0, 0));
    ASSERT_EQ(lines.size(), 1u);
    // A fresh layout would put the glyph at x = 1. The moved word gives 100 + 1 = 101, which can
    // only come from the planted entry.
    lines[0].words[0].rect.x = 100;
    merok::LinesCache::Entry entry;
    entry.key.assign("a", "test", Rectangle(0, 0, 200, 50), int(Alignment::Left), int(Alignment::Top),
                     Color(255, 255, 255, 255), Vector2(0, 0));
    entry.value = lines;
    // makeRenderLines has already stored the unaltered lines under an equal key, so they have to
    // go first.
    r.getLinesCache().clear();
    r.getLinesCache().set(entry);

    // Alpha 128 still finds the entry stored with alpha 255.
    draw("a", Color(255, 255, 255, 128));
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    EXPECT_FLOAT_EQ(system.texturedDraws()[0].textured[0].x, 101);
}

TEST_F(TextDrawTest, ALostAtlasEmptiesTheCachesAndTheTextIsBuiltAgain)
{
    font->rebuildWhenLost = true;
    draw("ab");
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    tarvo::Texture* first = system.bound;
    ASSERT_NE(first, nullptr);

    system.unloadTextures();
    // Has to be checked before the next draw, during which the font replaces its atlas; after that
    // the pointer may dangle and is not followed again.
    EXPECT_FALSE(first->isLoaded());
    system.calls.clear();
    LogCapture log;
    draw("ab");
    EXPECT_TRUE(log.contains("Clearing 1 text cache entries..."));
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    // A new atlas was made (its address may be the old one's again, so the log tells).
    EXPECT_TRUE(log.contains("Creating texture: "));
    EXPECT_EQ(system.bound, font->getTextures()[0]);
    EXPECT_TRUE(system.bound->isLoaded());
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 1);
}

// A new text built after the loss makes the font replace (and delete) its lost atlas; the results
// cached before must not be drawn or checked with it afterwards.
TEST_F(TextDrawTest, ANewTextAfterALostAtlasLeavesNoCachedResultOnTheDeletedAtlas)
{
    font->rebuildWhenLost = true;
    draw("ab");
    draw("b");
    system.unloadTextures();

    system.calls.clear();
    // This text is not cached, so building it makes the font replace the atlas. The entries of
    // "ab" and "b" go, which leaves "ba" as the only one.
    draw("ba");
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    EXPECT_EQ(system.bound, font->getTextures()[0]);
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 1);

    system.calls.clear();
    // Would draw from the deleted atlas if its earlier entry had survived.
    draw("ab");
    ASSERT_EQ(system.texturedDraws().size(), 1u);
    EXPECT_EQ(system.bound, font->getTextures()[0]);
}

TEST_F(TextDrawTest, TheTextCacheEvictsTheOldestLayoutAtItsCapacity)
{
    merok::renderer->getTextCache().capacity = 2;
    draw("a");
    draw("b");
    draw("a"); // a lookup does not keep it
    // The third layout pushes out "a", the first one stored, although it was used after "b". With
    // eviction by last use, "b" would go instead and the lookups below would not grow.
    draw("ab");
    EXPECT_EQ(merok::renderer->getTextCache().getEntryCount(), 2);
    const int lookups = font->textureLookups;
    draw("a");
    EXPECT_GT(font->textureLookups, lookups); // built again
}

// Formatted lines, unformatted lines and line widths each have a cache of their own. Entries count
// single results, while hashes count buckets that may hold several.
TEST_F(TextDrawTest, LayoutEntryPointsFillTheirOwnCachesAndClearCacheCountsHashes)
{
    merok::Renderer& r = *merok::renderer;
    const Rectangle rect(0, 0, 200, 50);
    const auto lines = [&](const char* text, Color color, Alignment horizontal) {
        return r.makeRenderLines("test", text, horizontal, Alignment::Top, color, rect, Vector2(0, 0));
    };
    const yarray<merok::RenderLine> first = lines("ab", Color(255, 255, 255, 255), Alignment::Left);
    // Differs from the first call in alpha alone, so it is served from the same entry.
    const yarray<merok::RenderLine> again = lines("ab", Color(255, 255, 255, 7), Alignment::Left);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].text, first[0].text);
    EXPECT_EQ(r.getLinesCache().getEntryCount(), 1);
    // The alignment is compared in the key but does not enter the hash.
    lines("ab", Color(255, 255, 255, 255), Alignment::Right); // same bucket, second entry
    EXPECT_EQ(r.getLinesCache().getEntryCount(), 2);
    EXPECT_EQ(r.getLinesCache().getHashCount(), 1);

    const auto literal = r.makeRenderLinesUnformatted("test", "[c:red]a", Alignment::Left, Alignment::Top,
                                                      Color(255, 255, 255, 255), rect, Vector2(0, 0));
    EXPECT_EQ(r.getUnformattedLinesCache().getEntryCount(), 1);
    EXPECT_EQ(r.getLinesCache().getEntryCount(), 2);

    // The width is that of the widest line: "bab" advances 3 x 8 = 24, "ab" only 16. Lines are
    // cached one by one, so asking for "bab" alone adds no entry.
    EXPECT_FLOAT_EQ(r.getTextWidth("test", "ab\nbab"), 24);
    EXPECT_EQ(r.getLineCalculationCache().getEntryCount(), 2);
    EXPECT_FLOAT_EQ(r.getTextWidth("test", "bab"), 24);
    EXPECT_EQ(r.getLineCalculationCache().getEntryCount(), 2);
    EXPECT_FLOAT_EQ(r.getTextWidth("test", "[x:2]bab"), 48); // the tags are part of the key
    EXPECT_EQ(r.getLineCalculationCache().getEntryCount(), 3);
    // "bab" with and without the scale tag share a hash, so three entries lie in two buckets.
    EXPECT_EQ(r.getLineCalculationCache().getHashCount(), 2);

    LogCapture log;
    r.clearCache();
    // Two entries are held, but both are under one hash, and the message counts hashes.
    EXPECT_TRUE(log.contains("Clearing 1 lines cache entries..."));
    EXPECT_TRUE(log.contains("Clearing 1 unformatted lines cache entries..."));
    EXPECT_TRUE(log.contains("Clearing 2 line calculation cache entries..."));  // distinct hashes
    // Nothing was drawn, so the text cache is empty and gets no message.
    EXPECT_FALSE(log.contains("text cache entries"));
    EXPECT_EQ(r.getLinesCache().getEntryCount(), 0);
}
