// The script namespace font on a booted engine: fonts of the game's font folder, the default font,
// measuring, broken font files and the renderer's effect settings with their caches.

#include <unistd.h>

#include <cstdio>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <merok/renderer.h>
#include <vorn/lua/LuaInterface.h>
#include <vorn/testing/enginetesting.h>
#include <vorn/testing/fixturefile.h>
#include <yktypes/path.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using ::testing::HasSubstr;
using vorn::testing::EngineTest;
using vorn::testing::ScriptCase;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;

using vorn::testing::writeFixtureFile;
using yktypes::testing::slurp;

// The engine on the test game, its font folder holding DejaVu Sans and Sans Mono, an empty ".ttf" and
// a text file named ".ttf". The renderer starts without fonts.
class FontTest : public EngineTest {
protected:
    // The order matters: the base fixture prepares first, the font files go into the game's
    // folder, the engine starts, its own fonts are dropped, and the script helper comes last
    // because it needs a running Lua state.
    void SetUp() override
    {
        EngineTest::SetUp();
        const std::string fonts = vorn::testing::fixturePath("game") + "/data/ui/fonts/";
        // The real faces are copied from the system's DejaVu folder, so the machine running these
        // tests must have both files there. Scripts name them without a folder, since font.create
        // looks under data/ui/fonts/.
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSansMono.ttf"})
            writeFixtureFile(fonts + name, slurp(std::string("/usr/share/fonts/truetype/dejavu/") + name));
        // Both bad files exist, so font.create gets past its "file not found" error and has to
        // fail on the content: once with no bytes at all, once with bytes that are plain text.
        writeFixtureFile(fonts + "empty.ttf", "");
        writeFixtureFile(fonts + "notafont.ttf", "This is a text, not a font.\n");
        start();
        // Whatever fonts the start registered would otherwise provide the default font, and the
        // cases that expect an empty default name and exists('') to be false would fail.
        merok::renderer->destroyAllFonts();
        // Calls f protected and returns its error text without the leading source position: the
        // pattern removes the shortest prefix that ends in "] ". The outer parentheses keep only
        // the first result of gsub, which also returns a replacement count. If f succeeds, the
        // text is that of its first result instead.
        scriptResult("function framework(f, ...) local ok, e = pcall(f, ...) "
                     "return (tostring(e):gsub('^.-%] ', '')) end");
    }

    // Entries of all five text caches.
    static int cachedEntries()
    {
        // One sum serves both questions of the settings test: an unchanged number shows that
        // nothing was dropped, and 0 shows that all five caches are empty.
        merok::Renderer& r = *merok::renderer;
        return r.getTextCache().getHashCount() + r.getUnformattedTextCache().getHashCount() +
               r.getLinesCache().getHashCount() + r.getUnformattedLinesCache().getHashCount() +
               r.getLineCalculationCache().getHashCount();
    }
};

// Runs each ScriptCase as a test of its own on a freshly set up fixture, so fonts made by one
// script are not there for the next.
class FontScript : public FontTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(FontScript, GivesTheValueOrTheError)
{
    // Declared before the script runs, so its lifetime spans the whole call on the Lua stack.
    vorn::testing::StackBalance balance(luaState());
    // A script's result and its error message come back through the same string, so a case can
    // expect either one. The script text is printed on failure because the generated test names
    // don't show it.
    EXPECT_EQ(scriptOutcome(GetParam().code), GetParam().expected) << GetParam().code;
}

// These are macros rather than constants because adjacent string literals are joined at compile
// time: SANS MONO "return 1" becomes a single Lua chunk. The trailing space keeps the statements
// apart.
#define SANS "font.create('DejaVuSans.ttf', 'sans', 20, 1) "
#define MONO "font.create('DejaVuSansMono.ttf', 'mono', 16, 1) "

// Fonts still registered at the end go before the TrueType back end that holds their faces: a clean
// exit warns about nothing.
TEST_F(FontTest, AnExitWithFontsStillRegisteredWarnsAboutNothing)
{
    EXPECT_EQ(scriptResult(SANS MONO "return font.getDefaultFont()"), "sans");
    log.clear();
    // The log was emptied just before, so the checks below see only what the shutdown itself
    // writes. Both fonts are deliberately left registered.
    stop();
    // Proves that the shutdown ran to its end and was logged. Without it, the loop below would
    // also pass on an empty log.
    EXPECT_TRUE(log.hasLine("VORN destroyed"));
    for (const std::string& line : log.messages())
        EXPECT_EQ(line.find("WARNING"), std::string::npos) << line;
}

