/*
 * Checks text layout at three levels: cutting text into words, placing words on lines inside a
 * rectangle, and measuring widths and heights. Expected positions are mostly worked out from the
 * loaded font's own metrics, through helpers such as advances, fullWidth and def, instead of fixed
 * pixel values. The word tests call makeRenderWords through wordsOf; the line tests mostly go
 * through layout, which also takes formatting tags. Where text is cut short or a font is unknown,
 * the logged warnings are compared as well.
 */
#include "layouttesting.h"

#include "yktypes/numeric.h"

#include <random>

using layouttesting::LayoutTest;
using merok::Alignment;
using merok::FormatTag;
using merok::RenderLine;
using merok::RenderWord;
using Words = std::vector<std::string>;

namespace {

// Words of a stripped text laid out with the default font only.
yarray<RenderWord> wordsOf(const ystr& text, float maxWidth, float x = 0.0f, float y = 0.0f)
{
    // The tags are prepared without seeing the text, so brackets in it remain ordinary characters.
    const yarray<FormatTag> tags = merok::renderer->prepareFormattingUnformatted("DejaVu", tarvo::Color());
    return merok::renderer->makeRenderWords(text, tags, x, y, maxWidth);
}

// Words always cover the text from its start, each one beginning where the previous one ended.
void expectContiguous(const ystr& text, const yarray<RenderWord>& words)
{
    int at = 0;
    for (const RenderWord& word : words) {
        // A failed ASSERT leaves only this helper, not the test that called it. The end of the
        // text is deliberately not checked here, since layout may stop early when a character does
        // not fit.
        ASSERT_EQ(word.start, at);
        ASSERT_EQ(word.text, text.substr(word.start, word.count));
        // Advances are counted per character, not per byte: a two-byte U+00E9 has one. A newline
        // word has none.
        ASSERT_EQ(static_cast<int>(word.charAdvances.size()), word.text == "\n" ? 0 : word.text.utf8Size());
        at += word.count;
    }
}

} // namespace

// ---- Words ----

