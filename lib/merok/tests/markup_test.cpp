/*
 * Checks how bracketed tags in a text become a list of positioned FormatTag records, and how that
 * list then steers the renderer's drawing state. A table runs parseFormatTags directly, and a
 * second test shows the font and colour entries put in front of the parsed ones. DrawingStateTest
 * follows the order that drawing needs: prepare the text, reset the state with the tags, apply the
 * tags at each character, then read the state. Captured warnings show which input was refused.
 */
#include "layouttesting.h"

#include <sstream>

using layouttesting::LayoutTest;
using merok::FormatTag;
using merok::TextEffect;

namespace {

// A tag list written as "kind:data@start" items separated by spaces.
std::string describe(const yarray<FormatTag>& tags)
{
    std::ostringstream out;
    // tellp() is still 0 before the first write, so the first item gets no leading space and an
    // empty list gives an empty string.
    for (const FormatTag& tag : tags)
        out << (out.tellp() ? " " : "") << tag.kind << ":" << tag.data << "@" << tag.start;
    return out.str();
}

struct ParseCase {
    const char* text;
    const char* stripped;
    // Starts are byte offsets in the stripped text, not in the input: a closing tag after the two
    // bytes of \xC3\xA9 is recorded as 8:@2.
    const char* tags;
    const char* warning; // "" when none
};

// A closing tag must match the innermost open one: in [c:red][b]x[/c] that is b, so [/c] stays in
// the text and is warned about. Unknown names such as [q] stay too, but silently. Between [-] and
// [/-] tags are plain text, so in the fourth row z lands at byte 9, after x, the seven bytes of
// [c:red] and y.
const ParseCase parseCases[] = {
    {"plain text", "plain text", "", ""},
    {"a[]b", "a[b", "", ""},
    {"[]]", "[]", "", ""},
    {"[-]x[c:red]y[/-]z", "x[c:red]yz", "7:@0 8:@9", ""},
    {"[-]a[/b]c", "a[/b]c", "7:@0", ""},
    {"[c:red]a[/b]", "a[/b]", "2:red@0", "Closing tag that was not opened ('[/b]' in '[c:red]a[/b]')!"},
    {"a[/c]", "a[/c]", "", "Closing tag that was not opened ('[/c]' in 'a[/c]')!"},
    {"[/]x", "[/]x", "", "Closing tag that was not opened ('[/]]' in '[/]x')!"},
    {"[c:red]a[c:blue]b[/c]c[/c]d", "abcd", "2:red@0 2:blue@1 8:@2 8:@3", ""},
    {"[f:DejaVu:1.5]x[/f]", "x", "1:DejaVu:1.5@0 8:@1", ""},
    {"[x:2]ab", "ab", "3:2@0", ""},
    {"[n][s][b]x", "x", "4:@0 5:@0 6:@0", ""},
    {"[s:red]a[b:FF0000]b", "ab", "5:red@0 6:FF0000@1", ""},
    {"[bx]a", "a", "6:@0", ""},
    {"[b:]a", "a", "6:@0", ""},
    {"[c=00FF00]a", "a", "2:00FF00@0", ""},
    {"[c:r\xC3\xA9]\xC3\xA9[/c]", "\xC3\xA9", "2:r\xC3\xA9@0 8:@2", ""},
    {"[q]x[C:red]", "[q]x[C:red]", "", ""},
    {"a[c:red", "a[c:red", "", ""},
    {"[c:red][b]x[/c]", "x[/c]", "2:red@0 6:@0", "Closing tag that was not opened ('[/c]' in '[c:red][b]x[/c]')!"},
    {"[[c:red]]", "[[c:red]]", "", ""},
    {"[-][a[/-]b", "[a[/-]b", "7:@0", ""},
    {"[-]unclosed [c:red]", "unclosed [c:red]", "7:@0", ""},
    {"[c:red]x[/c][/c]", "x[/c]", "2:red@0 8:@1", "Closing tag that was not opened ('[/c]' in '[c:red]x[/c][/c]')!"},
};

} // namespace

TEST_F(LayoutTest, ParseFormatTags_StripsTagsAndRecordsWhereTheyTakeEffect)
{
    for (const ParseCase& c : parseCases) {
        SCOPED_TRACE(c.text);
        // The capture spans the whole test, so without this an earlier row's warning would fail
        // the later rows.
        log->clear();
        yarray<FormatTag> tags;
        EXPECT_EQ(merok::Renderer::parseFormatTags(c.text, tags), c.stripped);
        EXPECT_EQ(describe(tags), c.tags);
        if (*c.warning)
            EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(warnings().empty());
    }
}

TEST_F(LayoutTest, PrepareFormatting_PutsTheFontThenTheColourFirst)
{
    ystr text = "a[x:2]b";
    const yarray<FormatTag> tags = renderer().prepareFormatting("DejaVu", text, tarvo::Color(1, 2, 0xAB, 4));
    EXPECT_EQ(text, "ab");
    // The colour is written as eight hex digits in the order red, green, blue, alpha. The scale
    // tag starts at 1 because only "a" precedes it.
    EXPECT_EQ(describe(tags), "1:DejaVu@0 2:0102AB04@0 3:2@1");

    EXPECT_EQ(describe(renderer().prepareFormattingUnformatted("f", tarvo::Color())), "1:f@0 2:FFFFFFFF@0");

    // The font-only variant adds no colour entry but still strips the text in place, and an empty
    // font name still yields a font entry.
    ystr measured = "[c:red]a";
    EXPECT_EQ(describe(renderer().prepareFormattingFontOnly("", measured)), "1:@0 2:red@0");
    EXPECT_EQ(measured, "a");
}

