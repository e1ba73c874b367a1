/*
 * Flattens each parse result into one string, so categories, trailing text and entries are
 * compared in a single step next to the warnings logged. One test runs a table of texts held in
 * memory; the other reads a file through the working directory.
 */
#include <nims/cfg.h>

#include <yktypes/exceptions.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Categories as "[name]extra{key=value;...}", one after another.
std::string describe(const yarray<nims::CfgCategory>& categories)
{
    std::ostringstream out;
    for (const auto& category : categories) {
        out << '[' << category.name << ']' << category.extra << '{';
        // Entries come in the container's order, not the text's: the first case expects UrlRateMe
        // ahead of UrlStore.
        for (const auto& entry : category.entries)
            out << entry.first << '=' << entry.second << ';';
        out << '}';
    }
    return out.str();
}

} // namespace

TEST(Cfg, ParsesCategoriesAndKeys)
{
    // A rejected category line leaves the previous category open, so m and n still land in [a].
    // Lines without a colon share the empty key, and the first value of a repeated key wins.
    const struct {
        const char* text;
        const char* parsed;
        std::vector<std::string> warnings;
    } cases[] = {
        {"[game]\nUrlStore:abc\n# note\nUrlRateMe: def\n", "[game]{UrlRateMe= def;UrlStore=abc;}", {}},
        {"key:value\n[a]\n", "[a]{}", {"WARNING: No CFG Category defined before line: key:value"}},
        {"[a]:x", "[a]x{}", {}},
        {"[a] : x", "[a] x{}", {}},
        {"[a:b]", "[a:b]{}", {}},
        {"[a]\nKey:a:b", "[a]{Key=a:b;}", {}},
        {"[a]\nk:1\n[broken\nm:2\n[]\nn:3", "[a]{k=1;m=2;n=3;}",
         {"WARNING: Malformed CFG Category in line: [broken", "WARNING: Empty CFG Category not allowed in line: []"}},
        {"[a]\nplain\nalso plain", "[a]{=;}", {"WARNING: Key '' in CFG Category '[a]:' defined more than once!"}},
        {"[a]:ex\nk:1\nk:2", "[a]ex{k=1;}", {"WARNING: Key 'k' in CFG Category '[a]:ex' defined more than once!"}},
        {"   [a]   \n\tk:1", "[a]{\tk=1;}", {}},
        {"[a]\nk:1\r\n", "[a]{k=1\r;}", {}},
        {"[a]\n[a]\nk:v", "[a]{}[a]{k=v;}", {}},
        {"# only a comment\n\n", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each case keeps earlier warnings out of the exact comparison below.
        yktypes::testing::LogCapture log("nims");
        EXPECT_EQ(describe(nims::parseCfg(c.text)), c.parsed);
        EXPECT_EQ(log.messages(), c.warnings);
    }
}

TEST(Cfg, ResourceDropsCarriageReturnsAndMissingResourceThrows)
{
    yktypes::testing::TempDir dir;
    dir.write("game.cfg", "[game]\r\nUrl:x\r\n");
    // The resource name is relative, so the folder must be current before parsing.
    yktypes::testing::WorkingDir inside(dir / "");
    EXPECT_EQ(describe(nims::parseCfgResource("game.cfg")), "[game]{Url=x;}");
    EXPECT_THROW(nims::parseCfgResource("missing.cfg"), yktypes::exception);
}