TEST_F(LayoutTest, Words_AlternateSpaceRunsAndOtherRunsWithTheirMeasures)
{
    const yarray<RenderWord> words = wordsOf("one  two\nx", 1000.0f, 5.0f, 7.0f);
    ASSERT_EQ(texts(words), (Words{"one", "  ", "two", "\n", "x"}));
    expectContiguous("one  two\nx", words);

    const RenderWord& one = words[0];
    EXPECT_FLOAT_EQ(one.rect.x, 5.0f);
    EXPECT_FLOAT_EQ(one.rect.y, 7.0f);
    EXPECT_FLOAT_EQ(one.rect.w, advances("one"));
    EXPECT_FLOAT_EQ(one.rect.h, 0.0f);
    // rect.w is the sum of the advances and decides where a following word starts; fullWidth is at
    // least as large and is what the last word of a line takes up.
    EXPECT_FLOAT_EQ(one.fullWidth, fullWidth("one"));
    EXPECT_GE(one.fullWidth, one.rect.w);
    EXPECT_EQ(one.spaces, 0);
    ASSERT_EQ(one.charAdvances.size(), 3u);
    EXPECT_FLOAT_EQ(one.charAdvances[1], def('n').advance);

    EXPECT_EQ(words[1].spaces, 2);
    EXPECT_FLOAT_EQ(words[1].rect.w, 2 * def(' ').advance);
    EXPECT_EQ(words[3].count, 1);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LayoutTest, Words_ALongWordIsCutIntoPiecesThatFit)
{
    // Three m fit and four do not, so the eight are cut 3 + 3 + 2. The space and the last m remain
    // words of their own.
    const float width = threeEms();
    const yarray<RenderWord> words = wordsOf("mmmmmmmm m", width);
    EXPECT_EQ(texts(words), (Words{"mmm", "mmm", "mm", " ", "m"}));
    // The full width has to fit, not just the advances, because any piece may end up last on its
    // line.
    for (const RenderWord& word : words)
        EXPECT_LE(word.fullWidth, width);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(LayoutTest, Words_ACharacterWiderThanTheRectangleEndsTheText)
{
    // One i fits with half a pixel to spare, so "ii" is cut in two. W does not fit even on its
    // own: the text ends in front of it, the final " ii" is lost too, and the single warning
    // quotes the whole text.
    const float width = fullWidth("i") + 0.5f;
    // Guards the premise: with a font whose W fitted this width, the test would prove nothing.
    ASSERT_LT(width, fullWidth("W"));
    const yarray<RenderWord> words = wordsOf("ii iW ii", width);
    EXPECT_EQ(texts(words), (Words{"i", "i", " ", "i"}));
    EXPECT_EQ(warnings(), Words{"String does not fit in rect: ii iW ii"});
}

TEST_F(LayoutTest, Words_AZeroByteEndsTheText)
{
    // The explicit length keeps the zero byte and "cd" in the string; without it the literal would
    // end at "ab". The warning likewise quotes only the part before the zero.
    const ystr text("ab\0cd", 5);
    const yarray<RenderWord> words = wordsOf(text, 1000.0f);
    EXPECT_EQ(texts(words), Words{"ab"});
    EXPECT_EQ(warnings(), Words{"Text 'ab' has \\0 character before the actual end!"});
}

// A space that no rectangle holds must neither stall word building nor lose the rest of the text.
TEST_F(LayoutTest, Words_ASpaceWiderThanTheRectangleBecomesAWordOfItsOwn)
{
    // DejaVu has no ideographs: U+65E5 takes no room, so only the spaces are too wide.
    const ystr ri = "\xE6\x97\xA5";
    const ystr text = ri + " " + ri + ri + "  " + ri;
    // One pixel less than a space's advance. The double space would normally be one word; here
    // each space becomes its own, and the text after it is still reached.
    const yarray<RenderWord> words = wordsOf(text, def(' ').advance - 1.0f);
    EXPECT_EQ(texts(words), (Words{ri, " ", ri + ri, " ", " ", ri}));
    expectContiguous(text, words);
    EXPECT_TRUE(warnings().empty());

    // With no room at all, a leading space still moves on and the first other character ends the text.
    EXPECT_EQ(texts(wordsOf("  a", 0.0f)), (Words{" ", " "}));
    EXPECT_EQ(texts(wordsOf(" a", -5.0f)), Words{" "});
}

TEST_F(LayoutTest, Words_ClosingPunctuationEndsAWordOfTwoOrMoreCharacters)
{
    // U+3001 (ideographic comma) and U+FF01 (fullwidth exclamation mark) are closing punctuation.
    const ystr comma = "\xE3\x80\x81";
    const ystr bang = "\xEF\xBC\x81";
    // The comma is the second character of its word and closes it, so b starts a new one.
    EXPECT_EQ(texts(wordsOf("a" + comma + "b", 1000.0f)), (Words{"a" + comma, "b"}));
    // As the first character of a word the comma closes nothing, and b joins it.
    EXPECT_EQ(texts(wordsOf(comma + "b", 1000.0f)), (Words{comma + "b"}));
    // The first mark closes "ab"; the second opens the next word, where it is the first character
    // and cannot close it.
    EXPECT_EQ(texts(wordsOf("ab" + bang + bang + "c", 1000.0f)), (Words{"ab" + bang, bang + "c"}));
}

TEST_F(LayoutTest, Words_IdeographWordsHoldOneIdeographAndItsClosingPunctuation)
{
    const ystr ri = "\xE6\x97\xA5", ben = "\xE6\x9C\xAC", yu = "\xE8\xAA\x9E"; // U+65E5, U+672C, U+8A9E
    const ystr stop = "\xE3\x80\x82";                                          // U+3002
    const ystr kana = "\xE3\x81\x82";                                          // U+3042
    const ystr text = ri + ben + stop + yu + "ab" + kana + stop + stop;

    // By default ideographs run together like letters, and only a stop cuts them. The last stop is
    // left alone because the one before it already closed the word.
    EXPECT_EQ(texts(wordsOf(text, 1000.0f)), (Words{ri + ben + stop, yu + "ab" + kana + stop, stop}));
    renderer().setUseIdeographWords(true);
    // Now each ideograph starts a new word and takes a following stop with it. The kana is not
    // treated as an ideograph: it stays with "ab", and both stops stay with them.
    EXPECT_EQ(texts(wordsOf(text, 1000.0f)), (Words{ri, ben + stop, yu, "ab" + kana + stop + stop}));
}

// Any text in any width ends, and its words are the text's prefix in order.
TEST_F(LayoutTest, Words_AlwaysMakeProgress)
{
    // The three bytes E6 97 A5 make U+65E5 when they happen to fall in a row and broken sequences
    // otherwise; C3 is a lead byte whose continuation is often missing. Spaces are listed twice to
    // make runs of them more common.
    const char alphabet[] = {' ', ' ', 'a', 'W', '.', '\n', '[', ']', 'x', '\xE6', '\x97', '\xA5', '\xC3'};
    // A fixed seed makes every run test the same 300 texts, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        ystr text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % sizeof(alphabet)];
        // Widths run from -5 to 34, which covers negative, zero and very narrow rectangles.
        const float width = static_cast<float>(random() % 40) - 5.0f;
        SCOPED_TRACE(::testing::Message() << "'" << text << "' in " << width);
        const yarray<RenderWord> words = wordsOf(text, width);
        expectContiguous(text, words);
        // The lines are not inspected: what counts is that the call returns for wrapped, justified
        // and unwrapped text alike, here with an empty font name.
        for (Alignment h : {Alignment::LeftWrapped, Alignment::Justified, Alignment::Center})
            renderer().buildRenderLines(text, merok::renderer->prepareFormattingUnformatted("", tarvo::Color()), h,
                                        Alignment::Center, vtypes::Rectangle(0, 0, width, 30), {});
    }
}

