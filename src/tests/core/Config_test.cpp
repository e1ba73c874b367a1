/*
 * Exercises the configuration map from single key lookups up to loading a whole game folder,
 * including the failures that end the process. Text goes through the parser first; loading then
 * merges the game's file, its optional .local file and the player's copy, and resolves "cfg."
 * defaults and conditional keys. The map and the player's copy outlive a single test, so fixtures
 * clear the map and tests remove or overwrite the copy before they load. With loadCfg(false) a
 * failure comes back as a false result, while loadCfg(true) shows a box and exits with code 1,
 * which is why those cases run in a child process.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <tarvo/messagebox.h>
#include <vorn/core/Config.h>
#include <vorn/core/Engine.h>
#include <vorn/testing/enginetesting.h>
#include <yktypes/exceptions.h>
#include <yktypes/path.h>
#include <yktypes/stream.h>
#include <yktypes/testing/fifo.h>
#include <yktypes/testing/logcapture.h>
#include <yktypes/testing/tempdir.h>

using namespace vorn;

namespace {

using vorn::testing::answerBoxesOnStderr;

using vorn::testing::userDataHome;
using yktypes::testing::slurp;

class ConfigMapTest : public ::testing::Test {
protected:
    void SetUp() override { cfgMap().clear(); }
    void TearDown() override { cfgMap().clear(); }
};

// The size check matters as much as the empty result: a lookup that inserted the key would make a
// later hasKey() report a setting nobody wrote.
TEST_F(ConfigMapTest, GetCfgValueOfMissingKeyIsEmptyAndAddsNothing)
{
    cfgMap()["title"] = "Sample";
    EXPECT_EQ(getCfgValue("title"), "Sample");
    EXPECT_EQ(getCfgValue("scene"), "");
    EXPECT_FALSE(cfgMap().hasKey("scene"));
    EXPECT_EQ(cfgMap().size(), 1u);
}

// Unlike getCfgValue(), the index operator inserts the key it is asked for, so it must not be used
// to test whether a setting exists.
TEST_F(ConfigMapTest, DirectReadOfMissingKeyDefinesItEmpty)
{
    EXPECT_EQ(cfgMap()["audio_mute"], "");
    EXPECT_TRUE(cfgMap().hasKey("audio_mute"));
}

TEST_F(ConfigMapTest, KeysAreOrderedByteWiseAndCaseSensitive)
{
    cfgMap()["b"] = "1";
    cfgMap()["B"] = "2";
    cfgMap()["a.b"] = "3";
    cfgMap()["\xc3\xa4"] = "4";
    // Bytes compare as unsigned: 'B' is 0x42, 'a' 0x61, 'b' 0x62 and the first byte of the last
    // key 0xc3. Signed comparison would put that key first.
    EXPECT_EQ(cfgMap().keys(), (yarray<ystr>{"B", "a.b", "b", "\xc3\xa4"}));
    EXPECT_EQ(getCfgValue("B"), "2");
}

// ---- the file format ----

struct FormatCase {
    const char* name;
    const char* text;
    // Listed in the map's key order, since the test compares the sequences element by element.
    std::vector<std::pair<std::string, std::string>> entries;
};

class CfgFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CfgFormatTest, ParsesIntoTheseEntries)
{
    const CfgMap map = parseCfgText(GetParam().text);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : map)
        entries.emplace_back(key, value);
    EXPECT_EQ(entries, GetParam().entries);
}

// A section is joined to its keys with a dot, so "[x[y]]" followed by "k: v" gives "xy.k". The
// separator is a colon plus exactly one blank: "k:  v " keeps its second blank and its trailing
// one, giving " v ". Two dashes start a comment but one does not, which leaves "-e" usable as a
// key. The comment case also ends without a newline, so the last line must count unterminated.
INSTANTIATE_TEST_SUITE_P(
    Lines, CfgFormatTest,
    ::testing::Values(
        FormatCase{"SectionPrefixesKeys", "[a]\nb: 1\n", {{"a.b", "1"}}},
        FormatCase{"EmptyBracketsClearThePrefix", "[a]\nb: 1\n[]\nc: 2\n", {{"a.b", "1"}, {"c", "2"}}},
        FormatCase{"BracketsInsideASectionAreDropped", "[x[y]]\nk: v\n", {{"xy.k", "v"}}},
        FormatCase{"ColonBlankAtTheEndGivesAnEmptyValue", "k: \n", {{"k", ""}}},
        FormatCase{"SplitsAtTheFirstColonBlank", "k: a: b\n", {{"k", "a: b"}}},
        FormatCase{"LeadingBlankStaysInTheKey", " k: v\n", {{" k", "v"}}},
        FormatCase{"ValuesAreNotTrimmed", "k:  v \n", {{"k", " v "}}},
        FormatCase{"CarriageReturnsAreRemoved", "a: 1\r\nb: 2\r\n", {{"a", "1"}, {"b", "2"}}},
        FormatCase{"CommentsAndEmptyLinesAreSkipped", "# x\n-- y: z\n\n#: 1\n--\nk: v", {{"k", "v"}}},
        FormatCase{"SingleDashStartsAKey", "-e: print(1)\n", {{"-e", "print(1)"}}},
        FormatCase{"LaterLineReplacesEarlier", "k: 1\nk: 2\n", {{"k", "2"}}},
        FormatCase{"ByteOrderMarkIsSkipped", "\xEF\xBB\xBFtitle: T\n", {{"title", "T"}}},
        FormatCase{"ByteOrderMarkBeforeASection", "\xEF\xBB\xBF[cfg]\nk: v\n", {{"cfg.k", "v"}}}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(CfgFormat, InvalidLineNamesTheLine)
{
    // Each line breaks the format in its own way: no blank after the colon, no separator at all, a
    // bracket never closed, a bracket never opened. The valid "a: 1" before it makes sure the
    // message quotes the offending line and not simply the first.
    for (const char* line : {"k:v", "no separator", "[open", "x]"}) {
        try {
            parseCfgText(ystr("a: 1\n") + line + "\n");
            ADD_FAILURE() << "accepted " << line;
        } catch (const yktypes::exception& e) {
            EXPECT_NE(e.getMessage().find(ystr("invalid cfg line '") + line +
                                          "', statements must be in format <key>: <value>. empty lines and #/-- "
                                          "comment lines are ignored."),
                      ystr::npos)
                << e.getMessage();
        }
    }
}

TEST(CfgFormat, ByteOrderMarkCountsOnlyAtTheStart)
{
    // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
    // \xBF escape. Away from the start of the text the three bytes are ordinary and become part of
    // the key.
    EXPECT_EQ(parseCfgText("a: 1\n\xEF\xBB\xBF" "b: 2\n").keys(), (yarray<ystr>{"a", "\xEF\xBB\xBF" "b"}));
    EXPECT_EQ(parseCfgText("\xEF\xBB\xBF" "b: 2\n").keys(), yarray<ystr>{"b"});
}

// ---- loading a game's files ----

// A game folder with the given files, loaded with loadCfg(false). The per-user copy is removed first:
// the folder itself is named once per process.
class CfgLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorn::testing::nameUserFolder();
        // A load with loadCfg(false) must report failure without a box, so any box fails the test.
        // Answering OK lets the caller go on instead of waiting for a user.
        previousPresenter = tarvo::setMessageBoxPresenter([](const tarvo::MessageBoxRequest& request) {
            ADD_FAILURE() << "unexpected box: " << request.title << ": " << request.text;
            return int(tarvo::MessageBoxButton::OK);
        });
    }
    void TearDown() override
    {
        tarvo::setMessageBoxPresenter(previousPresenter);
        cfgMap().clear();
    }

    std::string userCopy() const { return userDataHome() + "/Belmir Games/Test Game/vorn.cfg"; }
    // The result is ignored because the copy may well not exist yet.
    void removeUserCopy() const { std::remove(userCopy().c_str()); }
    void writeUserCopy(const std::string& text) const
    {
        FILE* file = std::fopen(userCopy().c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // Puts the title line before the given text, so callers pass only the settings they care
    // about. An empty local text writes no .local file, but one written by an earlier load in the
    // same test stays in the folder and is read again.
    bool load(const std::string& game, const std::string& local = "")
    {
        dir.write("cfg/vorn.cfg", "title: Test Game\n" + game);
        if (!local.empty())
            dir.write("cfg/vorn.cfg.local", local);
        // loadCfg() is given no path, so the working directory selects the game. The object has to
        // stay named to last until the load returns.
        yktypes::testing::WorkingDir inside(dir.path);
        return loadCfg(false);
    }

    yktypes::testing::TempDir dir;
    tarvo::MessageBoxPresenter previousPresenter;
};

struct RuleCase {
    const char* name;
    const char* game;
    const char* expected; // the value of "k", or null when it must be absent
};

// The parameter comes through WithParamInterface because the fixture already derives from
// ::testing::Test by way of CfgLoadTest.
class CfgRuleTest : public CfgLoadTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(CfgRuleTest, FinalValueOfK)
{
    // Cases with a "cfg." default leave a player's copy behind; its line for k would give a value
    // to a later case that expects no k.
    removeUserCopy();
    ASSERT_TRUE(load(GetParam().game));
    if (GetParam().expected)
        EXPECT_EQ(cfgMap().at("k"), GetParam().expected);
    else
        EXPECT_FALSE(cfgMap().hasKey("k"));
    // Conditional keys are recognised by their slash and must go whether or not their condition
    // held.
    for (const auto& [key, value] : cfgMap())
        EXPECT_EQ(key.find('/'), ystr::npos) << "conditional key left: " << key;
}

// A condition "v/1.k" applies when v is "1". It beats a plain k, but only if there is no "cfg.k":
// with "cfg.k: d", "k: p" and a matching condition the result is p, and without the plain line it
// is d. Among several matches the last in key order wins, so "w/1.k" overrides "v/1.k". A variable
// that is not set compares as empty, which is what "v/.k" matches.
INSTANTIATE_TEST_SUITE_P(
    Rules, CfgRuleTest,
    ::testing::Values(
        RuleCase{"DefaultAndPlainGivePlain", "cfg.k: d\nk: p\nv: 1\nv/1.k: c\n", "p"},
        RuleCase{"DefaultWithoutPlainGivesDefault", "cfg.k: d\nv: 1\nv/1.k: c\n", "d"},
        RuleCase{"MatchingConditionWithoutDefaultWins", "k: p\nv: 1\nv/1.k: c\n", "c"},
        RuleCase{"PlainStaysWhenNoConditionMatches", "k: p\nv: 2\nv/1.k: c\n", "p"},
        RuleCase{"NoConditionMatchesAndNoPlainLeavesNoKey", "v: 2\nv/1.k: c\n", nullptr},
        RuleCase{"LastMatchingConditionInKeyOrderWins", "v: 1\nw: 1\nv/1.k: c1\nw/1.k: c2\n", "c2"},
        RuleCase{"ConditionOnAMissingVariableMatchesEmpty", "v/.k: c\n", "c"},
        RuleCase{"CfgKeyWithoutDotStaysPlain", "cfgk: 1\nk: p\n", "p"}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST_F(CfgLoadTest, ConditionalKeyWithoutDotIsRemovedAndDerivesNothing)
{
    removeUserCopy();
    // Without a dot after the condition there is no target key to set. The size check catches a
    // stray entry, such as one with an empty name.
    ASSERT_TRUE(load("v: 1\nv/1: x\n"));
    EXPECT_FALSE(cfgMap().hasKey("v/1"));
    EXPECT_EQ(cfgMap().at("v"), "1");
    EXPECT_EQ(cfgMap().size(), 2u); // title and v
}

TEST_F(CfgLoadTest, LocaleConditionalKeyOfTheTestGame)
{
    removeUserCopy();
    yktypes::testing::WorkingDir inside(vorn::testing::fixturePath("game"));
    ASSERT_TRUE(loadCfg(false));
    EXPECT_EQ(getCfgValue("intro"), "Willkommen");
    EXPECT_FALSE(cfgMap().hasKey("locale/de.intro"));
    EXPECT_FALSE(cfgMap().hasKey("locale/en.intro"));
    EXPECT_EQ(getCfgValue("tarvo.vsync"), "1");
    EXPECT_EQ(getCfgValue("fullscreen"), "0");
    // The default itself stays in the map next to the plain key derived from it.
    EXPECT_EQ(getCfgValue("cfg.fullscreen"), "0");
    EXPECT_EQ(getCfgValue("voice_volume"), "45"); // the local override
    EXPECT_EQ(getCfgValue("developer_mode"), "0");
    EXPECT_EQ(getCfgValue("title"), "Test Game");
}

TEST_F(CfgLoadTest, FirstRunWritesThePlayersCopyAndTheNextRunKeepsThePlayersValue)
{
    removeUserCopy();
    ASSERT_TRUE(load("cfg.fullscreen: 0\ncfg.music_volume: 60\nwidth: 640\n"));
    // Only the "cfg." defaults reach the player's copy, with the prefix stripped; width is a plain
    // setting and stays in the game's file.
    EXPECT_EQ(slurp(userCopy()), "fullscreen: 0\nmusic_volume: 60\n");

    cfgMap()["fullscreen"] = "1";
    saveUserCfg();
    // The game text is the same as before, so fullscreen ends as "1" only because the player's
    // value outranks the default "0".
    ASSERT_TRUE(load("cfg.fullscreen: 0\ncfg.music_volume: 60\nwidth: 640\n"));
    EXPECT_EQ(cfgMap().at("fullscreen"), "1");
    EXPECT_EQ(cfgMap().at("music_volume"), "60");
}

TEST_F(CfgLoadTest, LuaStartupKeyInThePlayersCopyIsDroppedWithAWarning)
{
    // The key itself, and every key that derives it once the files are merged: a [cfg] section, a
    // "cfg." default, a conditional key on a setting that holds, one on a setting nobody set (it reads
    // as empty), and a default with more after the key.
    struct Form {
        const char* text;
        // The full key as the warning quotes it, section prefix included.
        const char* key;
    };
    // The title condition holds because load() writes the title "Test Game". The empty brackets in
    // the second form end the section; without them the appended fullscreen line would become
    // "cfg.fullscreen".
    const Form forms[] = {
        {"-e: os.exit(3)\n", "-e"},
        {"[cfg]\n-e: os.exit(3)\n[]\n", "cfg.-e"},
        {"cfg.-e: os.exit(3)\n", "cfg.-e"},
        {"title/Test Game.-e: os.exit(3)\n", "title/Test Game.-e"},
        {"nosuchsetting/.-e: os.exit(3)\n", "nosuchsetting/.-e"},
        {"cfgx.-e.y: os.exit(3)\n", "cfgx.-e.y"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.text);
        // A new capture for each form, since two of them expect the same key in the warning and
        // the earlier message would satisfy the later check.
        yktypes::testing::LogCapture log;
        writeUserCopy(std::string(form.text) + "fullscreen: 1\n");
        ASSERT_TRUE(load("cfg.fullscreen: 0\n"));
        // The streamed at() is evaluated only when the expectation fails, that is, when the key
        // exists.
        EXPECT_FALSE(cfgMap().hasKey("-e")) << cfgMap().at("-e");
        // Only the refused key is dropped; the rest of the player's copy still applies.
        EXPECT_EQ(cfgMap().at("fullscreen"), "1");
        bool warned = false;
        for (const std::string& line : log.messages())
            warned |= line.find("WARNING: Ignoring key '" + std::string(form.key) + "' in '" + userCopy() + "'") !=
                std::string::npos;
        EXPECT_TRUE(warned);
    }

    // The game's own files still set it, whatever the player's copy holds.
    writeUserCopy("cfg.-e: x = 9\n-e: x = 9\n");
    ASSERT_TRUE(load("cfg.-e: x = 1\n"));
    EXPECT_EQ(cfgMap().at("-e"), "x = 1");
    removeUserCopy();
    ASSERT_TRUE(load("-e: x = 1\n", "-e: x = 2\n"));
    EXPECT_EQ(cfgMap().at("-e"), "x = 2");
}

TEST_F(CfgLoadTest, ThePlayersCopyIsWrittenWithoutTheKeysItsReaderRefuses)
{
    // A game's defaults of the start-up Lua (directly, and through a key that derives it) stay in the
    // game's files: the copy written on the first run, and by a later save, leaves them out, so that
    // the next start has nothing to warn about and the game's value still holds.
    removeUserCopy();
    // Inside [cfg] the first two keys become "cfg.-e" and "cfg.cfgx.-e.y". Stripped for the
    // player's copy they would read "-e" and "cfgx.-e.y", both of which the reader refuses, so
    // only fullscreen may be written.
    const std::string game = "[cfg]\n-e: x = 1\ncfgx.-e.y: x = 2\nfullscreen: 0\n[]\n";
    ASSERT_TRUE(load(game));
    EXPECT_EQ(slurp(userCopy()), "fullscreen: 0\n");
    saveUserCfg();
    EXPECT_EQ(slurp(userCopy()), "fullscreen: 0\n");
    yktypes::testing::LogCapture log;
    ASSERT_TRUE(load(game));
    EXPECT_FALSE(log.contains("Ignoring key"));
    EXPECT_EQ(cfgMap().at("-e"), "x = 1");
    removeUserCopy();
}

TEST_F(CfgLoadTest, AFifoInPlaceOfThePlayersCopyCountsAsDamagedAndIsNotWaitedOn)
{
    removeUserCopy();
    ASSERT_TRUE(yktypes::testing::makeFifo(userCopy()));
    yktypes::testing::LogCapture log;
    // Starts as true so that the check below fails if the load never ran to its end.
    bool loaded = true;
    // Opening a FIFO for reading normally blocks until a writer appears, so the file type has to
    // be found out without such an open.
    EXPECT_FALSE(yktypes::testing::waitsOnFifo(userCopy(), [&] { loaded = load("cfg.fullscreen: 0\n"); }));
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.contains("'" + userCopy() + "' is not a regular file"));
    removeUserCopy();
}

TEST_F(CfgLoadTest, FailedReloadChangesNothing)
{
    removeUserCopy();
    ASSERT_TRUE(load("k: 1\n"));
    const CfgMap before = cfgMap();
    // The first failure is in the game's file, the second in the .local file after a game file
    // that parses. In both cases k must stay "1", so nothing may reach the map before every file
    // has been read.
    EXPECT_FALSE(load("k: 2\nbroken line\n"));
    EXPECT_EQ(cfgMap(), before);
    EXPECT_FALSE(load("k: 2\n", "broken local line\n"));
    EXPECT_EQ(cfgMap(), before);
}

TEST_F(CfgLoadTest, TitleMayHoldLettersDigitsBlanksAndHyphensOnly)
{
    removeUserCopy();
    for (const char* title : {"Test Game", "Game-2 X", ""}) {
        // Written directly because load() would put its own title line first.
        dir.write("cfg/vorn.cfg", std::string("title: ") + title + "\n");
        yktypes::testing::WorkingDir inside(dir.path);
        EXPECT_TRUE(loadCfg(false)) << title;
    }
    yktypes::testing::LogCapture log;
    // The accented letter shows that only ASCII letters count as alphanumeric here.
    for (const char* title : {"Game!", "Spi\xc3\xa9l", "a_b", "a.b"}) {
        dir.write("cfg/vorn.cfg", std::string("title: ") + title + "\n");
        yktypes::testing::WorkingDir inside(dir.path);
        EXPECT_FALSE(loadCfg(false)) << title;
    }
    EXPECT_NE(log.messages().back().find("Invalid 'title' property in cfg file, only alphanumeric characters and "
                                         "' ', '-' are allowed"),
              std::string::npos);
}

TEST_F(CfgLoadTest, FailedWriteKeepsThePlayersCopyAsItWas)
{
    writeUserCopy("fullscreen: 1\n");
    ASSERT_TRUE(load("cfg.fullscreen: 0\ncfg.a_long_setting_name: with a long value\n"));
    cfgMap()["fullscreen"] = "0";
    // Files may not grow past a few bytes: the new copy cannot be written (even with root's rights).
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it turns
    // into a failed write that the code can report, so this has to come before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Eight bytes is less than even "fullscreen: 0" needs. Only the soft limit is lowered, which
    // allows it to be raised again afterwards.
    small.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(saveUserCfg(), yktypes::exception);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(slurp(userCopy()), "fullscreen: 1\n");
    // A failed save must not leave a partly written file beside the copy either.
    for (const ystr& file : yktypes::Dir::files(userDataHome() + "/Belmir Games/Test Game"))
        EXPECT_TRUE(file == "vorn.cfg" || file.startsWith("game.log")) << "left behind: " << file;
}

// ---- fatal paths: a box, then exit code 1 ----


class CfgFatalDeathTest : public CfgLoadTest {};

TEST_F(CfgFatalDeathTest, InvalidLineShowsTheBoxExitsOneAndWritesNoCopy)
{
    // In this style the child starts the test program anew and runs this test again up to the exit
    // statement, so everything before it must also work a second time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    removeUserCopy();
    dir.write("cfg/vorn.cfg", "title: Test Game\ncfg.fullscreen: 0\nwidth 640\n");
    yktypes::testing::WorkingDir inside(dir.path);
    // The presenter is replaced inside the statement because it must act in the child, where it
    // prints the box to stderr for the pattern to match. The pattern is a regular expression,
    // hence the escaped brackets, and includes the source position in the message, so it must
    // follow when that code moves.
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            loadCfg(true);
        },
        ::testing::ExitedWithCode(1), "box title=<VORN ERROR> icon=0 text=<\\[Session.cpp:351\\] invalid cfg line 'width 640'");
    // The default for fullscreen would have been written on a first run; the bad line has to stop
    // the load before that.
    EXPECT_FALSE(yktypes::File::exists(userCopy()));
}

TEST_F(CfgFatalDeathTest, MissingGameConfigurationExitsOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing has been written to the folder, so the game's file is missing.
    yktypes::testing::WorkingDir inside(dir.path);
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            loadCfg(true);
        },
        ::testing::ExitedWithCode(1), "box title=<VORN ERROR> icon=0 text=<.*cfg/vorn.cfg");
}

TEST_F(CfgFatalDeathTest, FolderInPlaceOfThePlayersCopyExitsOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    removeUserCopy();
    // A folder at this path can be neither read nor replaced as a regular file. The child repeats
    // the removal and this call; on POSIX systems std::remove() also deletes an empty folder, so
    // mkdir succeeds again.
    ASSERT_EQ(mkdir(userCopy().c_str(), 0700), 0);
    dir.write("cfg/vorn.cfg", "title: Test Game\ncfg.fullscreen: 0\n");
    yktypes::testing::WorkingDir inside(dir.path);
    EXPECT_EXIT(
        {
            answerBoxesOnStderr();
            loadCfg(true);
        },
        ::testing::ExitedWithCode(1), "box title=<VORN ERROR> icon=0 text=<");
    // Later tests write a regular file at this path, which a leftover folder would prevent.
    rmdir(userCopy().c_str());
}

} // namespace