// Every script starts without fonts and creates what it needs. A suffix after the colon scales a
// font when it is measured: 'sans:1.5' must be 1.5 times as wide as 'sans', within less than one
// unit. The suffix is not part of the registered name, so exists('sans:1.5') is false. An empty
// name stands for the default font and is an error while there is none. A failed font.create must
// leave nothing registered, and a refused duplicate must leave the first font usable.
INSTANTIATE_TEST_SUITE_P(
    Font, FontScript,
    ::testing::Values(
        // the default font: the first one created
        ScriptCase{"return font.getDefaultFont()", ""},
        ScriptCase{"return font.exists('')", "false"},
        ScriptCase{SANS "return font.getDefaultFont() .. ' ' .. tostring(font.exists(''))", "sans true"},
        ScriptCase{SANS MONO "return font.getDefaultFont()", "sans"},
        ScriptCase{SANS MONO "font.setDefaultFont('mono') return font.getDefaultFont()", "mono"},
        ScriptCase{SANS "font.setDefaultFont(nil)", "bad argument #1 to 'setDefaultFont' (string expected, got nil)"},
        ScriptCase{SANS "return framework(font.setDefaultFont, 'nosuch')", "'nosuch' 'Font' does not exist in 'merok'"},
        // destroying passes the default to the first remaining font
        ScriptCase{SANS MONO "font.destroy('sans') return font.getDefaultFont() .. ' ' .. tostring(font.exists('sans'))",
                   "mono false"},
        ScriptCase{SANS "font.destroy('') return font.getDefaultFont() .. tostring(font.exists(''))", "false"},
        ScriptCase{SANS "font.destroy('nosuch') return 'only a warning'", "only a warning"},
        ScriptCase{"return font.destroy()", "Error calling font.destroy(string) with 0 arguments, function expects 1 "
                                            "arguments)"},
        // exists and the scale suffix
        ScriptCase{SANS "return font.exists('sans')", "true"},
        ScriptCase{SANS "return font.exists('sans:1.5')", "false"},
        ScriptCase{"return font.exists(1)", "Error calling font.exists(string), passed argument 1 as a number, "
                                            "expected string"},
        // measuring
        ScriptCase{SANS "return font.getTextWidth('sans', 'abc') > 10", "true"},
        ScriptCase{SANS "return math.abs(font.getTextWidth('sans:1.5', 'abc') - 1.5 * font.getTextWidth('sans', "
                   "'abc')) < 1",
                   "true"},
        ScriptCase{SANS "return font.getTextWidth('', 'abc') == font.getTextWidth('sans', 'abc')", "true"},
        ScriptCase{SANS "return font.getTextWidth('sans', '')", "0"},
        ScriptCase{SANS "return font.getTextHeight('sans', 'abc', 200) > 0", "true"},
        ScriptCase{SANS "return font.getTextHeight('sans:2', 'abc def', 1000) > font.getTextHeight('sans', 'abc def', "
                   "1000)",
                   "true"},
        ScriptCase{SANS "return font.getTextWidth('nosuch:2', 'a')", "Error, font 'nosuch:2' not found!"},
        ScriptCase{"return font.getTextWidth('', 'a')", "Error, font '' not found!"},
        ScriptCase{"return font.getTextHeight('', 'a')", "Error calling font.getTextHeight(string, string, number) "
                                                         "with 2 arguments, function expects 3 arguments)"},
        ScriptCase{"return font.getTextWidth({}, 'a')", "Error calling font.getTextWidth(string, string), passed "
                                                        "argument 1 as a table, expected string"},
        // font files: missing, empty, not a font, a name taken
        ScriptCase{"font.create('nosuch.ttf', 'x', 20, 1)",
                   "Unable to create font resource 'data/ui/fonts/nosuch.ttf', file not found!"},
        ScriptCase{"font.create('empty.ttf', 'x', 20, 1)",
                   "Unable to create font 'x' from 'data/ui/fonts/empty.ttf', the file is not a readable font"},
        ScriptCase{"font.create('notafont.ttf', 'x', 20, 1)",
                   "Unable to create font 'x' from 'data/ui/fonts/notafont.ttf', the file is not a readable font"},
        ScriptCase{"pcall(font.create, 'notafont.ttf', 'x', 20, 1) return tostring(font.exists('x')) .. "
                   "tostring(font.exists(''))",
                   "falsefalse"},
        ScriptCase{SANS "return framework(font.create, 'DejaVuSansMono.ttf', 'sans', 20, 1)",
                   "'sans' 'font' does not exist in 'merok'"},
        ScriptCase{SANS "pcall(font.create, 'DejaVuSansMono.ttf', 'sans', 20, 1) return font.getTextWidth('sans', "
                   "'abc') > 10",
                   "true"},
        ScriptCase{"font.create('DejaVuSans.ttf', 'x', 20)",
                   "Error calling font.create(string, string, number, number, [number], [number]) with 3 "
                   "arguments, function expects 4 to 6 arguments)"},
        ScriptCase{"font.create('DejaVuSans.ttf', 'x', 20, 1, 0, 0, 0)",
                   "Error calling font.create(string, string, number, number, [number], [number]) with 7 arguments, "
                   "function expects 4 to 6 arguments)"},
        ScriptCase{"font.create('DejaVuSans.ttf', 'x', '20', 1)",
                   "Error calling font.create(string, string, number, number, [number], [number]), passed argument 3 "
                   "as a string, "
                   "expected number"},
        // the renderer's settings
        ScriptCase{"font.setUseIdeographWords({}) font.setUseIdeographWords('') return 'set'", "set"},
        ScriptCase{"font.setUseIdeographWords()", "Error calling font.setUseIdiographWords() with 0 arguments, "
                                                  "function expects 1 arguments)"},
        ScriptCase{"font.setUseIdeographWords(true, false)", "Error calling font.setUseIdiographWords() with 2 "
                                                             "arguments, function expects 1 arguments)"},
        ScriptCase{"font.setShadowOffset(1)", "Error calling font.setShadowOffset(number, number) with 1 arguments, "
                                              "function expects 2 arguments)"},
        ScriptCase{"font.setBorderOffset('x')", "Error calling font.setBorderOffset(number), passed argument 1 as a "
                                                "string, expected number"}));