// ---- Lines ----

TEST_F(LayoutTest, Lines_WrapWordsAndDropTheSpacesAtTheBreaks)
{
    // One pixel too narrow for "one two", so the line has to break after "one".
    const float width = fullWidth("one two") - 1.0f;
    const yarray<RenderLine> lines =
        layout("one two three", Alignment::LeftWrapped, Alignment::Top, vtypes::Rectangle(10, 20, width, 200));
    ASSERT_EQ(texts(lines), (Words{"one", "two", "three"}));

    const float lineHeight = font->getLineHeight();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RenderLine& line = lines[i];
        EXPECT_FLOAT_EQ(line.rect.x, 10.0f);
        // Lines advance by the line height, while each line's own rectangle is as tall as the
        // font's height; the two are separate metrics.
        EXPECT_FLOAT_EQ(line.rect.y, 20.0f + i * lineHeight);
        EXPECT_FLOAT_EQ(line.rect.h, font->getHeight());
        EXPECT_FLOAT_EQ(line.rect.w, fullWidth(line.text));
        // Only a newline terminates a line; one broken by wrapping is not marked.
        EXPECT_FALSE(line.terminated);
        EXPECT_EQ(line.spaces, 0);
        ASSERT_EQ(line.words.size(), 1u);
        EXPECT_FLOAT_EQ(line.words[0].rect.y, line.rect.y);
    }
    // A line's bytes include the space run that was dropped behind its word.
    EXPECT_EQ(lines[0].start, 0);
    // "one" and its space make 4 bytes, so "two" starts at 4 and, by the same count, "three" at 8.
    // No space follows "three", which leaves its count at 5.
    EXPECT_EQ(lines[0].count, 4);
    EXPECT_EQ(lines[1].start, 4);
    EXPECT_EQ(lines[2].start, 8);
    EXPECT_EQ(lines[2].count, 5);
}