namespace {

// A snapshot taken after the tags of one character are applied; it holds copies, so later tags do
// not alter it.
struct DrawnCharacter {
    std::string color;
    TextEffect effect;
    std::string shadow;
    std::string border;
    float glyphScale;
};

} // namespace

class DrawingStateTest : public LayoutTest {
protected:
    // Walks a text as drawing does and records the state in force at each character.
    std::vector<DrawnCharacter> walk(const ystr& text, const tarvo::Color& color = tarvo::Color(10, 20, 30, 40))
    {
        // prepareFormatting strips its text argument in place, so it gets a copy.
        ystr stripped = text;
        tags = renderer().prepareFormatting("DejaVu", stripped, color);
        renderer().resetFormatting(tags);
        std::vector<DrawnCharacter> result;
        // The index stops at the last byte, so a tag starting at the text's end is not reached.
        // That is why the tests put a letter after each closing tag.
        for (int i = 0; i < static_cast<int>(stripped.size()); ++i) {
            renderer().applyFormatTags(i, static_cast<unsigned char>(stripped[i]));
            const merok::FormattingState& s = renderer().getFormatting();
            result.push_back({s.textColor.hex(), s.effect, s.shadowColor.hex(), s.borderColor.hex(), s.glyphScale});
        }
        return result;
    }
    yarray<FormatTag> tags;
};

TEST_F(DrawingStateTest, ColourTagsNestAndCloseBackToTheDrawColour)
{
    const auto drawn = walk("[c:red]a[c:blue]b[/c]c[/c]d");
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].color, "FF0000FF");
    EXPECT_EQ(drawn[1].color, "0000FFFF");
    EXPECT_EQ(drawn[2].color, "FF0000FF");
    // With both tags closed, the draw colour 10, 20, 30, 40 is back.
    EXPECT_EQ(drawn[3].color, "0A141E28");
}

TEST_F(DrawingStateTest, ColoursResolveByNameOrHexDigitsOnly)
{
    const struct {
        const char* tag;
        const char* color;
        const char* warning;
    } cases[] = {
        {"[c:light_aqua]", "7FBFFFFF", ""},
        {"[c:12ab3C]", "12AB3CFF", ""},
        {"[c:12345678]", "12345678", ""},
        {"[c:0xFF0000]", "FFFFFFFF", "Color '0xFF0000' does not exist!"},
        {"[c:nonsense]", "FFFFFFFF", "Color 'nonsense' does not exist!"},
        {"[c:12345G]", "FFFFFFFF", "Color '12345G' does not exist!"},
        {"[c:]", "FFFFFFFF", "Color '' does not exist!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        log->clear();
        // The tag is stripped, so the "x" supplies the one character whose state can be read.
        const auto drawn = walk(ystr(c.tag) + "x", tarvo::Color());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].color, c.color);
        if (*c.warning)
            EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
        else
            EXPECT_TRUE(warnings().empty());
    }
}

TEST_F(DrawingStateTest, EffectTagsSaveAndRestoreTheEffectWithItsColours)
{
    // The nesting has to unwind in steps: c gets the red shadow back after [n] closes, and g gets
    // the black border back after the blue one closes.
    const auto drawn = walk("[s:red]a[n]b[/n]c[/s]d[b]e[b:blue]f[/b]g[/b]h[s:bad]i");
    ASSERT_EQ(drawn.size(), 9u);
    const TextEffect expected[] = {TextEffect::Shadow, TextEffect::None,   TextEffect::Shadow,
                                   TextEffect::None,   TextEffect::Border, TextEffect::Border,
                                   TextEffect::Border, TextEffect::None,   TextEffect::Shadow};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(drawn[i].effect, expected[i]) << "character " << i;
    EXPECT_EQ(drawn[0].shadow, "FF0000FF");
    EXPECT_EQ(drawn[2].shadow, "FF0000FF");
    EXPECT_EQ(drawn[3].shadow, "000000FF");
    EXPECT_EQ(drawn[4].border, "000000FF");
    EXPECT_EQ(drawn[5].border, "0000FFFF");
    EXPECT_EQ(drawn[6].border, "000000FF");
    EXPECT_EQ(drawn[8].shadow, "000000FF"); // a bad colour keeps the renderer's shadow colour
    EXPECT_EQ(warnings(), std::vector<std::string>{"Color 'bad' does not exist!"});
}

TEST_F(DrawingStateTest, ScaleAndFontTagsSetTheGlyphScaleAndTheAtlas)
{
    // Scales multiply: c is drawn at 2 x 1.5 = 3, and closing the font tag returns d to 2. A scale
    // that is not a number counts as 0.
    const auto drawn = walk("a[x:2]b[f:DejaVu:1.5]c[/f]d[/x]e[x:junk]f");
    ASSERT_EQ(drawn.size(), 6u);
    const float expected[] = {1.0f, 2.0f, 3.0f, 2.0f, 1.0f, 0.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(drawn[i].glyphScale, expected[i]) << "character " << i;
    EXPECT_EQ(renderer().getFormatting().texture, font->getTexture('f'));
    EXPECT_NE(renderer().getFormatting().texture, nullptr);
}