TEST_F(FontTest, FourArgumentsTakeLineHeightZeroAndTheFacesDescenderSixTheGivenOne)
{
    // The three fonts differ only in their optional arguments: none, a line height of 30, and a
    // line height of 30 with a descender of 7. Face, size and scale are the same, so any
    // difference below comes from those arguments.
    scriptResult("font.create('DejaVuSans.ttf', 'four', 20, 1) "
                 "font.create('DejaVuSans.ttf', 'five', 20, 1, 30) "
                 "font.create('DejaVuSans.ttf', 'six', 20, 1, 30, 7)");
    merok::Font* four = merok::renderer->getFont("four");
    merok::Font* five = merok::renderer->getFont("five");
    merok::Font* six = merok::renderer->getFont("six");
    // The checks below dereference all three pointers, so the test has to stop here if one font
    // was not made.
    ASSERT_TRUE(four && five && six);
    // A line height of 0 means the font's own height.
    EXPECT_EQ(four->getLineHeight(), 20.0f);
    EXPECT_EQ(five->getLineHeight(), 30.0f);
    // A given line height must not disturb the descender, which still comes from the face.
    EXPECT_EQ(five->getDescender(), four->getDescender());
    // Rules out that the face's own descender happens to be 7, in which case the next check would
    // prove nothing.
    EXPECT_NE(four->getDescender(), 7.0f);
    EXPECT_EQ(six->getDescender(), 7.0f);
}

TEST_F(FontTest, SettingsClearTheTextCachesOnlyWhenTheyChange)
{
    scriptResult(SANS);
    // Drawing is what fills the caches. The script call before it only created the font.
    merok::renderer->drawText("sans", "Hello caches", merok::Alignment::Top, merok::Alignment::Top,
                              tarvo::Color(255, 255, 255, 255), vtypes::Rectangle(0, 0, 300, 100),
                              vtypes::Vector2(0, 0));
    const int filled = cachedEntries();
    // With nothing cached, the comparison after the first round of settings would pass without
    // testing anything.
    ASSERT_GT(filled, 0);

    // These are the values the renderer already has, so none of the three calls may empty a cache.
    scriptResult("font.setShadowOffset(1, 1) font.setBorderOffset(1) font.setUseIdeographWords(false)");
    EXPECT_EQ(cachedEntries(), filled);

    // Only the second component differs from the current (1, 1), which must be enough to count as
    // a change.
    scriptResult("font.setShadowOffset(1, 2)");
    EXPECT_EQ(cachedEntries(), 0);
    EXPECT_EQ(merok::renderer->getShadowOffset(), vtypes::Vector2(1, 2));
    // The caches are empty by now, so these two calls are checked through the renderer's getters.
    // A table counts as true, following Lua's rule that only nil and false are false.
    scriptResult("font.setBorderOffset(2.5) font.setUseIdeographWords({})");
    EXPECT_EQ(merok::renderer->getBorderOffset(), 2.5f);
    EXPECT_TRUE(merok::renderer->getUseIdeographWords());
}

TEST_F(FontTest, DestroyingAnUnknownFontIsALoggedWarning)
{
    // The script itself must go on undisturbed: it returns nothing, which reads as "nil", and the
    // complaint goes to the log.
    EXPECT_EQ(scriptOutcome("font.destroy('nosuch')"), "nil");
    bool warned = false;
    // Both the tag and a part of the message must match on the same line, so an unrelated warning
    // can't satisfy the test.
    for (const auto& line : log.lines())
        if (line.tag == "scripting warning" && line.message.find("'(null)' 'font' does not exist") != std::string::npos)
            warned = true;
    EXPECT_TRUE(warned);
}

} // namespace