TEST_F(LayoutTest, Lines_PlaceWordsSideBySideWithTheLastOneAtItsFullWidth)
{
    const yarray<RenderLine> lines =
        layout("ab cd", Alignment::Left, Alignment::Top, vtypes::Rectangle(3, 0, 500, 100));
    ASSERT_EQ(lines.size(), 1u);
    const RenderLine& line = lines[0];
    ASSERT_EQ(texts(line.words), (Words{"ab", " ", "cd"}));
    EXPECT_FLOAT_EQ(line.words[0].rect.x, 3.0f);
    EXPECT_FLOAT_EQ(line.words[1].rect.x, 3.0f + advances("ab"));
    EXPECT_FLOAT_EQ(line.words[2].rect.x, 3.0f + advances("ab "));
    // Only the last word is widened to its full width; those before it keep their advances, or the
    // words after them would be pushed aside.
    EXPECT_FLOAT_EQ(line.words[2].rect.w, fullWidth("cd"));
    EXPECT_FLOAT_EQ(line.rect.w, advances("ab ") + fullWidth("cd"));
    EXPECT_EQ(line.spaces, 1);
    EXPECT_EQ(line.count, 5);
}

TEST_F(LayoutTest, Lines_NewlinesEndLinesAndAreCountedAsTerminated)
{
    const yarray<RenderLine> lines =
        layout("a\n\nb\n", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 500, 500));
    // The newlines are bytes 1, 2 and 4. The empty line starts at 2 with no bytes, and the final
    // newline terminates "b" without opening a fourth line.
    ASSERT_EQ(texts(lines), (Words{"a", "", "b"}));
    EXPECT_TRUE(lines[0].terminated);
    EXPECT_TRUE(lines[1].terminated);
    EXPECT_TRUE(lines[2].terminated);
    EXPECT_EQ(lines[1].start, 2);
    EXPECT_EQ(lines[1].count, 0);
    EXPECT_FLOAT_EQ(lines[2].rect.y, 2 * font->getLineHeight());

    EXPECT_TRUE(layout("", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 500, 500)).empty());
}

TEST_F(LayoutTest, Lines_AlignHorizontallyWithTheOffset)
{
    const vtypes::Rectangle rect(10, 0, 200, 100);
    const vtypes::Vector2 offset(4, 0);
    const float L = fullWidth("hello");
    // The offset is subtracted, as for a scrolled view. With L = 40, left gives 10 - 4 = 6, centre
    // 10 + 80 - 4 = 86 and right 10 + 200 - 4 - 40 = 166.
    const struct {
        Alignment horizontal;
        float x;
    } cases[] = {
        {Alignment::Left, 10 - 4},
        {Alignment::LeftWrapped, 10 - 4},
        {Alignment::Center, 10 + (200 - L) * 0.5f - 4},
        {Alignment::CenterWrapped, 10 + (200 - L) * 0.5f - 4},
        {Alignment::Right, 10 + 200 - 4 - L},
        {Alignment::RightWrapped, 10 + 200 - 4 - L},
        {Alignment::Justified, 10 - 4}, // a last line is not stretched
        {Alignment::Top, 10},           // the vertical values leave lines where they are
        {Alignment::Bottom, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.horizontal));
        const yarray<RenderLine> lines = layout("hello", c.horizontal, Alignment::Top, rect, offset);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FLOAT_EQ(lines[0].rect.x, c.x);
        EXPECT_FLOAT_EQ(lines[0].words[0].rect.x, c.x);
    }
}

TEST_F(LayoutTest, Lines_AlignVerticallyCountingATrailingNewline)
{
    const vtypes::Rectangle rect(0, 100, 300, 200);
    const float lh = font->getLineHeight();
    const float d = font->getDescender();
    // A descender of zero would hide whether the formulas below take it into account.
    ASSERT_GT(d, 0.0f);
    // With a line height of 20 and a descender of 5, two lines centred start at 100 - ((40 - 200 +
    // 5) / 2 + 3) = 174.5, and at the bottom at 100 - (40 - 200 + 5 + 3) = 252. The trailing
    // newline counts as a third line and moves the centred start up to 164.5.
    const struct {
        const char* text;
        Alignment vertical;
        float y;
    } cases[] = {
        {"a\nb", Alignment::Top, 100 - 3},
        {"a\nb", Alignment::Center, 100 - ((2 * lh - 200 + d) * 0.5f + 3)},
        {"a\nb\n", Alignment::Center, 100 - ((3 * lh - 200 + d) * 0.5f + 3)},
        {"a\nb", Alignment::Bottom, 100 - (2 * lh - 200 + d + 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const yarray<RenderLine> lines = layout(c.text, Alignment::Left, c.vertical, rect, vtypes::Vector2(0, 3));
        // The trailing newline adds height but no line to the result.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FLOAT_EQ(lines[0].rect.y, c.y);
        EXPECT_FLOAT_EQ(lines[1].rect.y, c.y + lh);
        EXPECT_FLOAT_EQ(lines[1].words[0].rect.y, c.y + lh);
    }
}

TEST_F(LayoutTest, Lines_OutsideTheRectangleAreDropped)
{
    const float lh = font->getLineHeight();
    // Room for two lines: the third lies below the rectangle.
    yarray<RenderLine> lines =
        layout("a\nb\nc", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 100, 2 * lh));
    // The third line would start at 2 * lh, exactly on the lower edge, and that already counts as
    // outside.
    EXPECT_EQ(texts(lines), (Words{"a", "b"}));
    // Scrolled up by one line, the first one leaves instead.
    lines = layout("a\nb\nc", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 100, 2 * lh),
                   vtypes::Vector2(0, lh));
    EXPECT_EQ(texts(lines), (Words{"b", "c"}));
    // Empty lines (no width) always stay.
    lines = layout("\n\nc", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 100, lh),
                   vtypes::Vector2(0, 2 * lh));
    // The empty lines lie at -2 * lh and -lh, above the rectangle, yet both are kept; "c" lands at
    // 0.
    EXPECT_EQ(texts(lines), (Words{"", "", "c"}));
}

TEST_F(LayoutTest, Lines_JustifiedSpreadsSpacesAndLeavesTheLastLine)
{
    const float W = 300.0f;
    const vtypes::Rectangle rect(5, 0, W, 200);
    // "aa bb  cc" fits the first line; "dd" wraps to a second one.
    const ystr text = ystr("aa bb  cc ") + ystr(std::string(20, 'd'));
    const yarray<RenderLine> lines = layout(text, Alignment::Justified, Alignment::Top, rect, vtypes::Vector2(2, 0));
    ASSERT_EQ(lines.size(), 2u);
    const RenderLine& first = lines[0];
    EXPECT_EQ(first.text, "aa bb  cc");
    EXPECT_EQ(first.spaces, 3);
    // A stretched line keeps no words for its spaces. They survive in the spaces count and in the
    // gaps between the words.
    ASSERT_EQ(texts(first.words), (Words{"aa", "bb", "cc"}));

    const float solid = advances("aabb") + fullWidth("cc");
    // The room left after the solid words is shared by three spaces. With 90 pixels of solid text
    // each gets 210 / 3 = 70.
    const float spacing = (W - solid) / 3;
    const float space = def(' ').advance;
    // A word moves by the extra width of all the spaces before it, rounded once for the sum. With
    // a spacing of 70 and a natural space of 5, bb moves by 65 and cc by 195.
    const float bbX = 5 + advances("aa ") + static_cast<float>(yktypes::roundToInt(spacing - space)) - 2;
    const float ccX = 5 + advances("aa bb  ") + static_cast<float>(yktypes::roundToInt(3 * spacing - 3 * space)) - 2;
    EXPECT_FLOAT_EQ(first.words[0].rect.x, 5 - 2);
    EXPECT_FLOAT_EQ(first.words[1].rect.x, bbX);
    EXPECT_FLOAT_EQ(first.words[2].rect.x, ccX);
    // The two spaces between bb and cc widen to twice the spacing.
    EXPECT_NEAR(ccX - (bbX + advances("bb")), 2 * spacing, 1.0f);
    // The right edge of the line meets the rectangle's, shifted by the offset; the tolerance of
    // one pixel allows for the rounding.
    EXPECT_NEAR(first.words[2].rect.x + first.words[2].rect.w, 5 + W - 2, 1.0f);
    EXPECT_FLOAT_EQ(first.rect.x, 5 - 2);
    // The line's own width stays the natural one: stretching moves the words, not this value.
    EXPECT_FLOAT_EQ(first.rect.w, advances("aa bb  ") + fullWidth("cc"));

    EXPECT_FLOAT_EQ(lines[1].rect.x, 5 - 2);
}

TEST_F(LayoutTest, Lines_JustifiedLineWithoutSpacesIsCentred)
{
    const float width = threeEms();
    const yarray<RenderLine> lines =
        layout("mmmmm", Alignment::Justified, Alignment::Top, vtypes::Rectangle(0, 0, width, 200));
    ASSERT_EQ(texts(lines), (Words{"mmm", "mm"}));
    // With no space to widen, the wrapped line is centred instead; the last line keeps the left
    // edge.
    EXPECT_FLOAT_EQ(lines[0].rect.x, (width - fullWidth("mmm")) * 0.5f);
    EXPECT_FLOAT_EQ(lines[1].rect.x, 0.0f);
}

TEST_F(LayoutTest, Lines_AWordWiderThanAWrappedRectangleTakesOnePiecePerLine)
{
    const float width = threeEms();
    const yarray<RenderLine> lines =
        layout("ab mmmmmmm", Alignment::LeftWrapped, Alignment::Top, vtypes::Rectangle(0, 0, width, 500));
    // The seven m are cut 3 + 3 + 1. The space behind "ab" is dropped at the break and leaves no
    // empty line.
    EXPECT_EQ(texts(lines), (Words{"ab", "mmm", "mmm", "m"}));
}

TEST_F(LayoutTest, Lines_NarrowRectanglesNeverStall)
{
    // Ideographs take no room in DejaVu; each space is wider than the rectangle and sits on a line of
    // its own, which wrapping then empties.
    const ystr ri = "\xE6\x97\xA5";
    const ystr text = ri + " " + ri + "  " + ri;
    const float narrow = def(' ').advance - 1.0f;
    // The line that held only a space loses it and stays as an empty line, so the double space
    // leaves two.
    EXPECT_EQ(texts(layout(text, Alignment::LeftWrapped, Alignment::Top, vtypes::Rectangle(0, 0, narrow, 500))),
              (Words{ri, "", ri, "", "", ri}));
    // Without wrapping, the same pieces are joined again on one line, however far it runs past the
    // rectangle.
    EXPECT_EQ(texts(layout(text, Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, narrow, 500))),
              (Words{ri + " " + ri + "  " + ri}));

    // The smallest width is positive but narrower than any visible glyph, so a check for zero or
    // less alone would not catch it.
    for (float width : {0.0f, 0.5f, narrow, -10.0f, 1e-30f}) {
        SCOPED_TRACE(width);
        for (Alignment h : {Alignment::LeftWrapped, Alignment::Justified, Alignment::Right}) {
            const yarray<RenderLine> lines =
                layout("   . [x:0] . \n x", h, Alignment::Center, vtypes::Rectangle(0, 0, width, 50));
            // The text without its tag has 11 characters, so the bound allows about one line for
            // each. A layout that kept producing lines would exceed it or never return.
            EXPECT_LE(lines.size(), 12u);
        }
    }
}

TEST_F(LayoutTest, Lines_ScaleTagWidensGlyphsButKeepsTheLineHeight)
{
    const yarray<RenderLine> lines =
        layout("a[x:2]bb[/x]\nc", Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 500, 500));
    ASSERT_EQ(lines.size(), 2u);
    // The tags are stripped before words are cut, so "abb" stays one word and index 1 is the first
    // b.
    ASSERT_EQ(lines[0].words.size(), 1u);
    const RenderWord& word = lines[0].words[0];
    EXPECT_FLOAT_EQ(word.charAdvances[0], def('a').advance);
    EXPECT_FLOAT_EQ(word.charAdvances[1], 2 * def('b').advance);
    EXPECT_FLOAT_EQ(lines[0].rect.h, font->getHeight());
    // Doubled glyphs do not push the next line down; it starts one ordinary line height below.
    EXPECT_FLOAT_EQ(lines[1].rect.y, font->getLineHeight());
}

TEST_F(LayoutTest, Lines_FontScaleFromTheNameSetsTheMetrics)
{
    // The number after the colon scales everything the font measures: height, line height and
    // advances.
    const yarray<RenderLine> lines = renderer().makeRenderLines(
        "DejaVu:1.5", "a\nb", Alignment::Left, Alignment::Top, tarvo::Color(), vtypes::Rectangle(0, 0, 500, 500), {});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].rect.h, 1.5f * font->getHeight());
    EXPECT_FLOAT_EQ(lines[1].rect.y, 1.5f * font->getLineHeight());
    EXPECT_FLOAT_EQ(lines[0].words[0].charAdvances[0], 1.5f * def('a').advance);
}

// Closing a nested font tag returns to the outer font at the scale it was named with.
TEST_F(LayoutTest, Lines_ClosingANestedFontRestoresTheOuterScale)
{
    // The words are copied out because the returned lines are a temporary that is gone after this
    // statement; a reference into them would dangle.
    const yarray<RenderWord> words = renderer().makeRenderLines("DejaVu:2", "a[f:DejaVu]b[/f]c", Alignment::Left,
                                                                Alignment::Top, tarvo::Color(),
                                                                vtypes::Rectangle(0, 0, 500, 500), {})[0]
                                         .words;
    ASSERT_EQ(words.size(), 1u);
    EXPECT_FLOAT_EQ(words[0].charAdvances[0], 2 * def('a').advance);
    // The nested name carries no scale and is measured at 1, not at the outer 2. After the closing
    // tag, c is back at 2.
    EXPECT_FLOAT_EQ(words[0].charAdvances[1], def('b').advance);
    EXPECT_FLOAT_EQ(words[0].charAdvances[2], 2 * def('c').advance);
}

TEST_F(LayoutTest, Lines_UnknownFontMeasuresWithThePreviousFontAndWarns)
{
    const yarray<RenderLine> lines = layout("a[f:Nope]b[/f]c", Alignment::Left, Alignment::Top,
                                            vtypes::Rectangle(0, 0, 500, 500));
    ASSERT_EQ(lines.size(), 1u);
    // The b under the unknown font still takes the room the previous font gives it, so c does not
    // slide over it.
    EXPECT_FLOAT_EQ(lines[0].words[0].charAdvances[1], def('b').advance);
    EXPECT_EQ(warnings(), Words{"Font 'Nope' does not exist!"});

    // With no font at all, characters take no room.
    log->clear();
    const yarray<RenderLine> none = renderer().makeRenderLines("Nope", "ab", Alignment::Left, Alignment::Top,
                                                               tarvo::Color(), vtypes::Rectangle(0, 0, 500, 500), {});
    // The line exists although nothing on it has a width. The log was cleared before, so the
    // warning checked next belongs to this call.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FLOAT_EQ(none[0].rect.w, 0.0f);
    EXPECT_EQ(warnings(), Words{"Font 'Nope' does not exist!"});
}

TEST_F(LayoutTest, Lines_UnformattedTextKeepsItsBrackets)
{
    const yarray<RenderLine> lines = renderer().makeRenderLinesUnformatted(
        "DejaVu", "[c:red]x", Alignment::Left, Alignment::Top, tarvo::Color(), vtypes::Rectangle(0, 0, 500, 50), {});
    ASSERT_EQ(texts(lines), Words{"[c:red]x"});
    // The whole text is a single word: every character but the last counts by its advance, and x
    // by its full width.
    EXPECT_FLOAT_EQ(lines[0].rect.w, advances("[c:red]") + fullWidth("x"));
}

TEST_F(LayoutTest, Lines_GlyphsBeyondTheAsciiRangeAreRenderedBeforeMeasuring)
{
    const ystr text = "\xC3\xA9\xC3\xA9"; // two U+00E9
    // The premise: the glyph is not in the font yet. If something had loaded it earlier, the check
    // after the layout would prove nothing.
    EXPECT_EQ(font->getCharacter(0xE9), nullptr);
    const yarray<RenderLine> lines = layout(text, Alignment::Left, Alignment::Top, vtypes::Rectangle(0, 0, 500, 50));
    ASSERT_NE(font->getCharacter(0xE9), nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // The text has four bytes but two characters, so index 1 is the second one, measured with the
    // glyph just rendered.
    EXPECT_FLOAT_EQ(lines[0].words[0].charAdvances[1], font->getCharacter(0xE9)->advance);
}

// ---- Measuring ----

TEST_F(LayoutTest, TextWidth_IsTheWidestLineWithoutWrapping)
{
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu", ""), 0.0f);
    // Tags alone leave no characters, and so no width.
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu", "[c:red][/c]"), 0.0f);
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu", "ab"), fullWidth("ab"));
    // The widest line decides, not the first or the last, and the empty line between them does no
    // harm.
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu", "ab\n\nwide text\nc"), fullWidth("wide text"));
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu:2", "ab"), fullWidth("ab", 2.0f));
    EXPECT_FLOAT_EQ(renderer().getTextWidth("DejaVu", "[x:2]ab"), fullWidth("ab", 2.0f));
}

TEST_F(LayoutTest, TextHeight_CountsWrappedLinesAndTheDescender)
{
    const float lh = font->getLineHeight();
    const float d = font->getDescender();
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "", 100), 0.0f);
    // A width of zero or less gives a height of 0, as does a text with nothing left once its tags
    // are gone.
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "abc", 0), 0.0f);
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "abc", -1), 0.0f);
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "[x:2]", 100), 0.0f);
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "abc", 500), lh + d);
    // The descender is added once below the last line, not once per line.
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu", "one two three", fullWidth("one two") - 1), 3 * lh + d);
    // The scale in the name applies to the lines and the descender alike: with lh = 20 and d = 5
    // the result is 2 * (40 + 5) = 90.
    EXPECT_FLOAT_EQ(renderer().getTextHeight("DejaVu:2", "a\nb", 500), 2 * (2 * lh + d));
}

TEST_F(LayoutTest, RenderLine_MeasuresUpToTheFirstNewlineWhatFits)
{
    const yarray<FormatTag> tags = renderer().prepareFormattingUnformatted("DejaVu", tarvo::Color());
    // The rectangle is one pixel tall, which does not hold the line back: only its width limits
    // the text.
    RenderLine line = renderer().makeRenderLine("DejaVu", "abc\ndef", tags, vtypes::Rectangle(0, 0, 1000, 1));
    EXPECT_EQ(line.text, "abc");
    EXPECT_FLOAT_EQ(line.rect.w, fullWidth("abc"));

    // Half a pixel beyond "abc" leaves no room for d, so the line ends inside the word; nothing is
    // wrapped, as this call makes a single line.
    line = renderer().makeRenderLine("DejaVu", "abcdef", tags, vtypes::Rectangle(0, 0, fullWidth("abc") + 0.5f, 1));
    EXPECT_EQ(line.text, "abc");
    EXPECT_FLOAT_EQ(line.rect.w, fullWidth("abc"));
}
